// Band centres and their labels.
import { STD, NUM_BANDS } from './constants.js';
import { round, round1 } from './numbers.js';

// Ten octave centres: the fixed grid, or the key note's octaves from its lowest
// octave in (20.5, 41] Hz when TUNE is on.
export function fcs({ tuneOn, tuneKey, pitch }) {
  if (!tuneOn) return STD.slice();
  const k = (((tuneKey | 0) % 12) + 12) % 12;
  let f0 = pitch * Math.pow(2, k / 12);
  while (f0 > 41) f0 /= 2;
  while (f0 <= 20.5) f0 *= 2;
  return Array.from({ length: NUM_BANDS }, (_, i) => f0 * Math.pow(2, i));
}

export function fmtHz(f) {
  if (f >= 1000) return String(round1(f / 1000)) + 'k';
  return String(round(f));
}
