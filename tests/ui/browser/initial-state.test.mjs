import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { launch, openPage, text, ensureArtifacts, EMBED_FIX, PAGE } from './page-harness.mjs';
import { readFileSync } from 'node:fs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

test('initial read-outs of the demonstration programme', async () => {
  const page = await openPage(browser.context, { clock: true });
  const labels = await page.$$eval('.band-name', (els) => els.map((e) => e.textContent));
  assert.deepEqual(labels, ['24', '49', '98', '196', '392', '784', '1.6k', '3.1k', '6.3k', '12.5k']);
  assert.equal(await text(page, '#ro-worst'), '+0.04');
  assert.equal(await text(page, '#ro-worst-st'), '3.1k AT THE FLOOR · held');
  assert.equal(await text(page, '#ro-loss'), '−1.1 dB');
  assert.equal(await text(page, '#ro-loss-st'), '✓ under 1.5 dB');
  assert.equal(await text(page, '#ro-width'), '137 / 128%');
  assert.equal(await text(page, '#ro-width-st'), 'governor −9% at 3.1–6.3k');
  assert.equal(await text(page, '#ro-overall'), '+0.57');
  assert.equal(await text(page, '#ro-overall-st'), 'MONO SAFE ✓');
  assert.equal(await text(page, '#safe-st'), 'HOLDING 2 BANDS');
  assert.equal(await text(page, '#aud-st'), 'STEREO');
  assert.equal(await text(page, '#mb-caption'), 'MONO BELOW 120 Hz');
  const shade = await page.$eval('#shade', (e) => e.getBoundingClientRect().width);
  assert.equal(Math.round(shade), 154);
  const held = await page.$$eval('.held', (els) => els.map((e) => getComputedStyle(e).opacity));
  assert.deepEqual(held, ['0', '0', '0', '0', '0', '0', '0', '1', '1', '0']);
  const knobs = await page.$$eval('.knob-val', (els) => els.map((e) => e.textContent));
  assert.deepEqual(knobs, ['137%', '0', '0', '+20', '120', '0.0']);
  assert.equal(await text(page, '#key-label'), 'G');
  assert.equal(await text(page, '#pitch-label'), '440 Hz');
  assert.equal(await text(page, '#as-label'), 'ASSIST');
  assert.equal(await page.evaluate(() => window.KR_EMBED), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the document stands alone: no request leaves it, fonts are inlined', async () => {
  const page = await browser.context.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const { pathToFileURL } = await import('node:url');
  await page.goto(pathToFileURL(PAGE).href);
  await page.evaluate(() => document.fonts.ready);
  const foreign = requests.filter((u) => !u.startsWith('data:') && u !== pathToFileURL(PAGE).href);
  assert.deepEqual(foreign, []);
  const faces = await page.evaluate(() =>
    [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Hanken Grotesk').map((f) => f.weight),
  );
  assert.equal(faces.length, 12);
  assert.deepEqual([...new Set(faces)].sort(), ['400', '500', '600']);
  assert.equal(
    await page.evaluate(() => document.fonts.check('600 12px "Hanken Grotesk"', 'ASSIST')),
    true,
  );
  const html = readFileSync(PAGE, 'utf8');
  assert.ok(!/\.woff(?!2)/.test(html.replace(/data:[^)]*/g, '')), 'no WOFF fallbacks');
  await page.close();
});

test('the embed fit pins the root and removes the demo note, once however often pushed', async () => {
  const page = await openPage(browser.context, { embed: false });
  const before = await page.$eval('#ov-root', (e) => e.getBoundingClientRect().top);
  assert.equal(before, 40, 'a plain browser shows the panel 40 px down');
  assert.equal(await page.$$eval('[data-demo-only]', (e) => e.length), 1);
  for (let i = 0; i < 5; i++) await page.evaluate(EMBED_FIX);
  assert.equal(await page.$$eval('#kr-embedfix', (e) => e.length), 1);
  assert.equal(await page.$$eval('[data-demo-only]', (e) => e.length), 0);
  const box = await page.$eval('#ov-root', (e) => {
    const r = e.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  });
  assert.deepEqual(box, [0, 0, 1024, 600]);
  const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
  assert.deepEqual(scroll, [1024, 600]);
  await page.close();
});

test('screenshot at 1024 x 600', async () => {
  const page = await openPage(browser.context);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(200);
  const dir = await ensureArtifacts();
  const file = path.join(dir, 'page-1024x600.png');
  await page.screenshot({ path: file });
  const png = readFileSync(file);
  // PNG header: width and height are big-endian at offsets 16 and 20.
  assert.equal(png.readUInt32BE(16), 1024);
  assert.equal(png.readUInt32BE(20), 600);
  await page.close();
});
