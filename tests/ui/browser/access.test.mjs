// The controls the way people reach for them: the wheel, fine drags, typed values,
// the keyboard, and what assistive technology finds.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launch, openPage, sent, centre, UI_DIR } from './page-harness.mjs';
import { PARAMS } from '../../../ui/src/model/paramText.js';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const knobFace = (bind) => `.knob[data-bind="${bind}"] .knob-face`;
const knobInput = (bind) => `.knob[data-bind="${bind}"] .knob-input`;
const focused = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    if (e === document.body) return 'body';
    return e.getAttribute('aria-label') || e.id || e.textContent.trim();
  });

async function wheelOver(page, bind, deltas, modifier) {
  const { x, y } = await centre(page, knobFace(bind));
  await page.mouse.move(x, y);
  if (modifier) await page.keyboard.down(modifier);
  for (const d of deltas) await page.mouse.wheel(0, d);
  if (modifier) await page.keyboard.up(modifier);
  // A round trip, so the wheel events have reached the page.
  await page.evaluate(() => 0);
}

test('the wheel: a notch a step, a trackpad adds up, Shift is fine, a burst is one gesture', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => KR.setParam('width', 100));
  await wheelOver(page, 'width', [-100, -100, -100]);
  assert.deepEqual(await sent(page), [['width', 102], ['width', 104], ['width', 106]]);
  // The burst's gesture and undo step end 300 ms after its last notch, not before.
  await page.clock.runFor(290);
  assert.deepEqual(await sent(page), []);
  await page.clock.runFor(20);
  assert.deepEqual(await sent(page), [['edit.end', 'width']]);

  // A trackpad's small deltas make a step once they add up to a notch.
  await wheelOver(page, 'width', [-30, -30, -30]);
  assert.deepEqual(await sent(page), []);
  await wheelOver(page, 'width', [-30]);
  assert.deepEqual(await sent(page), [['width', 108]]);
  await wheelOver(page, 'width', [-100], 'Shift');
  await wheelOver(page, 'output', [100, 100, 100], 'Shift');
  await wheelOver(page, 'output', [-100]);
  await page.clock.runFor(310);
  // Each knob's burst ends on its own; OUTPUT reaches −0.3 dB in fine steps.
  assert.deepEqual(await sent(page), [
    ['width', 109], ['output', -0.1], ['output', -0.2], ['output', -0.3], ['output', 0.2],
    ['edit.end', 'width'], ['edit.end', 'output'],
  ]);
  await page.close();
});

test('a drag with Shift or Ctrl moves a tenth as fast and passes the detent', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => {
    KR.setParam('width', 0);
    KR.setParam('output', 0);
  });
  for (const [bind, modifier, up, want] of [['width', 'Shift', 85, 11], ['output', 'Control', 17, 0.2]]) {
    const { x, y } = await centre(page, knobFace(bind));
    await page.mouse.move(Math.round(x), Math.round(y));
    await page.mouse.down();
    await page.keyboard.down(modifier);
    await page.mouse.move(Math.round(x), Math.round(y) - up);
    await page.keyboard.up(modifier);
    await page.mouse.up();
    assert.deepEqual(await sent(page), [[bind, want], ['edit.end', bind]], bind);
  }
  await page.close();
});

test('typed values: Enter applies, Escape cancels, garbage is refused with a hint, a click elsewhere applies', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => KR.setParam('width', 100));
  const field = '.knob-entry';
  const openOn = async (bind) => {
    const { x, y } = await centre(page, `.knob[data-bind="${bind}"] .knob-val`);
    await page.mouse.dblclick(x, y);
    assert.equal(await page.locator(field).count(), 1, bind);
  };

  await openOn('width');
  assert.equal(await page.inputValue(field), '100 %');
  assert.deepEqual(await sent(page), [], 'the double-click on the value resets nothing');
  await page.keyboard.type('118');
  await page.keyboard.press('Enter');
  assert.deepEqual(await sent(page), [['width', 118], ['edit.end', 'width']]);
  assert.equal(await page.locator(field).count(), 0);
  assert.equal(await focused(page), 'Width');

  // Enter on the focused knob opens the field too; Escape leaves everything as it was.
  await page.keyboard.press('Enter');
  await page.keyboard.type('50');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator(field).count(), 0);
  assert.deepEqual(await sent(page), []);
  assert.equal(await page.textContent(`.knob[data-bind="width"] .knob-val`), '118%');

  await openOn('output');
  await page.keyboard.type('loud');
  await page.keyboard.press('Enter');
  assert.deepEqual(await sent(page), []);
  assert.equal(await page.locator(field).count(), 1, 'the field stays for another try');
  assert.match(await page.textContent('.knob-hint'), /^Not a value: type e\.g\. 0\.0 dB$/);
  await page.keyboard.type('-0,3 dB');
  const elsewhere = await centre(page, '.title');
  await page.mouse.click(elsewhere.x, elsewhere.y);
  assert.deepEqual(await sent(page), [['output', -0.3], ['edit.end', 'output']]);
  assert.equal(await page.locator(field).count(), 0);
  await page.close();
});

test('Tab reaches every control in reading order', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  const order = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    const at = await focused(page);
    if (order.includes(at) || at === 'body') break;
    order.push(at);
  }
  assert.deepEqual(order, [
    'preset-btn', 'Slot A', 'Slot B', 'A→B: copy A to B', 'Tooltips', 'Open the manual', 'KESTRIMA website',
    'Meters. Correlation, worst band: +0.04, 3.1k AT THE FLOOR · held. Mono loss −1.1 dB, ✓ under 1.5 dB',
    'Width', 'Trim Low', 'Trim Mid', 'Trim High', 'Mono Below', 'Safe on', 'Safe off', 'Audition mono',
    'Audition difference', 'Output', 'Output match', 'Tune', 'key-btn', 'pitch-btn', 'assist-btn', 'ASSIST margin MODERATE',
  ]);
  // The ring shows for the keyboard, in the accent colour, on the knob's face.
  await page.focus(knobInput('width'));
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  const ring = await page.$eval(knobFace('width'), (e) => getComputedStyle(e).outlineColor);
  assert.equal(ring, 'rgb(237, 147, 177)');
  await page.close();
});

test('the keys on a knob, a switch and a menu; menus close on Escape and on a click elsewhere', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => KR.setParam('width', 100));
  await page.focus(knobInput('width'));
  for (const key of ['ArrowUp', 'Shift+ArrowUp', 'PageDown', 'ArrowLeft', 'Home', 'End', 'Delete']) await page.keyboard.press(key);
  await page.clock.runFor(310);
  // A run of keys is one gesture and undo step, like a wheel burst.
  assert.deepEqual(await sent(page), [
    ['width', 102], ['width', 103], ['width', 83], ['width', 81], ['width', 0], ['width', 220], ['width', 100],
    ['edit.end', 'width'],
  ]);

  await page.focus('#safe-pill .seg[data-value="off"]');
  await page.keyboard.press('Space');
  await page.focus('#matched');
  await page.keyboard.press('Enter');
  assert.deepEqual(await sent(page), [['safe', false], ['output.match', false]]);
  assert.equal(await page.getAttribute('#safe-pill .seg[data-value="off"]', 'aria-checked'), 'true');

  const isOpen = (id) => page.$eval(id, (e) => e.classList.contains('open'));
  await page.focus('#key-btn');
  await page.keyboard.press('Alt+ArrowDown');
  assert.equal(await isOpen('#key-list'), true);
  assert.equal(await focused(page), 'G');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.deepEqual(await sent(page), [['tune.key', 11]]);
  assert.equal(await isOpen('#key-list'), false);
  assert.equal(await focused(page), 'key-btn');

  await page.keyboard.press('Space');
  assert.equal(await focused(page), 'G#');
  await page.keyboard.press('Escape');
  assert.equal(await isOpen('#key-list'), false);
  assert.equal(await focused(page), 'key-btn');

  await page.click('#margin-btn');
  assert.equal(await isOpen('#margin-list'), true);
  await page.mouse.click(500, 300);
  assert.equal(await isOpen('#margin-list'), false);
  await page.click('#preset-btn');
  assert.equal(await isOpen('#preset-list'), true);
  await page.keyboard.press('Escape');
  assert.equal(await isOpen('#preset-list'), false);
  assert.deepEqual((await sent(page)).filter(([b]) => b !== 'preset.refresh'), []);
  await page.close();
});

// What assistive technology finds for each parameter: its role, name and state.
const EXPECTED = {
  width: { role: 'slider', name: 'Width', text: '118 %' },
  monoBelow: { role: 'slider', name: 'Mono Below', text: 'Off' },
  output: { role: 'slider', name: 'Output', text: '\u22120.3 dB' },
  trim_low: { role: 'slider', name: 'Trim Low', text: '0 %' },
  trim_mid: { role: 'slider', name: 'Trim Mid', text: '0 %' },
  trim_high: { role: 'slider', name: 'Trim High', text: '+20 %' },
  safe: { role: 'radio', name: 'Safe on', checked: 'true' },
  audition: { role: 'button', name: 'Audition mono', pressed: 'false' },
  auto_match: { role: 'switch', name: 'Output match', checked: 'true' },
  assist_intensity: { role: 'button', name: 'ASSIST margin MODERATE' },
  assist_run: { role: 'button', name: 'ASSIST', pressed: 'false' },
  tuneOn: { role: 'switch', name: 'Tune', checked: 'true' },
  tuneKey: { role: 'button', name: 'Key G' },
  pitch: { role: 'button', name: 'Pitch 440 Hz' },
};
const INTERACTIVE = new Set(['button', 'slider', 'switch', 'radio', 'checkbox', 'combobox', 'textbox', 'link', 'option', 'listbox', 'radiogroup', 'menuitem']);

test('the accessibility tree names every parameter control with its role and state, and no control goes unnamed', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => {
    KR.setParam('width', 118);
    KR.setParam('mono.below', 20);
    KR.setParam('output', -0.3);
  });
  assert.deepEqual(Object.keys(EXPECTED).sort(), Object.keys(PARAMS).sort(), 'every parameter has a control here');
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const live = nodes.filter((n) => !n.ignored);
  const props = (n) => Object.fromEntries((n.properties || []).map((p) => [p.name, String(p.value.value)]));
  for (const [id, want] of Object.entries(EXPECTED)) {
    const node = live.find((n) => n.name && n.name.value === want.name && n.role.value === want.role);
    assert.ok(node, `${id}: no ${want.role} named "${want.name}"`);
    const p = props(node);
    if (want.checked) assert.equal(p.checked, want.checked, id);
    if (want.pressed) assert.equal(p.pressed, want.pressed, id);
    if (want.text) {
      assert.equal(p.valuemin, String(PARAMS[id].min), id);
      assert.equal(p.valuemax, String(PARAMS[id].max), id);
      const text = await page.getByRole('slider', { name: want.name, exact: true }).getAttribute('aria-valuetext');
      assert.equal(text, want.text, id);
    }
  }
  const unnamed = live.filter((n) => INTERACTIVE.has(n.role.value) && !(n.name && n.name.value.trim()));
  assert.deepEqual(unnamed.map((n) => n.role.value), []);
  await page.close();
});

test('an automated checker finds no serious or critical violations, with menus open or closed', { timeout: 60_000 }, async () => {
  // The checker times itself with the page's clock, which must run here.
  const page = await openPage(browser.context, { clock: true });
  await page.clock.resume();
  await page.evaluate(readFileSync(path.join(UI_DIR, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
  const check = () =>
    page.evaluate(async () => {
      const r = await window.axe.run(document);
      return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
    });
  assert.deepEqual(await check(), []);
  await page.click('#key-btn');
  assert.deepEqual(await check(), []);
  // The preset menu with the user's presets, their rename and delete buttons.
  await page.evaluate(() => KR.setSession({ factory: ['Default', 'Neutral'], user: ['Album'], preset: 'Album', userPreset: true, ab: 'A', undo: 'Width', redo: '' }));
  await page.click('#preset-btn');
  assert.deepEqual(await check(), []);
  await page.close();
});

test('SAFE and an ASSIST answer are spoken once through the polite live region; the meters are not live', { timeout: 60_000 }, async () => {
  const page = await openPage(browser.context, { clock: true });
  const live = async () => {
    await page.clock.runFor(20);
    return page.textContent('#live');
  };
  await page.click('#safe-pill .seg[data-value="off"]');
  assert.equal(await live(), 'Safe off');
  await page.click('#assist-btn');
  await page.clock.runFor(30_000);
  assert.match(await live(), /^ASSIST set Width to \d+ %$/);
  // Only the one region speaks by itself.
  assert.deepEqual(await page.$$eval('[aria-live], [role=status], [role=alert], [role=log]', (e) => e.map((x) => x.id)), ['live']);
  await page.close();
});
