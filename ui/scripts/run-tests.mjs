// Runs one test suite with Node's own runner. Files are listed explicitly so the
// same command works on every Node version the build supports.
import { spawnSync } from 'node:child_process';
import { readdirSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(here, '..');
const suite = process.argv[2];
const dir = path.resolve(ui, '..', 'tests', 'ui', suite || '');
if (!suite || !existsSync(dir)) {
  console.error(`usage: run-tests.mjs unit|browser (no folder ${dir})`);
  process.exit(2);
}

if (suite === 'browser' && !existsSync(path.join(ui, 'dist', 'Orvane embed.html'))) {
  const b = spawnSync(process.execPath, [path.join(here, 'build.mjs')], { stdio: 'inherit' });
  if (b.status !== 0) process.exit(b.status || 1);
}

const files = readdirSync(dir)
  .filter((f) => f.endsWith('.test.mjs'))
  .sort()
  .map((f) => path.join(dir, f));
if (files.length === 0) {
  console.error(`no tests in ${dir}`);
  process.exit(1);
}
// Browser tests share two cores with other work: one file at a time.
const [major, minor] = process.versions.node.split('.').map(Number);
const hasConcurrencyFlag = major > 20 || (major === 20 && minor >= 10);
const extra = suite === 'browser' && hasConcurrencyFlag ? ['--test-concurrency=1'] : [];
const r = spawnSync(process.execPath, ['--test', ...extra, ...files], { stdio: 'inherit' });
process.exit(r.status == null ? 1 : r.status);
