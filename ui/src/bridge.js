// window.KR: the page's only contact with the native side.
import { CALL, EVENT, NATIVE_EVENT } from './model/events.js';

// Calls the native side's onParam if it exists; the page never depends on it.
export function _bind(bind, value) {
  const kr = window.KR;
  const f = kr && kr.onParam;
  if (typeof f !== 'function') return;
  try {
    f.call(kr, bind, value);
  } catch (_) {
    /* the native side's failure is not the page's */
  }
}

// api: one function per name of CALL, plus setCorrelation and drawn.
export function installBridge(api) {
  const kr = window.KR || (window.KR = {});
  if (typeof kr.onParam !== 'function') kr.onParam = function () {};
  for (const name of Object.values(CALL)) kr[name] = api[name];
  kr.setCorrelation = api.setCorrelation;
  // The page's own count of what it has drawn, for tests and measurements.
  kr.drawn = api.drawn;
  return kr;
}

// Tells the native side that window.KR is in place, so that it wires KR.onParam
// and sends every value now instead of trusting its own clock. It goes straight
// through the framework's backend: KR.onParam is not connected yet. Returns
// whether there was a native side to tell (a plain browser has none).
export function announceReady() {
  const juce = window.__JUCE__;
  const backend = juce && juce.backend;
  if (!backend || typeof backend.emitEvent !== 'function') return false;
  try {
    backend.emitEvent(NATIVE_EVENT, { bind: EVENT.ready, value: 1 });
  } catch (_) {
    return false;
  }
  return true;
}
