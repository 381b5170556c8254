// Knob behaviour: ranges, the drag law, detents, resets, and the segment rings.
import { MAXW, TRIM } from './constants.js';
import { clamp, round } from './numbers.js';

// 170 px of vertical travel sweeps any knob's whole range.
export const DRAG_PX = 170;

// A drag with Shift or Ctrl held moves this much slower, and passes the detent.
export const FINE_DRAG = 0.1;

// notch: a wheel notch's or an arrow key's step; Shift or Ctrl takes the parameter's
// own step instead. page: Page Up / Page Down.
export const KNOBS = {
  width: { min: 0, max: MAXW, step: 1, reset: 100, detent: 0, notch: 2, page: 20 },
  trimLow: { min: -TRIM, max: TRIM, step: 1, reset: 0, detent: 2, notch: 1, page: 10 },
  trimMid: { min: -TRIM, max: TRIM, step: 1, reset: 0, detent: 2, notch: 1, page: 10 },
  trimHigh: { min: -TRIM, max: TRIM, step: 1, reset: 0, detent: 2, notch: 1, page: 10 },
  monoBelow: { min: 20, max: 400, step: 1, reset: 120, detent: 0, notch: 5, page: 50 },
  output: { min: -12, max: 12, step: 0.1, reset: 0, detent: 0.6, notch: 0.5, page: 3 },
};

export function quantise(key, v, fine = false) {
  const k = KNOBS[key];
  let q = k.step === 1 ? round(v) : round(v * 10) / 10;
  if (k.detent && !fine && Math.abs(q) < k.detent) q = 0;
  return q;
}

// Value after dragging from (ys, vs) to pointer y: up raises the value.
export function dragValue(key, vs, ys, y) {
  return quantise(key, dragBy(key, vs, ys, y, false));
}

// The unquantised value after the pointer moved from y0 to y; fine: a tenth of the speed.
export function dragBy(key, raw, y0, y, fine) {
  const k = KNOBS[key];
  return clamp(raw + ((y0 - y) / DRAG_PX) * (k.max - k.min) * (fine ? FINE_DRAG : 1), k.min, k.max);
}

// A wheel turns a knob by whole notches: a mouse's notch is one step however many
// pixels the browser makes of it, a trackpad's small deltas add up to steps.
export const WHEEL_NOTCH_PX = 100;
const LINES_PER_NOTCH = 3;

// {steps, rest}: the steps a wheel event makes (up is positive) and the pixels left
// over for the next. event: {deltaY, deltaX, deltaMode}; rest: pixels carried.
export function wheelSteps(event, rest) {
  // Shift turns a vertical wheel sideways in some browsers.
  const d = -(event.deltaY !== 0 ? event.deltaY : event.deltaX);
  if (event.deltaMode === 1) return { steps: Math.sign(d) * Math.max(1, Math.round(Math.abs(d) / LINES_PER_NOTCH)), rest: 0 };
  if (event.deltaMode === 2 || Math.abs(d) >= WHEEL_NOTCH_PX / 2) {
    return { steps: Math.sign(d) * Math.max(1, Math.round(Math.abs(d) / WHEEL_NOTCH_PX)), rest: 0 };
  }
  const total = rest + d;
  const steps = Math.trunc(total / WHEEL_NOTCH_PX);
  return { steps, rest: total - steps * WHEEL_NOTCH_PX };
}

// The value a knob key sets from v, or null for a key that is not the knob's.
// The arrows move a notch (with Shift or Ctrl the parameter's step), Page Up / Down
// a large step, Home / End to the ends, Delete / Backspace to the default.
export function keyValue(key, v, e) {
  const k = KNOBS[key];
  const small = e.shiftKey || e.ctrlKey ? k.step : k.notch;
  switch (e.key) {
    case 'ArrowUp':
    case 'ArrowRight':
      return v + small;
    case 'ArrowDown':
    case 'ArrowLeft':
      return v - small;
    case 'PageUp':
      return v + k.page;
    case 'PageDown':
      return v - k.page;
    case 'Home':
      return k.min;
    case 'End':
      return k.max;
    case 'Delete':
    case 'Backspace':
      return k.reset;
    default:
      return null;
  }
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
