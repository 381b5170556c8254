import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, sent, text, centre } from './page-harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const label = (page) => text(page, '#as-label');
const widthFace = (page) => text(page, '.knob[data-bind="width"] .knob-val');
const ringOpacity = (page, bind) =>
  page.$eval(`.knob[data-bind="${bind}"] svg > g`, (g) => g.getAttribute('opacity'));

test('offline simulation proposes 80 / 99 / 116 by margin', async () => {
  const page = await openPage(browser.context, { clock: true });
  for (const [margin, width] of [['MILD', 93], ['MODERATE', 112], ['AGGRESSIVE', 133]]) {
    await page.click('#margin-btn');
    await page.click(`#margin-list .margin-item[data-name="${margin}"]`);
    await page.click('#assist-btn');
    assert.equal(await label(page), 'LISTENING…');
    assert.deepEqual(await sent(page), [['assist.intensity', margin], ['assist.run', 1]]);
    await page.clock.runFor(3100);
    assert.equal(await label(page), 'LISTENING…', 'still listening before 3.2 s');
    await page.clock.runFor(100 + 600);
    assert.equal(await label(page), 'ASSIST ✓');
    assert.equal(await widthFace(page), width + '%');
    assert.deepEqual(await sent(page), [['width', width], ['output', 0], ['output.match', true]]);
    // Pressing ASSIST ✓ releases it: back to idle, values kept, nothing sent.
    await page.click('#assist-btn');
    assert.equal(await label(page), 'ASSIST');
    assert.equal(await widthFace(page), width + '%');
    assert.deepEqual(await sent(page), []);
  }
  await page.close();
});

test('a live answer glides in over 500 ms and sends nothing; stale after a hand edit', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => {
    KR.setMeters({});
    KR.setParam('output', -6);
    KR.setParam('output.match', false);
  });
  await page.evaluate(() => KR.assistResult({ width: 90 }));
  assert.equal(await widthFace(page), '137%', 'ignored while idle');

  await page.click('#assist-btn');
  assert.deepEqual(await sent(page), [['assist.run', 1]]);
  assert.equal(await ringOpacity(page, 'width'), '0.4');
  // The plug-in has applied its answer: the editor sends it, then the values it set.
  await page.evaluate(() => {
    KR.assistResult({ width: 250 });
    KR.setParam('width', 220);
    KR.setParam('output', 0);
    KR.setParam('output.match', true);
  });
  assert.equal(await label(page), 'ASSIST ✓', 'the run is over once its answer arrives');
  await page.clock.runFor(250);
  const mid = parseInt(await widthFace(page), 10);
  assert.ok(mid > 190 && mid < 220, `half-way ${mid}: the pushed value does not cut the glide short`);
  await page.clock.runFor(300);
  assert.equal(await widthFace(page), '220%');
  assert.equal(await text(page, '.knob[data-bind="output"] .knob-val'), '0.0');
  assert.equal(await page.isVisible('#matched-on'), true);
  assert.deepEqual(await sent(page), [], 'the glide only shows the values arriving');
  assert.equal(await ringOpacity(page, 'width'), '1');
  assert.equal(await ringOpacity(page, 'output'), '1');
  const grid = () => page.$eval('#readouts', (e) => getComputedStyle(e).opacity);
  assert.equal(await grid(), '1');

  await page.evaluate(() => KR.assistResult({ width: 50 }));
  await page.clock.runFor(600);
  assert.equal(await widthFace(page), '220%', 'ignored while set');

  // Pushed values never make the result stale; a hand edit of OUTPUT does.
  await page.evaluate(() => KR.setParam('output', 1));
  assert.equal(await grid(), '1');
  const { x, y } = await centre(page, '.knob[data-bind="output"] .knob-face');
  await page.mouse.move(Math.round(x), Math.round(y));
  await page.mouse.down();
  await page.mouse.move(Math.round(x), Math.round(y) - 20);
  await page.mouse.up();
  assert.equal(await grid(), '0.55');
  assert.equal(await ringOpacity(page, 'width'), '0');
  assert.equal(await ringOpacity(page, 'output'), '0');
  await page.click('#assist-btn');
  assert.equal(await label(page), 'ASSIST');
  assert.equal(await grid(), '1');
  await page.close();
});

test('cancel, native states and the live time-out', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => KR.setMeters({}));
  await page.click('#assist-btn');
  await page.click('#assist-btn');
  assert.deepEqual(await sent(page), [['assist.run', 1], ['assist.cancel', 1]]);
  assert.equal(await label(page), 'ASSIST');

  // Live, the page gives the native run 20 s and then goes idle on its own.
  await page.click('#assist-btn');
  await page.clock.runFor(19900);
  assert.equal(await label(page), 'LISTENING…');
  await page.clock.runFor(200);
  assert.equal(await label(page), 'ASSIST');
  assert.deepEqual(await sent(page), [['assist.run', 1]]);
  assert.equal(await widthFace(page), '137%');

  // Listening announced by the native side starts no page timer.
  await page.evaluate(() => KR.setAssist('listening'));
  assert.equal(await label(page), 'LISTENING…');
  await page.clock.runFor(30000);
  assert.equal(await label(page), 'LISTENING…');
  await page.evaluate(() => KR.setAssist('bogus'));
  assert.equal(await label(page), 'LISTENING…');
  await page.evaluate(() => KR.setAssist('idle'));
  assert.equal(await label(page), 'ASSIST');
  assert.deepEqual(await sent(page), []);
  await page.close();
});

test('the listening button pulses and the glow follows the ASSIST state', async () => {
  const page = await openPage(browser.context, { clock: true });
  const glow = () => page.$eval('#assist-split', (e) => e.style.boxShadow);
  assert.match(await glow(), /rgba\(212, 83, 126, 0\.3\)\s*0px 4px 16px|0px 4px 16px 0px rgba\(212, 83, 126, 0\.3\)/);
  await page.click('#assist-btn');
  const seen = new Set();
  for (let i = 0; i < 30; i++) {
    await page.clock.runFor(33);
    seen.add(await page.$eval('#as-overlay', (e) => e.style.opacity));
  }
  assert.ok(seen.size > 5, 'the overlay pulses while listening');
  for (const o of seen) assert.ok(+o >= 0.12 - 1e-9 && +o <= 0.4 + 1e-9, o);
  await page.close();
});
