// Builds the control page into one self-contained document: the native side
// serves nothing but this file, so scripts, styles and fonts are all inlined.
import { build } from 'esbuild';
import { readFile, writeFile, mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(here, '..');
const src = path.join(ui, 'src');
const fontDir = path.join(ui, 'node_modules', '@fontsource', 'hanken-grotesk');
export const OUTPUT = path.join(ui, 'dist', 'Orvane embed.html');
// The product's one version, also read by CMake.
export const VERSION_FILE = path.resolve(ui, '..', 'VERSION');

const WEIGHTS = [400, 500, 600];
const SUBSETS = ['cyrillic-ext', 'vietnamese', 'latin-ext', 'latin'];

// @font-face rules with the WOFF2 files as data URLs. The unicode ranges come
// from the font package's own style sheets, so each subset loads only when used.
async function fontFaces() {
  const rules = [];
  for (const w of WEIGHTS) {
    const css = await readFile(path.join(fontDir, `${w}.css`), 'utf8');
    for (const subset of SUBSETS) {
      const file = `hanken-grotesk-${subset}-${w}-normal.woff2`;
      const block = css
        .split('@font-face')
        .find((b) => b.includes(`/${file})`));
      const range = block && /unicode-range:\s*([^;]+);/.exec(block);
      if (!range) throw new Error(`no ${subset} ${w} face in the font package`);
      const data = (await readFile(path.join(fontDir, 'files', file))).toString('base64');
      rules.push(
        `@font-face{font-family:'Hanken Grotesk';font-style:normal;font-display:block;` +
          `font-weight:${w};src:url(data:font/woff2;base64,${data}) format('woff2');` +
          `unicode-range:${range[1].trim()};}`,
      );
    }
  }
  return rules.join('\n');
}

async function bundle(entry, loader) {
  const r = await build({
    entryPoints: [path.join(src, entry)],
    bundle: true,
    write: false,
    minify: true,
    format: loader === 'js' ? 'iife' : undefined,
    target: loader === 'js' ? ['es2019'] : ['chrome80'],
    charset: 'utf8',
    legalComments: 'none',
    logLevel: 'error',
  });
  return r.outputFiles[0].text.trim();
}

export async function readVersion() {
  const version = (await readFile(VERSION_FILE, 'utf8')).trim();
  if (!/^\d+\.\d+\.\d+$/.test(version)) throw new Error(`VERSION must hold one version such as 1.2.3, not "${version}"`);
  return version;
}

// The version goes into the document's head as a meta tag: nothing on the page shows it.
export function stampVersion(html, version) {
  const charset = '<meta charset="utf-8">';
  if (!html.includes(charset)) throw new Error('the page template has no charset meta tag');
  return html.replace(charset, () => `${charset}\n<meta name="version" content="${version}">`);
}

// Inline text must not close its own element early.
function guard(text, tag) {
  return text.replace(new RegExp(`</${tag}`, 'gi'), `<\\/${tag}`);
}

export async function buildPage() {
  const [template, version, fonts, styles, script] = await Promise.all([
    readFile(path.join(src, 'page.html'), 'utf8'),
    readVersion(),
    fontFaces(),
    bundle('styles.css', 'css'),
    bundle('main.js', 'js'),
  ]);
  const html = stampVersion(template, version)
    .replace('/*@FONTS@*/', () => guard(fonts, 'style'))
    .replace('/*@STYLES@*/', () => guard(styles, 'style'))
    .replace('/*@SCRIPT@*/', () => guard(script, 'script'));
  await mkdir(path.dirname(OUTPUT), { recursive: true });
  // A UTF-8 byte-order mark first: the plug-in's web view (WebKitGTK) loses the
  // served MIME type and would decode the page as windows-1252 despite its meta
  // charset, garbling every minus sign and middle dot. The mark wins over both.
  await writeFile(OUTPUT, '\uFEFF' + html);
  return OUTPUT;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  buildPage().catch((e) => {
    console.error(e && e.message ? e.message : e);
    process.exit(1);
  });
}
