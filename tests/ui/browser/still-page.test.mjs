// A live page with nothing new to show draws nothing: identical meters, steady
// meters and stopped meters leave the document and the cloud untouched, and the
// read-outs refresh at their own slower pace.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, text } from './page-harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const METERS = {
  correlation: 0.42,
  monoLoss: -0.8,
  bandCorr: [0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.35],
  bandHeld: [false, false, false, false, false, false, false, true, false, false],
  bandGiven: [137, 137, 137, 137, 137, 137, 137, 120, 157, 157],
  given: 137,
};

// Everything the page writes, seen from outside its own bookkeeping: document
// mutations, and the cloud's bitmap.
async function watch(page) {
  await page.evaluate(() => {
    window.__mutations = 0;
    new MutationObserver((list) => {
      window.__mutations += list.length;
    }).observe(document.getElementById('ov-root'), { subtree: true, childList: true, attributes: true, characterData: true });
  });
  return async () => ({
    mutations: await page.evaluate(async () => {
      await Promise.resolve(); // observers report in a microtask
      return window.__mutations;
    }),
    cloud: await page.$eval('#cloud', (c) => c.toDataURL()),
    drawn: await page.evaluate(() => KR.drawn()),
  });
}

const meters = (page, m) => page.evaluate((v) => KR.setMeters(v), m);

test('identical meters draw nothing, at any pace', async () => {
  const page = await openPage(browser.context, { clock: true });
  await meters(page, METERS);
  // Long enough for the first meters' cloud, read-outs and clock to settle.
  await page.clock.runFor(1000);
  const seen = await watch(page);
  const before = await seen();
  for (let i = 0; i < 30; i++) {
    await meters(page, METERS);
    await page.clock.runFor(33);
  }
  const afterwards = await seen();
  assert.equal(afterwards.mutations, before.mutations, 'no document writes');
  assert.equal(afterwards.cloud, before.cloud, 'the cloud holds');
  assert.deepEqual(afterwards.drawn, before.drawn, 'the page counted no frames');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the cloud holds on steady meters and moves while they move', async () => {
  const page = await openPage(browser.context, { clock: true });
  const picture = () => page.$eval('#cloud', (c) => c.toDataURL());
  await meters(page, METERS);
  await page.clock.runFor(300);
  const still = await picture();
  const framesStill = (await page.evaluate(() => KR.drawn())).frames;
  await page.clock.runFor(2000);
  assert.equal(await picture(), still, 'no meters for two seconds: no new cloud');
  assert.equal((await page.evaluate(() => KR.drawn())).frames, framesStill, 'and no frame at all');
  assert.equal((await page.evaluate(() => KR.drawn())).clock, false, 'the page clock has stopped');

  // Music: the meters change on every call, every 50 ms.
  let last = await picture();
  let changes = 0;
  for (let i = 0; i < 8; i++) {
    await meters(page, { ...METERS, correlation: 0.4 + 0.01 * (i % 2) });
    await page.clock.runFor(50);
    const now = await picture();
    if (now !== last) changes += 1;
    last = now;
  }
  assert.ok(changes >= 3, `${changes} new clouds in 400 ms of moving meters`);
  assert.equal((await page.evaluate(() => KR.drawn())).clock, true, 'moving meters run the clock again');
  await page.close();
});

test('read-outs hold between their updates, refresh on about every second meters call, in the meters\' own frames, and end on the latest value', async () => {
  const page = await openPage(browser.context, { clock: true });
  const overall = () => text(page, '#ro-overall');
  const firstBar = () => text(page, '.bar-val');
  const barTop = () => page.$eval('.bar', (b) => b.style.top);
  await meters(page, { ...METERS, correlation: 0.5, bandCorr: Array(10).fill(0.5) });
  assert.equal(await overall(), '+0.50', 'the first call shows at once');
  const topAtHalf = await barTop();

  // Meters every 50 ms, give or take the timers' jitter.
  await page.clock.runFor(50);
  await meters(page, { ...METERS, correlation: 0.2, bandCorr: Array(10).fill(0.9) });
  assert.equal(await overall(), '+0.50', 'held');
  assert.equal(await firstBar(), '+0.50', "the bars' numbers are held too");
  assert.notEqual(await barTop(), topAtHalf, 'while the bars themselves move at once');
  await page.clock.runFor(20);
  await meters(page, { ...METERS, correlation: 0.1, bandCorr: Array(10).fill(0.9) });
  assert.equal(await overall(), '+0.50', 'still held at 70 ms');
  // A second call that comes a little early still shows its value.
  await page.clock.runFor(10);
  await meters(page, { ...METERS, correlation: 0.25, bandCorr: Array(10).fill(0.8) });
  assert.equal(await overall(), '+0.25', 'shown at 80 ms');
  assert.equal(await firstBar(), '+0.80');
  // When they stop, the page clock shows the last value they held back.
  await page.clock.runFor(50);
  await meters(page, { ...METERS, correlation: 0.05, bandCorr: Array(10).fill(0.7) });
  assert.equal(await overall(), '+0.25');
  await page.clock.runFor(250);
  assert.equal(await overall(), '+0.05');
  assert.equal(await firstBar(), '+0.70');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a still page keeps its clock for what animates: a run listening, then the flash of its answer', async () => {
  const page = await openPage(browser.context, { clock: true });
  const clock = async () => (await page.evaluate(() => KR.drawn())).clock;
  const dot = () => page.$eval('#as-dot', (e) => e.style.opacity);
  await meters(page, METERS);
  await page.clock.runFor(300);
  assert.equal(await clock(), false);

  await page.click('#assist-btn');
  const pulses = new Set();
  for (let i = 0; i < 10; i++) {
    await page.clock.runFor(33);
    pulses.add(await dot());
  }
  assert.ok(pulses.size > 3, `the listening dot pulses (${[...pulses]})`);
  assert.equal(await clock(), true);

  await page.evaluate(() => KR.assistResult({ width: 120 }));
  await page.clock.runFor(600); // the glide
  assert.equal(await text(page, '#as-label'), 'ASSIST ✓');
  await page.clock.runFor(600); // the flash
  assert.equal(await clock(), false, 'still again once the flash is over');
  assert.equal(await page.$eval('#as-overlay', (e) => e.style.opacity), '0');
  await page.close();
});
