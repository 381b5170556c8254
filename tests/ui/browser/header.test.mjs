// The header's undo and redo, preset menu and A/B switch: what they show from the
// native side's session call and what they send.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, sent, text } from './page-harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const SESSION = {
  factory: ['Default', 'Neutral', 'Wide Master'],
  user: ['Album', 'Mine'],
  preset: 'Neutral',
  userPreset: false,
  modified: true,
  ab: 'A',
  undo: 'WIDTH',
  redo: '',
  note: '',
};

async function withSession(page, extra = {}) {
  await page.evaluate((s) => KR.setSession(s), { ...SESSION, ...extra });
}

const disabled = (page, id) => page.$eval('#' + id, (e) => e.disabled);

test('undo and redo: buttons follow the history, and the keys send them outside a text field', async () => {
  const page = await openPage(browser.context);
  assert.equal(await disabled(page, 'btn-undo'), true, 'no native side: nothing to undo');
  await withSession(page);
  assert.equal(await disabled(page, 'btn-undo'), false);
  assert.equal(await disabled(page, 'btn-redo'), true);
  await page.click('#btn-undo');
  await withSession(page, { undo: '', redo: 'WIDTH' });
  await page.click('#btn-redo');
  assert.deepEqual(await sent(page), [['edit.undo', 1], ['edit.redo', 1]]);

  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+Shift+Z');
  await page.keyboard.press('Control+y');
  assert.deepEqual(await sent(page), [['edit.undo', 1], ['edit.redo', 1], ['edit.redo', 1]]);

  // In the preset name field, the keys are the field's own.
  await page.click('#preset-btn');
  await page.click('#preset-save');
  await page.keyboard.type('ab');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await sent(page), [['preset.refresh', 1]]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the preset menu lists factory and user presets, loads them, and steps through them', async () => {
  const page = await openPage(browser.context);
  await withSession(page);
  assert.equal(await text(page, '#preset-label'), 'Neutral *');
  await page.click('#preset-btn');
  assert.deepEqual(await sent(page), [['preset.refresh', 1]], 'opening reads the user presets again');
  const rows = await page.$$eval('#preset-items .menu-item', (es) => es.map((e) => [e.textContent, e.classList.contains('current')]));
  assert.deepEqual(rows, [['Default', false], ['Neutral', true], ['Wide Master', false], ['Album', false], ['Mine', false]]);

  await page.click('#preset-items .menu-item:text("Wide Master")');
  assert.equal(await page.$eval('#preset-list', (e) => e.classList.contains('open')), false, 'a choice closes the menu');
  await page.click('#preset-btn');
  await page.click('#preset-items .menu-item:text("Mine")');
  await page.click('#preset-next');
  await page.click('#preset-prev');
  assert.deepEqual(await sent(page), [
    ['preset.factory', 2], ['preset.refresh', 1], ['preset.user', 'Mine'], ['preset.factory', 2], ['preset.factory', 0],
  ]);
  await page.close();
});

test('saving, renaming and deleting a user preset; a failure\'s message shows in the menu', async () => {
  const page = await openPage(browser.context);
  await withSession(page, { preset: 'Mine', userPreset: true });
  await page.click('#preset-btn');
  await sent(page);

  // Save: the field offers the user preset's own name.
  await page.click('#preset-save');
  assert.equal(await page.inputValue('#preset-name'), 'Mine');
  await page.fill('#preset-name', 'Master 2');
  await page.keyboard.press('Enter');
  // Rename, and Escape leaves a field without sending.
  await page.click('.preset-act[data-act="rename"][data-name="Album"]');
  assert.equal(await page.inputValue('#preset-name'), 'Album');
  await page.keyboard.press('Escape');
  await page.click('.preset-act[data-act="rename"][data-name="Album"]');
  await page.fill('#preset-name', 'Album 2024');
  await page.keyboard.press('Enter');
  // Delete takes a second click.
  await page.click('.preset-act[data-act="delete"][data-name="Album"]');
  assert.equal(await text(page, '.preset-act[data-act="delete"][data-name="Album"]'), 'DELETE?');
  assert.deepEqual(await sent(page), [['preset.save', 'Master 2'], ['preset.rename', { from: 'Album', to: 'Album 2024' }]]);
  await page.click('.preset-act[data-act="delete"][data-name="Album"]');
  assert.deepEqual(await sent(page), [['preset.remove', 'Album']]);

  await withSession(page, { note: 'The preset "Broken" cannot be read.' });
  assert.equal(await text(page, '#preset-note'), 'The preset "Broken" cannot be read.');
  await page.close();
});

test('A/B: the lit letter is the live slot, the other one switches, the arrow copies', async () => {
  const page = await openPage(browser.context);
  await withSession(page);
  const lit = () => page.$$eval('#ab-pill .seg.lit', (es) => es.map((e) => e.dataset.value));
  assert.deepEqual(await lit(), ['A']);
  assert.equal(await text(page, '#ab-copy'), 'A→B');
  await page.click('#ab-pill .seg[data-value="A"]');
  await page.click('#ab-pill .seg[data-value="B"]');
  await withSession(page, { ab: 'B' });
  assert.deepEqual(await lit(), ['B']);
  assert.equal(await text(page, '#ab-copy'), 'B→A');
  await page.click('#ab-copy');
  assert.deepEqual(await sent(page), [['ab.switch', 1], ['ab.copy', 1]]);
  await page.close();
});

test('an unchanged session writes nothing to the page', async () => {
  // The clock stands still, so only the session calls can write.
  const page = await openPage(browser.context, { clock: true });
  await withSession(page);
  const before = await page.evaluate(() => KR.drawn().writes);
  await withSession(page);
  assert.equal(await page.evaluate(() => KR.drawn().writes), before);
  await withSession(page, { modified: false });
  assert.ok((await page.evaluate(() => KR.drawn().writes)) > before);
  await page.close();
});
