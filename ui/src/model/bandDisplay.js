// Geometry and colours of the per-octave band display (pixels inside the display).
import { PK1, PK2, PK5, MONO_OFF_HZ } from './constants.js';
import { clamp } from './numbers.js';

export const FLOOR_Y = 102;
export const BAR_PITCH = 56;
export const BAR_W = 44;

export function bar(i, c, held) {
  const h = c >= 0 ? Math.max(3, 88 * c) : Math.max(3, -40 * c);
  // Edges on whole pixels, where the renderer snaps them anyway: a change of
  // the correlation too small to move a pixel leaves the bar, and the page's
  // paint, alone.
  const top = Math.round(c >= 0 ? FLOOR_Y - h : FLOOR_Y);
  const bottom = Math.round(c >= 0 ? FLOOR_Y : FLOOR_Y + h);
  const floor = c <= 0.05;
  return {
    left: 4 + BAR_PITCH * i,
    width: BAR_W,
    top,
    height: bottom - top,
    fill: floor ? PK1 : held ? PK5 : 'rgba(153,53,86,0.62)',
    edge: floor ? PK1 : held ? PK2 : PK5,
    labelTop: Math.min(top, FLOOR_Y) - 13,
    labelColor: floor ? PK1 : held ? PK2 : '#c5c5c5',
  };
}

// The MONO BELOW shade ends where MONO BELOW falls on the octave axis; off, there is none.
export function shadeWidth(monoBelow, centre0) {
  if (monoBelow <= MONO_OFF_HZ) return 0;
  return clamp(26 + Math.log2(monoBelow / centre0) * BAR_PITCH, 0, 556);
}
