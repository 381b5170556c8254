// Holds the page's table of the names it exchanges with the editor
// (ui/src/model/events.js) to the editor's (editor/PageEvents.h), which the program
// named by the first argument writes as JSON, and the page's code to its table:
// - every name the page has is in the editor's table, and every name there is the page's;
// - every name of the page's table is used by the page's code, and every use names
//   an entry that exists (a misspelt one would send undefined);
// - no code writes an exchanged name as a literal instead of through the table.
// Exits 1 naming every difference.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIND, EVENT, CALL, NATIVE_EVENT } from '../../ui/src/model/events.js';

const program = process.argv[2];
if (!program) {
  console.error('usage: page-event-check.mjs <program that writes the page-event table>');
  process.exit(2);
}
const editor = JSON.parse(execFileSync(program, { encoding: 'utf8' }));
const failures = [];

function sameNames(what, page, plugin) {
  for (const n of page) if (!plugin.includes(n)) failures.push(`${what} "${n}": the page uses it, the editor's table lacks it`);
  for (const n of plugin) if (!page.includes(n)) failures.push(`${what} "${n}": in the editor's table, the page never handles it`);
}
sameNames('bind', Object.values(BIND), editor.binds.map((b) => b.name));
sameNames('event', Object.values(EVENT), editor.events);
sameNames('call', Object.values(CALL), editor.calls);
if (NATIVE_EVENT !== editor.nativeEvent) {
  failures.push(`native event: the page has "${NATIVE_EVENT}", the editor "${editor.nativeEvent}"`);
}

// The page's code, without the table itself. The tooltip table is keyed by the
// elements' data-bind hooks, which name controls, not events.
const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui/src');
const skip = new Set(['model/events.js', 'model/tips.js']);
const files = readdirSync(src, { recursive: true })
  .map((f) => f.split(path.sep).join('/'))
  .filter((f) => f.endsWith('.js') && !skip.has(f));

const tables = { BIND, EVENT, CALL };
const used = { BIND: new Set(), EVENT: new Set(), CALL: new Set() };
const exchanged = new Set([...Object.values(BIND), ...Object.values(EVENT), ...Object.values(CALL), NATIVE_EVENT]);
// Undotted bind names ('width', 'output', …) are ordinary words of the page's
// code too (state fields, style properties); only the distinctive names are
// looked for as literals.
const distinctive = [...exchanged].filter((n) => /[._]/.test(n) || !Object.values(BIND).includes(n));

for (const file of files) {
  const code = readFileSync(path.join(src, file), 'utf8')
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/(^|[^:'"\\])\/\/.*$/gm, '$1');
  for (const [, table, key] of code.matchAll(/\b(BIND|EVENT|CALL)\.(\w+)/g)) {
    if (!Object.hasOwn(tables[table], key)) failures.push(`${file}: ${table}.${key} is no entry of the page's table`);
    used[table].add(key);
  }
  for (const [, literal] of code.matchAll(/['"`]([^'"`\n]+)['"`]/g)) {
    if (distinctive.includes(literal)) failures.push(`${file}: "${literal}" is written as a literal; use the page's table`);
  }
}
for (const [table, entries] of Object.entries(tables)) {
  for (const key of Object.keys(entries)) {
    if (!used[table].has(key)) failures.push(`${table}.${key} ("${entries[key]}"): no part of the page uses it`);
  }
}

if (failures.length > 0) {
  console.error(`The page's event names differ from the editor's table:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log(`The page's ${exchanged.size} event names agree with the editor's table, and its code uses each through the table.`);
