// Knob behaviour: ranges, the drag law, detents, resets, and the segment rings.
import { MAXW, TRIM } from './constants.js';
import { clamp, round } from './numbers.js';

// 170 px of vertical travel sweeps any knob's whole range.
export const DRAG_PX = 170;

export const KNOBS = {
  width: { min: 0, max: MAXW, step: 1, reset: 100, detent: 0 },
  trimLow: { min: -TRIM, max: TRIM, step: 1, reset: 0, detent: 2 },
  trimMid: { min: -TRIM, max: TRIM, step: 1, reset: 0, detent: 2 },
  trimHigh: { min: -TRIM, max: TRIM, step: 1, reset: 0, detent: 2 },
  monoBelow: { min: 20, max: 400, step: 1, reset: 120, detent: 0 },
  output: { min: -12, max: 12, step: 0.1, reset: 0, detent: 0.6 },
};

export function quantise(key, v) {
  const k = KNOBS[key];
  let q = k.step === 1 ? round(v) : round(v * 10) / 10;
  if (k.detent && Math.abs(q) < k.detent) q = 0;
  return q;
}

// Value after dragging from (ys, vs) to pointer y: up raises the value.
export function dragValue(key, vs, ys, y) {
  const k = KNOBS[key];
  const v = clamp(vs + ((ys - y) / DRAG_PX) * (k.max - k.min), k.min, k.max);
  return quantise(key, v);
}

// Fraction of the sweep MONO BELOW's logarithmic ring shows.
export function monoBelowFraction(hz) {
  const { min, max } = KNOBS.monoBelow;
  return Math.log(hz / min) / Math.log(max / min);
}

export const SEGMENTS = 33;
const EPS = (270 / 32) * 0.62;

export function segAngle(k) {
  return -135 + (270 * k) / 32;
}

function mix(t) {
  const a = [0xf4, 0xc0, 0xd1];
  const b = [0x99, 0x35, 0x56];
  const c = a.map((x, i) => Math.round(x + (b[i] - x) * t));
  return 'rgb(' + c.join(',') + ')';
}

export const UNLIT = '#4F4F4F';

// Colours of the 33 segments of a unipolar ring at fraction f.
export function segRing(f) {
  const fr = clamp(f, 0, 1);
  const out = [];
  for (let k = 0; k < SEGMENTS; k++) {
    const a = segAngle(k);
    out.push(a <= -135 + 270 * fr + EPS ? mix((a + 135) / 270) : UNLIT);
  }
  return out;
}

// Colours of a bipolar ring (trims, OUTPUT) for value v of range ±max.
export function segRingBi(v, max) {
  const b = (v / max) * 135;
  const out = [];
  for (let k = 0; k < SEGMENTS; k++) {
    const a = segAngle(k);
    if (Math.abs(a) < EPS) {
      out.push(Math.abs(v) < 0.05 ? '#ED93B1' : '#727272');
      continue;
    }
    const lit = v >= 0 ? a >= -EPS && a <= b + EPS : a >= b - EPS && a <= EPS;
    out.push(lit ? mix(Math.min(1, Math.abs(a) / 135)) : UNLIT);
  }
  return out;
}
