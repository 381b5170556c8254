// The page clock, every 33 ms: the goniometer's seed and the animation time,
// the read-outs meters held back, and the redraws nothing else makes. Owns the
// tick count and its timer. A live page with nothing moving stops the clock
// until something changes, so that a still editor costs the web view nothing.
import { clockAt } from '../model/cloud.js';
import { FLASH_MS } from '../model/assist.js';

export const TICK_MS = 33;

// native: isLive() and metersMoving() of the native side.
export function createClock(state, drawing, native) {
  let tick = 0;
  let timer = null;

  // Nothing the clock draws can change: the page is live, no meters are moving,
  // no read-out waits, and no ASSIST animation (the listening pulse, the flash
  // of an answer) runs.
  function still() {
    return (
      native.isLive() &&
      !native.metersMoving() &&
      !drawing.readoutsPending() &&
      state.assist !== 'listening' &&
      !(state.asFlashAt && Date.now() - state.asFlashAt < FLASH_MS)
    );
  }

  function onTick() {
    tick += 1;
    const seed = state.cloudSeed;
    const clock = clockAt(tick);
    state.t = clock.t;
    const moving = native.metersMoving();
    // Live, the cloud pictures the signal: it takes a new seed only while the
    // meters move, and holds still on silence or a stopped transport (the
    // editor sends no meters that have not changed).
    if (!native.isLive() || moving) state.cloudSeed = clock.cloudSeed;
    // While meters keep coming, the next call that finds the read-outs due draws
    // them in its own frame; the clock shows the last value once they stop, so
    // that it never adds a frame of its own.
    if (!moving) drawing.flushReadouts();
    // While meters keep arriving (about every 50 ms) they draw the ASSIST
    // animation with everything else, but never the cloud: the clock draws each
    // new cloud here, with the width the meters last gave. The web view
    // repaints the bounding box of all that changed in one frame, and the
    // cloud's box and the band display's are far apart, so painting them in
    // separate frames costs far less than together.
    if (moving) {
      if (state.cloudSeed !== seed) drawing.renderCloud();
      return;
    }
    drawing.renderClock();
    if (still()) stop();
  }

  function stop() {
    clearInterval(timer);
    timer = null;
  }

  return {
    start() {
      if (timer == null) timer = setInterval(onTick, TICK_MS);
    },
    stop,
    running: () => timer != null,
  };
}
