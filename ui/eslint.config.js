// The page runs in a browser; its build and test scripts run in Node.
import js from "@eslint/js";
import globals from "globals";

export default [
    { ignores: ["dist/**", "node_modules/**"] },
    js.configs.recommended,
    {
        files: ["src/**/*.js"],
        languageOptions: { globals: { ...globals.browser } },
    },
    // Scripts drive a browser too: callbacks they hand to it run in the page.
    {
        files: ["scripts/**/*.mjs"],
        languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
    {
        files: ["eslint.config.js"],
        languageOptions: { globals: { ...globals.node } },
    },
    {
        rules: {
            "no-unused-vars": ["error", { argsIgnorePattern: "^_", caughtErrors: "none" }],
        },
    },
];
