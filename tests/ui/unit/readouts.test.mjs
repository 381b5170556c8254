import test from 'node:test';
import assert from 'node:assert/strict';
import { model } from '../../../ui/src/model/guard.js';
import { initialState } from '../../../ui/src/model/state.js';
import {
  worstReadout, lossReadout, widthReadout, overallReadout, safeStatus, auditionStatus,
  bandRange, widthText, trimText, monoBelowText, outputText, monoBelowCaption,
} from '../../../ui/src/model/readouts.js';
import { PK1, PK2, PK5, MUTE } from '../../../ui/src/model/constants.js';
import { signed } from '../../../ui/src/model/numbers.js';

// A state whose band correlations are pushed, so each read-out case is explicit.
function pushed(bandCorr, extra = {}) {
  return { ...initialState(), bandCorr, ...extra };
}
const flat = (c) => Array(10).fill(c);

test('read-outs of the initial state', () => {
  const s = initialState();
  const m = model(s);
  assert.deepEqual(worstReadout(s, m), {
    value: '+0.04', text: '3.1k AT THE FLOOR · held', color: PK1, band: 7,
  });
  assert.deepEqual(lossReadout(m), { value: '−1.1 dB', text: '✓ under 1.5 dB', color: PK2 });
  assert.deepEqual(widthReadout(s, m), {
    value: '137 / 128%', text: 'governor −9% at 3.1–6.3k', color: PK2,
  });
  assert.deepEqual(overallReadout(m), { value: '+0.57', text: 'MONO SAFE ✓', color: PK2 });
  assert.deepEqual(safeStatus(s, m), { text: 'HOLDING 2 BANDS', color: PK2 });
});

test('worst band: status by correlation, first of equals, ASSIST tick', () => {
  const cases = [
    // [worst correlation, held, text, colour]
    [-0.5, false, '24 UNDER THE FLOOR · ease width', PK1],
    [-0.021, true, '24 UNDER THE FLOOR · ease width', PK1],
    [-0.02, false, '24 AT THE FLOOR · ease width', PK1],
    [0.05, true, '24 AT THE FLOOR · held', PK1],
    [0.051, false, '24 · WIDE', PK2],
    [0.2, true, '24 · WIDE · held', PK2],
    [0.4, false, '24 · MONO-SAFE', PK5],
  ];
  for (const [c, held, text, color] of cases) {
    const bc = flat(0.9);
    bc[0] = c;
    bc[5] = c; // a later equal band must not win
    const s = pushed(bc, { bandHeld: [held, ...Array(9).fill(false)] });
    const r = worstReadout(s, model(s));
    assert.equal(r.text, text, `c=${c}`);
    assert.equal(r.color, color, `c=${c}`);
    assert.equal(r.band, 0);
    assert.equal(r.value, signed(c));
  }
  const fresh = pushed(flat(0.3), { assist: 'set', assistStale: false });
  assert.equal(worstReadout(fresh, model(fresh)).text, '24 · WIDE · hold ✓');
  const stale = { ...fresh, assistStale: true };
  assert.equal(worstReadout(stale, model(stale)).text, '24 · WIDE');
  const low = pushed(flat(0.03), { assist: 'set' });
  assert.equal(worstReadout(low, model(low)).text.endsWith('hold ✓'), false);
});

test('signed correlations use a true minus sign', () => {
  assert.equal(signed(-0.12), '−0.12');
  assert.equal(signed(0.04), '+0.04');
  assert.equal(signed(0), '+0.00');
  assert.deepEqual([-0.004, -0.005].map(signed), ['+0.00', '−0.01']);
});

test('mono loss: shown negative, 1.5 dB is the limit', () => {
  const at = (monoLoss) => lossReadout({ monoLoss });
  assert.deepEqual(at(-2), { value: '−2.0 dB', text: '↓ ease width', color: PK1 });
  assert.equal(at(-1.5).text, '↓ ease width');
  assert.equal(at(-1.49).text, '✓ under 1.5 dB');
  // Never a negative zero, however the loss rounds.
  assert.deepEqual([0, -0.04, 0.04].map((l) => at(l).value), ['0.0 dB', '0.0 dB', '0.0 dB']);
  assert.equal(at(-0.05).value, '−0.1 dB');
});

test('asked / given: governor range and status', () => {
  assert.equal(bandRange('3.1k', '6.3k'), '3.1–6.3k');
  assert.equal(bandRange('98', '392'), '98–392');
  assert.equal(bandRange('784', '1.6k'), '784–1.6k');
  assert.equal(bandRange('49', '49'), '49');

  const held = [false, false, true, true, false, true, false, false, false, false];
  const given = [137, 137, 130, 136.6, 137, 120.5, 137, 137, 137, 137];
  const s = pushed(flat(0.5), { bandHeld: held, bandGiven: given, width: 137, trimHigh: 0 });
  assert.deepEqual(widthReadout(s, model(s)), {
    value: '137 / 121%', text: 'governor −17% at 98–784', color: PK2,
  });
  // A hold smaller than 1 % still reads as 1 %.
  const tiny = pushed(flat(0.5), {
    bandHeld: [false, false, false, true, ...Array(6).fill(false)],
    bandGiven: [137, 137, 137, 136.8, 137, 137, 137, 137, 137, 137],
    trimHigh: 0,
  });
  assert.equal(widthReadout(tiny, model(tiny)).text, 'governor −1% at 196');
  const none = pushed(flat(0.5), { bandHeld: Array(10).fill(false) });
  assert.deepEqual(widthReadout(none, model(none)), {
    value: '137 / 137%', text: 'governor armed', color: MUTE,
  });
  const off = { ...initialState(), safe: false };
  assert.deepEqual(widthReadout(off, model(off)), { value: '137 / 137%', text: 'NO CEILING', color: PK1 });
});

test('overall: three statuses around the floor', () => {
  const cases = [
    [0.06, 'MONO SAFE ✓', PK2],
    [0.05, 'AT THE FLOOR · ease width', PK1],
    [-0.02, 'AT THE FLOOR · ease width', PK1],
    [-0.03, 'MONO RISK', PK1],
  ];
  for (const [c, text, color] of cases) {
    const r = overallReadout({ overall: c });
    assert.equal(r.text, text, `c=${c}`);
    assert.equal(r.color, color);
  }
});

test('SAFE and AUDITION status lines', () => {
  const one = pushed(flat(0.5), { bandHeld: [true, ...Array(9).fill(false)] });
  assert.equal(safeStatus(one, model(one)).text, 'HOLDING 1 BAND');
  const none = pushed(flat(0.5), { bandHeld: Array(10).fill(false) });
  assert.equal(safeStatus(none, model(none)).text, 'ARMED');
  const off = { ...initialState(), safe: false };
  assert.deepEqual(safeStatus(off, model(off)), { text: 'NO CEILING', color: PK1 });
  assert.equal(auditionStatus('MONO').text, 'HEARING THE FOLD-DOWN');
  assert.equal(auditionStatus('DIFF').text, 'HEARING WHAT MONO LOSES');
  assert.equal(auditionStatus('OFF').text, 'STEREO');
});

test('knob faces', () => {
  assert.equal(widthText(137), '137%');
  assert.equal(widthText(109.5), '110%');
  assert.deepEqual([0, 20, -5].map(trimText), ['0', '+20', '−5']);
  assert.deepEqual([120, 21, 20].map(monoBelowText), ['120', '21', 'OFF']);
  assert.deepEqual([0, 0.04, -0.04, 1.5, -3].map(outputText), ['0.0', '0.0', '0.0', '+1.5', '−3.0']);
  assert.equal(monoBelowCaption(119.5), 'MONO BELOW 120 Hz');
  assert.equal(monoBelowCaption(20), 'MONO BELOW OFF');
});
