// What the native side's calls (window.KR) do to the page: each goes to the part
// that owns what it changes. Owns whether the page is live (a native side has
// sent meters) and when meters last changed anything.
import { applyMeters, applyCorrelation } from '../model/protocol.js';
import { applySession } from '../model/session.js';
import { CALL, EVENT } from '../model/events.js';
import { drawn } from '../view/dom.js';

// Meters calls closer together than this carry the page clock's redraws.
const METERS_GAP_MS = 100;

// parts: values (push), assist (nativeState, answer), switchTooltips (on);
// clockRunning: whether the page clock runs, reported with the draw counts.
export function createNativeApi(state, render, parts, clockRunning) {
  // Set for good by the first meters or correlation push from the native side.
  let live = false;
  // performance.now() of the last meters call that changed anything.
  let metersAt = -Infinity;

  const api = {
    [CALL.setParam](bind, value) {
      if (bind === EVENT.helpTooltips) parts.switchTooltips(!!value);
      else parts.values.push(bind, value);
    },
    [CALL.setMeters](o) {
      live = true;
      // Meters that change nothing draw nothing, and do not count as moving.
      if (!applyMeters(state, o)) return;
      metersAt = performance.now();
      render(true);
    },
    setCorrelation(c) {
      live = true;
      applyCorrelation(state, c);
      render();
    },
    [CALL.setAssist](s) {
      parts.assist.nativeState(s);
    },
    [CALL.assistResult](o) {
      parts.assist.answer(o);
    },
    [CALL.setSession](o) {
      if (applySession(state, o)) render();
    },
    drawn() {
      return { writes: drawn.writes, frames: drawn.frames, clock: clockRunning() };
    },
  };

  return {
    api,
    isLive: () => live,
    // Meters are arriving and changing things, as they do while music plays.
    metersMoving: () => live && performance.now() - metersAt < METERS_GAP_MS,
  };
}
