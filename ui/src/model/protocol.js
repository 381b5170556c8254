// What each native call does to the page state. Every function tolerates
// missing or malformed input; none of them sends anything back.
import { MAXW, TRIM, NOTES, AUDITIONS, INTENSITIES, PITCHES, NUM_BANDS } from './constants.js';
import { BIND } from './events.js';
import { KNOBS } from './knob.js';
import { clamp, round, isFiniteNumber } from './numbers.js';

function pickName(v, names) {
  if (typeof v === 'number') return names[v];
  if (v == null) return undefined;
  const t = String(v).toUpperCase();
  return names.includes(t) ? t : undefined;
}

// Applies KR.setParam(bind, value); returns true when the state changed.
export function applySetParam(state, bind, v) {
  const before = JSON.stringify(state);
  const n = +v;
  switch (bind) {
    case BIND.width:
      // A value that is no number would poison every display; it is dropped.
      if (Number.isFinite(n)) state.width = clamp(n, 0, MAXW);
      break;
    case BIND.trimLow:
    case BIND.trimMid:
    case BIND.trimHigh: {
      const key = bind === BIND.trimLow ? 'trimLow' : bind === BIND.trimMid ? 'trimMid' : 'trimHigh';
      state[key] = Number.isFinite(n) ? clamp(round(n), -TRIM, TRIM) : 0;
      break;
    }
    case BIND.monoBelow:
      if (Number.isFinite(n)) state.monoBelow = clamp(round(n), KNOBS.monoBelow.min, KNOBS.monoBelow.max);
      break;
    case BIND.safe:
      state.safe = v === true || v === 'ON' || v === 1;
      break;
    case BIND.audition: {
      const a = pickName(v, AUDITIONS);
      if (a) state.audition = a;
      break;
    }
    case BIND.output:
      if (Number.isFinite(n)) state.output = clamp(n, KNOBS.output.min, KNOBS.output.max);
      break;
    case BIND.outMatch:
      state.outMatch = !!v;
      break;
    case BIND.assistInt: {
      const a = pickName(v, INTENSITIES);
      if (a) state.assistInt = a;
      break;
    }
    case BIND.tuneOn:
      state.tuneOn = !!v;
      break;
    case BIND.tuneKey:
      if (typeof v === 'number') {
        if (Number.isFinite(v) && v >= 0) state.tuneKey = Math.trunc(v) % NOTES.length;
      } else if (typeof v === 'string') {
        const k = NOTES.indexOf(v.toUpperCase());
        if (k >= 0) state.tuneKey = k;
      }
      break;
    case BIND.pitch:
      state.pitch = PITCHES.includes(n) ? n : PITCHES[0];
      break;
    default:
      // "skin" and unknown binds: the page is always dark and knows no others.
      // The tooltip switch is the tooltips' own (controller/tooltips.js).
      break;
  }
  return JSON.stringify(state) !== before;
}

// A finite number from a pushed field, or undefined for absent, null or junk.
function num(x) {
  if (x == null) return undefined;
  const n = +x;
  return Number.isFinite(n) ? n : undefined;
}

// One entry per band, whole, or null.
function perBand(a, f) {
  if (!Array.isArray(a) || a.length < NUM_BANDS) return null;
  const out = a.slice(0, NUM_BANDS).map(f);
  return out.some((x) => x === undefined) ? null : out;
}

const meterFields = (state) => JSON.stringify([state.corr, state.monoLoss, state.bandCorr, state.bandHeld, state.bandGiven]);

// Applies the fields of KR.setMeters(o); returns true when they changed what the
// page shows. Marking the page live is the caller's.
export function applyMeters(state, o) {
  if (o == null || typeof o !== 'object') return false;
  const before = meterFields(state);
  const c = num(o.correlation);
  if (c !== undefined) state.corr = clamp(c, -1, 1);
  const l = num(o.monoLoss);
  if (l !== undefined) state.monoLoss = -Math.abs(l);
  if (o.bandCorr != null) {
    const a = perBand(o.bandCorr, (x) => {
      const n = num(x);
      return n === undefined ? undefined : clamp(n, -1, 1);
    });
    if (a) state.bandCorr = a;
  }
  if (o.bandHeld != null) {
    const a = perBand(o.bandHeld, (x) => !!x);
    if (a) state.bandHeld = a;
  }
  if (o.bandGiven != null) {
    const a = perBand(o.bandGiven, (x) => {
      const n = num(x);
      return n === undefined ? undefined : clamp(n, 0, MAXW);
    });
    if (a) state.bandGiven = a;
  }
  return meterFields(state) !== before;
}

export function applyCorrelation(state, c) {
  const n = num(c);
  if (n !== undefined) state.corr = clamp(n, -1, 1);
}

// KR.setAssist: only "idle" and "listening" are states the native side sets.
export function applySetAssist(state, s) {
  if (s !== 'idle' && s !== 'listening') return false;
  state.assist = s;
  return true;
}

// The target of KR.assistResult(o), or null when the page is not listening.
export function assistTarget(state, o) {
  if (state.assist !== 'listening') return null;
  const src = o != null && typeof o === 'object' ? o : {};
  const w = isFiniteNumber(+src.width) && src.width != null ? +src.width : state.width;
  const out = isFiniteNumber(+src.output) && src.output != null ? +src.output : 0;
  return { width: clamp(w, 0, MAXW), output: clamp(out, KNOBS.output.min, KNOBS.output.max) };
}
