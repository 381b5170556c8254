// The goniometer cloud: a picture of the model drawn from a small seeded
// generator, so one seed always gives the same points.
import { PK1, PK2 } from './constants.js';
import { clamp } from './numbers.js';

export const GONIO = { cx: 140, cy: 152, limit: 102 };
const ATTEMPTS = 190;

export function makeRandom(seed) {
  let s = seed * 9301 + 49297;
  return () => {
    s = (s * 9301 + 49297) % 233280;
    return s / 233280;
  };
}

// Cloud seed and animation time for timer tick n (33 ms apart).
export function clockAt(n) {
  return { t: n * 0.033, cloudSeed: Math.floor(n / 3) + 1 };
}

const sideSpread = (R) => Math.sqrt(Math.max(0, R));

// Whether a cloud drawn for drawnR must be drawn again for R, its seed and
// AUDITION unchanged. A point that the clamp does not hold sits
// 100 × 0.42 × g2 × spread px off the M axis, less than 100 px in both
// drawings, so it moves by less than 100 × |spread change| / larger spread:
// while this is false no point moves by as much as half a pixel.
export function cloudMoves(drawnR, R) {
  const a = sideSpread(drawnR);
  const b = sideSpread(R);
  return a !== b && (100 * Math.abs(b - a)) / Math.max(a, b) >= 0.5;
}

export function cloudPoints(seed, R, audition) {
  const rnd = makeRandom(seed);
  const sw = audition === 'MONO' ? 0 : sideSpread(R);
  const mw = audition === 'DIFF' ? 0 : 1;
  const pts = [];
  for (let a = 0; a < ATTEMPTS; a++) {
    const g = Math.sqrt(-2 * Math.log(rnd() + 1e-6)) * Math.cos(2 * Math.PI * rnd());
    const g2 = Math.sqrt(-2 * Math.log(rnd() + 1e-6)) * Math.cos(2 * Math.PI * rnd());
    const rad = 1.5 + 1.3 * rnd();
    const op = 0.35 + 0.5 * rnd();
    const m = clamp(0.42 * g * mw, -1, 1);
    const sd = clamp(0.42 * g2 * sw, -1, 1);
    const x = GONIO.cx + 100 * sd;
    const y = GONIO.cy - 100 * m;
    if (Math.hypot(x - GONIO.cx, y - GONIO.cy) > GONIO.limit) continue;
    pts.push({ x, y, r: rad, opacity: op, color: Math.abs(sd) > Math.abs(m) ? PK1 : PK2 });
  }
  return pts;
}
