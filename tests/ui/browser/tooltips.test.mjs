import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, centre } from './page-harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// The box as drawn: visible, title, and its rectangle relative to the root.
async function box(page) {
  return page.evaluate(() => {
    const t = document.getElementById('tip');
    const root = document.getElementById('ov-root').getBoundingClientRect();
    const r = t.getBoundingClientRect();
    return {
      shown: getComputedStyle(t).display !== 'none',
      title: document.getElementById('tip-title').textContent,
      left: r.left - root.left,
      right: r.right - root.left,
      top: r.top - root.top,
      bottom: r.bottom - root.top,
      width: r.width,
    };
  });
}

async function hover(page, selector, dx = 0, dy = 0) {
  const { x, y, box: b } = await centre(page, selector);
  await page.mouse.move(x + dx, y + dy);
  return b;
}

test('with the overlay off nothing is shown', async () => {
  const page = await openPage(browser.context, { clock: true });
  for (const sel of ['#tune-btn', '.knob[data-bind="width"] .knob-face', '#ro-worst', '#btn-manual']) {
    await hover(page, sel);
    assert.equal((await box(page)).shown, false, sel);
  }
  await page.close();
});

test('placement above and below, clamped 114 px from the edge', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.click('#btn-tips');

  // The "!" button sits near the top: the box hangs 8 px below it.
  const bang = await hover(page, '#btn-tips');
  let b = await box(page);
  assert.equal(b.title, 'TOOLTIPS');
  assert.equal(b.width, 220);
  assert.ok(Math.abs(b.top - (bang.y + bang.height + 8)) <= 1, `top ${b.top}`);
  assert.ok(Math.abs((b.left + b.right) / 2 - (bang.x + bang.width / 2)) <= 1);

  // The TUNE button is far from the top: the box stands 8 px above it.
  const tune = await hover(page, '#tune-btn');
  b = await box(page);
  assert.equal(b.title, 'TUNE');
  assert.ok(Math.abs(b.bottom - (tune.y - 8)) <= 1, `bottom ${b.bottom}`);
  assert.equal(b.left, 4, 'clamped: 4 px inside the root');

  // WIDTH's centre is about 76 px from the left: the box centres at 114 instead.
  const width = await hover(page, '.knob[data-bind="width"] .knob-face');
  assert.ok(Math.abs(width.x + width.width / 2 - 76) <= 1);
  b = await box(page);
  assert.equal(b.title, 'WIDTH');
  assert.equal((b.left + b.right) / 2, 114);
  assert.ok(b.bottom < width.y, 'above the knob');

  // The wordmark has no entry: the box goes away.
  await hover(page, '#wordmark');
  assert.equal((await box(page)).shown, false);
  await page.close();
});

test('nested keys win, the box stays put within an element, re-anchors on another', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.click('#btn-tips');
  await hover(page, '.knob[data-bind="trim.low"] .knob-face');
  assert.equal((await box(page)).title, 'TRIM · LOW');
  await hover(page, '.trim-cap');
  assert.equal((await box(page)).title, 'BAND TRIM');
  await hover(page, '#ro-worst');
  assert.equal((await box(page)).title, 'WORST BAND');
  await hover(page, '.band-caps');
  assert.equal((await box(page)).title, 'MONO GUARD');

  await hover(page, '#bands', -150, 0);
  const first = await box(page);
  assert.equal(first.title, 'CORRELATION PER OCTAVE');
  await hover(page, '#bands', 150, 20);
  assert.deepEqual(await box(page), first, 'no following within one element');

  await hover(page, '#pitch-btn');
  const pitch = await box(page);
  assert.equal(pitch.title, 'PITCH');
  assert.notEqual(pitch.left, first.left);

  // Leaving the root clears the key; switching the overlay off hides the box at once.
  await page.mouse.move(1023.5, 599.5);
  await page.mouse.move(1200, 700);
  assert.equal((await box(page)).shown, false);
  await hover(page, '#margin-btn');
  assert.equal((await box(page)).title, 'MARGIN');
  await page.evaluate(() => KR.setParam('help.tooltips', false));
  assert.equal((await box(page)).shown, false);
  await page.close();
});
