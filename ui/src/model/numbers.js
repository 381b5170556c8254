// Number helpers shared by the model: one rounding rule everywhere on the page.

export function clamp(x, lo, hi) {
  return x < lo ? lo : x > hi ? hi : x;
}

// Nearest whole number, halves towards positive infinity (2.5 -> 3, -2.5 -> -2).
// Adding 0 turns a negative zero into a plain zero so it never prints as "-0".
export function round(x) {
  return Math.floor(x + 0.5) + 0;
}

export function round1(x) {
  return round(x * 10) / 10;
}

export function isFiniteNumber(x) {
  return typeof x === 'number' && Number.isFinite(x);
}

// A correlation as "+0.04" or "−0.12" (U+2212 minus).
export function signed(c) {
  const digits = Math.abs(c).toFixed(2);
  // What rounds to zero reads +0.00, never as a negative zero.
  return (c < 0 && Number(digits) !== 0 ? '\u2212' : '+') + digits;
}
