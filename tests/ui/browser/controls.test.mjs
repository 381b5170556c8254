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

// Presses a knob face, moves the pointer up by each of `ups` px in turn, releases.
// Mouse events carry whole pixels, so the moves are whole pixels too.
async function drag(page, bind, ups) {
  const { x, y } = await centre(page, `.knob[data-bind="${bind}"] .knob-face`);
  const x0 = Math.round(x);
  const y0 = Math.round(y);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  for (const up of ups) await page.mouse.move(x0 + 30, y0 - up);
  await page.mouse.up();
}

const faceText = (page, bind) => text(page, `.knob[data-bind="${bind}"] .knob-val`);

test('WIDTH drag: 85 px up from 0 gives 110, past 170 px stays at 220', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => KR.setParam('width', 0));
  await drag(page, 'width', [85]);
  assert.deepEqual(await sent(page), [['width', 110], ['edit.end', 'width']]);
  assert.equal(await faceText(page, 'width'), '110%');
  await page.evaluate(() => KR.setParam('width', 0));
  await drag(page, 'width', [170, 240, 240]);
  // Every move sends, even when the value no longer changes.
  assert.deepEqual(await sent(page), [['width', 220], ['width', 220], ['width', 220], ['edit.end', 'width']]);
  // The drag follows the pointer anywhere in the window until the button is released,
  // and its release ends it: one undo step.
  await page.mouse.move(5, 590);
  assert.deepEqual(await sent(page), []);
  await page.close();
});

test('trim and OUTPUT detents', async () => {
  const page = await openPage(browser.context, { clock: true });
  await drag(page, 'trim.low', [2]); // +1.18 rounds to 1, inside the detent
  assert.deepEqual(await sent(page), [['trim.low', 0], ['edit.end', 'trim.low']]);
  assert.equal(await faceText(page, 'trim.low'), '0');
  await drag(page, 'trim.mid', [3]); // +1.76 rounds to 2, just outside
  assert.deepEqual(await sent(page), [['trim.mid', 2], ['edit.end', 'trim.mid']]);
  assert.equal(await faceText(page, 'trim.mid'), '+2');
  await drag(page, 'trim.mid', [-6]); // 2 - 3.53 = -1.53 rounds to -2
  assert.deepEqual(await sent(page), [['trim.mid', -2], ['edit.end', 'trim.mid']]);
  assert.equal(await faceText(page, 'trim.mid'), '−2');

  await drag(page, 'output', [4]); // 0.565 rounds to 0.6, outside the detent
  assert.deepEqual(await sent(page), [['output', 0.6], ['edit.end', 'output']]);
  await page.evaluate(() => KR.setParam('output', 0));
  await drag(page, 'output', [3]); // 0.4235 -> 0.4 -> detent
  assert.deepEqual(await sent(page), [['output', 0], ['edit.end', 'output']]);
  assert.equal(await faceText(page, 'output'), '0.0');
  await page.evaluate(() => KR.setParam('output', -3));
  await drag(page, 'output', [-7]); // -3.988 -> -4.0
  assert.deepEqual(await sent(page), [['output', -4], ['edit.end', 'output']]);
  assert.equal(await faceText(page, 'output'), '−4.0');
  await page.close();
});

test('double-click resets each knob to its own value and sends it', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.evaluate(() => {
    KR.setParam('width', 180);
    KR.setParam('trim.low', -30);
    KR.setParam('trim.high', 40);
    KR.setParam('mono.below', 300);
    KR.setParam('output', 4.5);
  });
  const cases = [
    ['width', 100, '100%'],
    ['trim.low', 0, '0'],
    ['trim.high', 0, '0'],
    ['mono.below', 120, '120'],
    ['output', 0, '0.0'],
  ];
  for (const [bind, value, face] of cases) {
    // On the ring: the value in the middle opens the typed field instead.
    const { x, y, box } = await centre(page, `.knob[data-bind="${bind}"] .knob-face`);
    await page.mouse.dblclick(x, y - box.height * 0.4);
    assert.deepEqual(await sent(page), [[bind, value], ['edit.end', bind]], bind);
    assert.equal(await faceText(page, bind), face, bind);
  }
  await page.close();
});

test('SAFE and AUDITION pills', async () => {
  const page = await openPage(browser.context, { clock: true });
  const safe = (v) => page.click(`#safe-pill .seg[data-value="${v}"]`);
  const aud = (v) => page.click(`#aud-pill .seg[data-value="${v}"]`);

  await safe('on'); // already on: sends again
  await safe('off');
  assert.deepEqual(await sent(page), [['safe', true], ['safe', false]]);
  assert.equal(await text(page, '#safe-st'), 'NO CEILING');
  assert.equal(await text(page, '#ro-width-st'), 'NO CEILING');
  await safe('on');
  await sent(page);
  assert.equal(await text(page, '#safe-st'), 'HOLDING 2 BANDS');

  await aud('MONO');
  assert.equal(await text(page, '#aud-st'), 'HEARING THE FOLD-DOWN');
  await aud('DIFF');
  assert.equal(await text(page, '#aud-st'), 'HEARING WHAT MONO LOSES');
  await aud('DIFF');
  assert.deepEqual(await sent(page), [['audition', 'MONO'], ['audition', 'DIFF'], ['audition', 'OFF']]);
  assert.equal(await text(page, '#aud-st'), 'STEREO');
  const lit = await page.$$eval('#aud-pill .seg.lit', (e) => e.length);
  assert.equal(lit, 0);
  await page.close();
});

test('MATCHED, TUNE and the KEY / PITCH / MARGIN menus', async () => {
  const page = await openPage(browser.context, { clock: true });
  const isOpen = (id) => page.$eval(id, (e) => e.classList.contains('open'));

  await page.click('#matched');
  assert.deepEqual(await sent(page), [['output.match', false]]);
  assert.equal(await page.isVisible('#matched-on'), false);

  await page.click('#key-btn');
  assert.equal(await isOpen('#key-list'), true);
  const keys = await page.$$eval('#key-list .menu-item', (e) => e.map((x) => x.textContent));
  assert.deepEqual(keys, ['E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B', 'C', 'C#', 'D', 'D#']);
  assert.equal(await text(page, '#key-list .menu-item.current'), 'G');
  await page.click('#pitch-btn'); // opening one closes the other
  assert.equal(await isOpen('#key-list'), false);
  assert.equal(await isOpen('#pitch-list'), true);
  await page.click('#pitch-list .menu-item >> text="432 Hz"');
  assert.equal(await isOpen('#pitch-list'), false);
  assert.equal(await text(page, '#pitch-label'), '432 Hz');

  // TUNE off dims KEY and PITCH but they stay usable; TUNE closes an open list.
  await page.click('#key-btn');
  await page.click('#tune-btn');
  assert.equal(await isOpen('#key-list'), false);
  assert.equal(await page.$eval('#key-btn', (e) => getComputedStyle(e).opacity), '0.45');
  await page.click('#key-btn');
  await page.click('#key-list .menu-item >> text="C#"');
  assert.equal(await text(page, '#key-label'), 'C#');
  assert.equal(await text(page, '#tune-seg'), 'OFF');
  assert.deepEqual(await sent(page), [['pitch', 432], ['tune.on', false], ['tune.key', 4]]);

  await page.click('#key-btn');
  await page.click('#margin-btn'); // the margin list closes KEY and PITCH
  assert.equal(await isOpen('#key-list'), false);
  assert.equal(await isOpen('#margin-list'), true);
  const rows = await page.$$eval('#margin-list .margin-item', (e) => e.map((x) => x.textContent));
  assert.deepEqual(rows, ['MILDworst +0.30', 'MODERATEworst +0.15', 'AGGRESSIVEworst +0.00']);
  await page.click('#pitch-btn'); // and KEY or PITCH closes the margin list
  assert.equal(await isOpen('#margin-list'), false);
  await page.click('#pitch-btn');
  await page.click('#margin-btn');
  await page.click('#margin-list .margin-item[data-name="AGGRESSIVE"]');
  assert.equal(await isOpen('#margin-list'), false);
  assert.deepEqual(await sent(page), [['assist.intensity', 'AGGRESSIVE']]);
  await page.close();
});

test('nameplate: tooltips toggle, manual and the wordmark', async () => {
  const page = await openPage(browser.context, { clock: true });
  await page.click('#btn-tips');
  assert.equal(await page.$eval('#btn-tips', (e) => e.classList.contains('on')), true);
  await page.click('#btn-tips');
  await page.click('#btn-manual');
  await page.evaluate(() => {
    window.__opened = [];
    window.open = (...a) => {
      window.__opened.push(a[0]);
      return null;
    };
  });
  await page.click('#wordmark');
  assert.deepEqual(await sent(page), [
    ['help.tooltips', true],
    ['help.tooltips', false],
    ['help.manual', 1],
    ['brand.site', 1],
  ]);
  const opened = await page.evaluate(() => window.__opened);
  assert.equal(opened.length, 1);
  assert.match(opened[0], /^https:\/\/[^?]+\?from=orvane$/);
  await page.close();
});
