import test from 'node:test';
import assert from 'node:assert/strict';
import {
  dragValue, quantise, KNOBS, segRing, segRingBi, monoBelowFraction, UNLIT, SEGMENTS,
  dragBy, wheelSteps, keyValue,
} from '../../../ui/src/model/knob.js';

test('drag law: 170 px sweeps the range, up raises, clamped at both ends', () => {
  const cases = [
    // [knob, start value, pixels moved up, result]
    ['width', 0, 85, 110],
    ['width', 0, 170, 220],
    ['width', 0, 400, 220],
    ['width', 100, -1000, 0],
    ['monoBelow', 20, 85, 210], // linear in Hz although its ring is logarithmic
    ['trimLow', 0, 1, 0], // 0.59 rounds to 1, inside the detent
    ['trimLow', 0, 3.4, 2], // exactly 2 is outside the detent
    ['trimMid', 0, -2.38, 0], // -1.4 -> -1 -> detent
    ['trimHigh', 0, -5.1, -3],
    ['output', 0, 3.825, 0], // 0.54 -> 0.5, inside the detent
    ['output', 0, -4.604, -0.6], // -0.65 rounds up to -0.6
    ['output', 0, 4.25, 0.6],
    ['output', 12, 1000, 12],
  ];
  for (const [key, vs, up, want] of cases) {
    assert.equal(dragValue(key, vs, 300, 300 - up), want, `${key} from ${vs} by ${up}px`);
  }
});

test('rounding takes halves towards positive infinity', () => {
  assert.equal(quantise('width', 109.5), 110);
  assert.equal(quantise('width', 0.49), 0);
  assert.equal(quantise('trimLow', -2.5), -2);
  assert.equal(quantise('trimLow', -2.51), -3);
  assert.equal(quantise('output', -0.65), -0.6);
  assert.equal(quantise('output', 0.55), 0.6);
  assert.ok(Object.is(quantise('trimLow', -1.4), 0), 'no negative zero on the face');
});

test('reset values', () => {
  const r = Object.fromEntries(Object.entries(KNOBS).map(([k, v]) => [k, v.reset]));
  assert.deepEqual(r, { width: 100, trimLow: 0, trimMid: 0, trimHigh: 0, monoBelow: 120, output: 0 });
});

const litCount = (ring) => ring.filter((c) => c !== UNLIT).length;

test('unipolar ring: lit from the start up to the fraction, colour graded', () => {
  assert.equal(segRing(0).length, SEGMENTS);
  assert.equal(litCount(segRing(0)), 1); // the first segment sits within eps of -135°
  assert.equal(litCount(segRing(1)), 33);
  assert.equal(litCount(segRing(2)), 33);
  assert.equal(litCount(segRing(-1)), 1);
  assert.equal(litCount(segRing(0.5)), 17);
  assert.equal(segRing(1)[0], 'rgb(244,192,209)');
  assert.equal(segRing(1)[32], 'rgb(153,53,86)');
  // MONO BELOW at 120 Hz: ln 6 / ln 20 ≈ 0.598 of the sweep.
  const f = monoBelowFraction(120);
  assert.ok(Math.abs(f - Math.log(6) / Math.log(20)) < 1e-12);
  const ring = segRing(f);
  assert.equal(litCount(ring), 20);
  assert.equal(ring[19] !== UNLIT && ring[20] === UNLIT, true);
});

test('bipolar ring: lit from the centre towards the value, centre marks zero', () => {
  const zero = segRingBi(0, 50);
  assert.equal(zero[16], '#ED93B1');
  assert.equal(litCount(zero), 1);
  const up = segRingBi(25, 50);
  assert.equal(up[16], '#727272');
  assert.deepEqual(
    up.map((c, k) => (c !== UNLIT && k !== 16 ? k : null)).filter((k) => k !== null),
    [17, 18, 19, 20, 21, 22, 23, 24],
  );
  const down = segRingBi(-12, 12);
  assert.equal(litCount(down), 17);
  assert.equal(down[0], 'rgb(153,53,86)');
  assert.equal(down[32], UNLIT);
  assert.equal(segRingBi(0.04, 12)[16], '#ED93B1');
});

test('a fine drag moves a tenth as fast and passes the detent', () => {
  assert.equal(quantise('width', dragBy('width', 0, 300, 215, true), true), 11);
  assert.equal(quantise('output', dragBy('output', 0, 300, 283, true), true), 0.2);
  assert.equal(quantise('output', dragBy('output', 0, 300, 283, true)), 0); // without fine, the detent holds
  assert.equal(dragBy('width', 219, 300, 0, true), 220);
});

test('wheel: a notch is one step however many pixels, small deltas add up, sideways counts under Shift', () => {
  const cases = [
    // [event, pixels carried, steps, pixels left]
    [{ deltaY: -100, deltaX: 0, deltaMode: 0 }, 0, 1, 0],
    [{ deltaY: 120, deltaX: 0, deltaMode: 0 }, 0, -1, 0],
    [{ deltaY: -240, deltaX: 0, deltaMode: 0 }, 0, 2, 0],
    [{ deltaY: -3, deltaX: 0, deltaMode: 1 }, 0, 1, 0],
    [{ deltaY: 0, deltaX: -100, deltaMode: 0 }, 0, 1, 0],
    [{ deltaY: -30, deltaX: 0, deltaMode: 0 }, 60, 0, 90],
    [{ deltaY: -30, deltaX: 0, deltaMode: 0 }, 90, 1, 20],
    [{ deltaY: 30, deltaX: 0, deltaMode: 0 }, -90, -1, -20],
  ];
  for (const [e, rest, steps, left] of cases) {
    const got = wheelSteps(e, rest);
    assert.equal(got.steps, steps, JSON.stringify(e) + ' ' + rest);
    assert.ok(Math.abs(got.rest - left) < 1e-9, JSON.stringify(e) + ' ' + rest);
  }
});

test('knob keys: a notch, fine with Shift or Ctrl, a page, the ends and the default; other keys are not the knob\'s', () => {
  const key = (k, mods = {}) => ({ key: k, shiftKey: false, ctrlKey: false, ...mods });
  const cases = [
    ['width', 100, key('ArrowUp'), 102],
    ['width', 100, key('ArrowLeft'), 98],
    ['width', 100, key('ArrowUp', { shiftKey: true }), 101],
    ['output', 0, key('ArrowDown', { ctrlKey: true }), -0.1],
    ['output', 0, key('PageUp'), 3],
    ['monoBelow', 120, key('Home'), 20],
    ['trimLow', 4, key('End'), 50],
    ['width', 180, key('Delete'), 100],
    ['output', 4, key('Backspace'), 0],
    ['width', 100, key('a'), null],
  ];
  for (const [k, v, e, want] of cases) assert.equal(keyValue(k, v, e), want, `${k} ${e.key}`);
});
