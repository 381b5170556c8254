import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { PARAMS, valueText, parseValue, snapToLegal } from '../../../ui/src/model/paramText.js';

const cases = JSON.parse(readFileSync(new URL('../parameter-texts.json', import.meta.url), 'utf8'));

test('the page writes and reads the shared table of parameter texts as the plug-in does', () => {
  for (const [id, plain, text] of cases.text) {
    assert.equal(valueText(id, plain), text, `${id} ${plain}`);
  }
  for (const [id, typed, plain] of cases.typed) {
    const value = parseValue(id, typed);
    if (plain === null) assert.equal(value, null, `${id} '${typed}'`);
    else assert.ok(value !== null && Math.abs(value - plain) < 1e-4, `${id} '${typed}' reads as ${value}, not ${plain}`);
  }
});

test('every legal value of every parameter reads back from its text', () => {
  for (const [id, p] of Object.entries(PARAMS)) {
    const values = p.kind === 'number'
      ? Array.from({ length: Math.round((p.max - p.min) / p.step) + 1 }, (_, k) => snapToLegal(id, p.min + k * p.step))
      : Array.from({ length: p.kind === 'toggle' ? 2 : p.choices.length }, (_, k) => k);
    for (const v of values) {
      const text = valueText(id, v);
      assert.ok(!text.startsWith('\u22120.0 ') && !text.startsWith('\u22120 '), text);
      assert.ok(Math.abs(parseValue(id, text) - v) < 1e-4, `${id} '${text}'`);
    }
  }
});
