// Fixed values of the page: ranges, band grid, demonstration programme and palette.
// The parameters' ranges, resets and choices here and in knob.js, the regions, the
// MONO BELOW off threshold and the ASSIST margins are held to the plug-in's own
// by a test (tests/ui/parameter-table-check.mjs).

export const MAXW = 220;
export const TRIM = 50;
// The bands of the display and the plug-in's layout.
export const NUM_BANDS = 10;
export const STD = [31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000];
export const NOTES = ['A', 'A#', 'B', 'C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#'];
// The region (LOW, MID, HIGH) whose trim each band takes.
export const REGION = [0, 0, 0, 1, 1, 1, 1, 2, 2, 2];
// MONO BELOW at or below this is off: its lowest setting.
export const MONO_OFF_HZ = 20.5;

// Demonstration programme: side-to-mid energy ratio per octave at 100 % width,
// and each octave's share of the total (-0.6 dB per octave).
export const R0 = [0.03, 0.05, 0.04, 0.09, 0.17, 0.24, 0.35, 0.425, 0.367, 0.2];
export const EW = Array.from({ length: NUM_BANDS }, (_, i) => Math.pow(10, -0.06 * i));

// Correlation at which the page's copy of the governor starts holding a band.
export const KNEE = 0.12;

// The correlation ASSIST leaves the critical band at, per margin.
export const ASSIST_T = { MILD: 0.3, MODERATE: 0.15, AGGRESSIVE: 0 };
export const INTENSITIES = ['MILD', 'MODERATE', 'AGGRESSIVE'];
export const AUDITIONS = ['OFF', 'MONO', 'DIFF'];
// PITCH's choices in Hz, in the plug-in's order.
export const PITCHES = [440, 432];

export const PK1 = '#F4C0D1';
export const PK2 = '#ED93B1';
export const PK5 = '#D4537E';
export const MUTE = '#8a8a8a';

export const MINUS = '\u2212';
export const EN_DASH = '\u2013';
