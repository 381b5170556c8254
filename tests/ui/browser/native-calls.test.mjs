import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { launch, openPage, sent, text, PAGE } from './page-harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

test('setParam updates the controls and never sends anything back', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => {
    KR.setParam('tune.key', 'g');
    KR.setParam('audition', 2);
    KR.setParam('pitch', 441);
    KR.setParam('width', 87.6);
    KR.setParam('trim.high', 12.5);
    KR.setParam('output', -3.5);
    KR.setParam('output.match', false);
    KR.setParam('safe', 'ON');
    KR.setParam('mono.below', 1000);
    KR.setParam('skin', 'light');
    KR.setParam('no.such.bind', 5);
  });
  assert.deepEqual(await sent(page), []);
  assert.equal(await text(page, '#key-label'), 'G');
  assert.equal(await text(page, '#aud-st'), 'HEARING WHAT MONO LOSES');
  assert.equal(await text(page, '#pitch-label'), '440 Hz');
  assert.equal(await text(page, '.knob[data-bind="width"] .knob-val'), '88%');
  assert.equal(await text(page, '.knob[data-bind="trim.high"] .knob-val'), '+13');
  assert.equal(await text(page, '.knob[data-bind="output"] .knob-val'), '−3.5');
  assert.equal(await text(page, '.knob[data-bind="mono.below"] .knob-val'), '400');
  assert.equal(await text(page, '#mb-caption'), 'MONO BELOW 400 Hz');
  assert.equal(await page.isVisible('#matched-on'), false);
  await page.evaluate(() => {
    KR.setParam('audition', 'loud');
    KR.setParam('tune.key', 'H');
    KR.setParam('pitch', '432');
    KR.setParam('help.tooltips', 1);
  });
  assert.equal(await text(page, '#aud-st'), 'HEARING WHAT MONO LOSES');
  assert.equal(await text(page, '#key-label'), 'G');
  assert.equal(await text(page, '#pitch-label'), '432 Hz');
  assert.equal(await page.$eval('#btn-tips', (e) => e.classList.contains('on')), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('setMeters: length rule, clamps, mono loss and the band display', async () => {
  const page = await openPage(browser.context, { clock: true });
  const worst = () => text(page, '#ro-worst');
  // Read-outs refresh at most every 100 ms: each call here is shown once that has passed.
  const shown = () => page.clock.runFor(100);
  await page.evaluate(() => KR.setMeters({ bandCorr: [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5] }));
  await shown();
  assert.equal(await worst(), '+0.04', 'nine entries change nothing');
  await page.evaluate(() =>
    KR.setMeters({ bandCorr: [0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, -0.3, 0.1, -1] }),
  );
  await shown();
  assert.equal(await worst(), '−0.30');
  assert.equal(await text(page, '#ro-worst-st'), '6.3k UNDER THE FLOOR · ease width');
  const vals = await page.$$eval('.bar-val', (e) => e.map((x) => x.textContent));
  assert.deepEqual(vals, ['+0.90', '+0.80', '+0.70', '+0.60', '+0.50', '+0.40', '+0.30', '+0.20', '−0.30', '+0.10']);
  // Bars: +0.9 rises 79.2 px from the floor at 102, drawn to the nearest whole
  // pixel; -0.3 hangs 12 px below it.
  const bars = await page.$$eval('.bar', (e) => e.map((b) => [b.offsetLeft, b.style.top, b.style.height]));
  assert.deepEqual(bars[0], [4, '23px', '79px']);
  assert.deepEqual(bars[8], [452, '102px', '12px']);
  assert.deepEqual(bars[9][1], '93px');

  await page.evaluate(() => KR.setMeters({ monoLoss: 2 }));
  await shown();
  assert.equal(await text(page, '#ro-loss'), '−2.0 dB');
  assert.equal(await text(page, '#ro-loss-st'), '↓ ease width');

  await page.evaluate(() =>
    KR.setMeters({
      correlation: -0.5,
      bandHeld: [false, false, false, false, false, false, false, false, false, false],
      bandGiven: [137, 137, 137, 137, 137, 137, 137, 157, 157, 157],
      given: 137,
    }),
  );
  await shown();
  assert.equal(await text(page, '#ro-overall'), '−0.50');
  assert.equal(await text(page, '#ro-overall-st'), 'MONO RISK');
  assert.equal(await text(page, '#safe-st'), 'ARMED');
  assert.equal(await text(page, '#ro-width-st'), 'governor armed');
  // A later call without an argument only keeps the page live.
  await page.evaluate(() => KR.setMeters());
  await shown();
  assert.equal(await text(page, '#ro-overall'), '−0.50');
  await page.evaluate(() => KR.setCorrelation(3));
  assert.equal(await text(page, '#ro-overall'), '+1.00');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('AUDITION reshapes the goniometer cloud', async () => {
  const page = await openPage(browser.context, { clock: true });
  // The painted pixels of the cloud, in the goniometer's coordinates.
  const painted = () =>
    page.$eval('#cloud', (c) => {
      const s = c.width / 280;
      const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
      const out = [];
      for (let y = 0; y < c.height; y++) {
        for (let x = 0; x < c.width; x++) if (data[(y * c.width + x) * 4 + 3] > 0) out.push([(x + 0.5) / s, (y + 0.5) / s]);
      }
      return out;
    });
  const picture = () => page.$eval('#cloud', (c) => c.toDataURL());
  // Points have radii up to 2.8: a line of them stays within 3 px of its axis.
  const stereo = await painted();
  assert.ok(stereo.some(([x]) => Math.abs(x - 140) > 20) && stereo.some(([, y]) => Math.abs(y - 152) > 20));
  assert.ok(stereo.every(([x, y]) => Math.hypot(x - 140, y - 152) <= 102 + 3), 'inside the circle');
  await page.evaluate(() => KR.setParam('audition', 'MONO'));
  const mono = await painted();
  assert.ok(mono.length > 100 && mono.every(([x]) => Math.abs(x - 140) <= 3), 'a vertical line');
  assert.ok(mono.some(([, y]) => Math.abs(y - 152) > 20));
  await page.evaluate(() => KR.setParam('audition', 'DIFF'));
  const diff = await painted();
  assert.ok(diff.length > 100 && diff.every(([, y]) => Math.abs(y - 152) <= 3), 'a horizontal line');
  assert.ok(diff.some(([x]) => Math.abs(x - 140) > 20));
  // The cloud changes about every 100 ms: on every third 33 ms tick.
  await page.evaluate(() => KR.setParam('audition', 'OFF'));
  let last = await picture();
  let changes = 0;
  for (let i = 0; i < 9; i++) {
    await page.clock.runFor(33);
    const now = await picture();
    if (now !== last) changes += 1;
    last = now;
  }
  assert.equal(changes, 3);
  await page.close();
});

test('an onParam installed before the page loads is kept; the native bridge replaces it later', async () => {
  const page = await browser.context.newPage();
  await page.addInitScript(() => {
    window.__early = [];
    window.KR = { onParam: (b, v) => window.__early.push([b, v]) };
  });
  await page.goto(pathToFileURL(PAGE).href);
  await page.click('#btn-manual');
  assert.deepEqual(await page.evaluate(() => window.__early), [['help.manual', 1]]);
  // The bridge script the native side pushes, with a stand-in backend.
  await page.evaluate(() => {
    window.__events = [];
    window.__JUCE__ = { backend: { emitEvent: (id, p) => window.__events.push([id, p]) } };
  });
  await page.evaluate(
    "if(window.KR){window.KR.onParam=function(b,v){window.__JUCE__.backend.emitEvent('krparam',{bind:b,value:v});};}window.open=function(){return null;};if(window.__JUCE__&&window.__JUCE__.backend)window.__JUCE__.backend.emitEvent('krparam',{bind:'__warmup__',value:0});",
  );
  await page.click('#safe-pill .seg[data-value="off"]');
  assert.deepEqual(await page.evaluate(() => window.__events), [
    ['krparam', { bind: '__warmup__', value: 0 }],
    ['krparam', { bind: 'safe', value: false }],
  ]);
  // A native side that throws does not break the page.
  await page.evaluate(() => {
    KR.onParam = () => {
      throw new Error('native failure');
    };
  });
  await page.click('#safe-pill .seg[data-value="on"]');
  assert.equal(await text(page, '#safe-st'), 'HOLDING 2 BANDS');
  await page.close();
});

test('with live meters the cloud changes only with the clock, at the width the meters last gave', async () => {
  const page = await openPage(browser.context, { clock: true });
  const picture = () => page.$eval('#cloud', (c) => c.toDataURL());
  // How far the painted points reach from the M axis, in canvas pixels.
  const spread = () =>
    page.$eval('#cloud', (c) => {
      const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
      let most = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) most = Math.max(most, Math.abs(((i - 3) / 4) % c.width - c.width / 2));
      return most;
    });
  const meters = (c) => page.evaluate((v) => KR.setMeters({ bandCorr: Array(10).fill(v) }), c);
  await meters(0.9);
  await page.clock.runFor(33 * 3);
  await meters(0.9);
  const narrow = await picture();
  const narrowSpread = await spread();
  // A much wider mix: the meters call itself leaves the cloud alone...
  await meters(-0.3);
  assert.equal(await picture(), narrow);
  // ...and the clock's next cloud, at most three ticks later, is the wide one
  // (the meters keep moving meanwhile, as they do with music playing).
  for (let i = 0; i < 3 && (await picture()) === narrow; i++) {
    await page.clock.runFor(33);
    await meters(i % 2 ? -0.3 : -0.31);
  }
  assert.notEqual(await picture(), narrow);
  await meters(-0.3);
  await page.clock.runFor(250);
  assert.equal(await text(page, '#ro-worst'), '−0.30');
  assert.ok((await spread()) > narrowSpread * 1.5, `${await spread()} against ${narrowSpread}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a hidden page draws nothing and catches up once shown; the cloud holds still when meters stop', async () => {
  const page = await openPage(browser.context, { clock: true });
  const picture = () => page.$eval('#cloud', (c) => c.toDataURL());
  const setHidden = (hidden) =>
    page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  const meters = (c) =>
    page.evaluate((v) => KR.setMeters({ correlation: v, bandCorr: Array(10).fill(v) }), c);

  await meters(0.5);
  assert.equal(await text(page, '#ro-overall'), '+0.50');
  await setHidden(true);
  const cloud = await picture();
  await meters(-0.25);
  await page.clock.runFor(33 * 9);
  assert.equal(await text(page, '#ro-overall'), '+0.50', 'no redraw while hidden');
  assert.equal(await text(page, '.bar-val'), '+0.50');
  assert.equal(await picture(), cloud);
  await setHidden(false);
  assert.equal(await text(page, '#ro-overall'), '−0.25', 'shown again: the latest values at once');
  assert.equal(await text(page, '.bar-val'), '−0.25');

  // Meters that stop coming (silence, a stopped transport) leave a still page:
  // the cloud holds and nothing at all is drawn.
  await page.clock.runFor(200);
  const still = await picture();
  const drawn = await page.evaluate(() => KR.drawn());
  await page.clock.runFor(1000);
  assert.equal(await picture(), still);
  assert.deepEqual(await page.evaluate(() => KR.drawn()), drawn);
  assert.deepEqual(page.errors, []);
  await page.close();
});
