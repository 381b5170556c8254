import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readVersion, stampVersion } from '../../../ui/scripts/build.mjs';

test('the page package carries the version of the VERSION file', async () => {
  const pkg = JSON.parse(readFileSync(new URL('../../../ui/package.json', import.meta.url), 'utf8'));
  assert.equal(pkg.version, await readVersion());
});

test('the built page carries the version in its head, once, and shows nothing new', () => {
  const template = readFileSync(new URL('../../../ui/src/page.html', import.meta.url), 'utf8');
  const html = stampVersion(template, '4.5.6');
  assert.equal(html.match(/<meta name="version" content="4\.5\.6">/g).length, 1);
  const head = html.slice(0, html.indexOf('</head>'));
  assert.ok(head.includes('<meta name="version" content="4.5.6">'));
  assert.equal(html.replace('\n<meta name="version" content="4.5.6">', ''), template);
});
