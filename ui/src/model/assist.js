// The page's side of ASSIST: offline proposal, the glide to an answer and the
// button's animated look.
import { ASSIST_T, R0, REGION, MAXW, NUM_BANDS } from './constants.js';
import { clamp, round } from './numbers.js';
import { fcs } from './bands.js';
import { keep, trimOf } from './guard.js';

export const GLIDE_MS = 500;
export const FLASH_MS = 450;
export const LIVE_TIMEOUT_MS = 20000;
export const OFFLINE_TIMEOUT_MS = 3200;

// Without a native side: the widest WIDTH at which every band of the
// demonstration programme keeps the chosen margin.
export function offlineAssist(state) {
  const T = ASSIST_T[state.assistInt];
  const rT = (1 - T) / (1 + T);
  const fc = fcs(state);
  let w = MAXW;
  for (let i = 0; i < NUM_BANDS; i++) {
    const base = R0[i] * keep(i, state.monoBelow, fc);
    if (base < 1e-4) continue;
    w = Math.min(w, 100 * Math.sqrt(rT / base) - trimOf(state, REGION[i]));
  }
  return { width: clamp(round(w), 0, MAXW), output: 0 };
}

// Eased glide position (cubic ease-out) after `elapsed` ms; done at k = 1.
export function glideAt(from, to, elapsed) {
  const k = Math.min(1, Math.max(0, elapsed / GLIDE_MS));
  const e = 1 - Math.pow(1 - k, 3);
  return {
    width: from.width + (to.width - from.width) * e,
    output: from.output + (to.output - from.output) * e,
    done: k >= 1,
  };
}

// Opacities and glow of the ASSIST elements at animation time t (s) and wall time now (ms).
export function assistVisuals(state, now) {
  const pulse = 0.5 + 0.5 * Math.sin(7 * state.t);
  const flash = state.asFlashAt ? Math.max(0, 1 - (now - state.asFlashAt) / FLASH_MS) : 0;
  if (state.assist === 'listening') {
    return { rings: 0.4, overlay: 0.12 + 0.28 * pulse, dot: 0.3 + 0.7 * pulse, glow: pulse };
  }
  const fresh = state.assist === 'set' && !state.assistStale;
  return { rings: fresh ? 1 : 0, overlay: 0.8 * flash, dot: 1, glow: flash };
}

export function glowShadow(g) {
  return (
    '0 0 0 1px rgba(212,83,126,0.45), 0 4px 16px rgba(212,83,126,' +
    (0.3 + 0.3 * g).toFixed(2) +
    ')'
  );
}

export function assistLabel(assist) {
  return assist === 'listening' ? 'LISTENING…' : assist === 'set' ? 'ASSIST ✓' : 'ASSIST';
}

export function marginRow(name) {
  return { name, worst: 'worst +' + ASSIST_T[name].toFixed(2) };
}
