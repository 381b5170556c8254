// The page's side of an ASSIST run: start, cancel, release, the time-out, and
// the glide to an answer. Owns the run's time-out and the glide's frame.
import { offlineAssist, glideAt, LIVE_TIMEOUT_MS, OFFLINE_TIMEOUT_MS } from '../model/assist.js';
import { round1 } from '../model/numbers.js';

// isLive: whether a native side has spoken (its outcome will come); else the
// page answers from its demonstration model.
export function createAssistFlow(state, send, render, isLive) {
  let timer = null;
  let glideFrame = null;

  function stopTimer() {
    clearTimeout(timer);
    timer = null;
  }

  function start() {
    state.assist = 'listening';
    state.assistStale = false;
    state.asMenu = false;
    render();
    send('assist.run', 1);
    clearTimeout(timer);
    timer = setTimeout(timedOut, isLive() ? LIVE_TIMEOUT_MS : OFFLINE_TIMEOUT_MS);
  }

  function timedOut() {
    timer = null;
    if (state.assist !== 'listening') return;
    if (isLive()) {
      // The native run has ended by now; whatever it said is already shown.
      state.assist = 'idle';
      render();
    } else {
      apply(offlineAssist(state), false);
    }
  }

  function cancel() {
    stopTimer();
    state.assist = 'idle';
    render();
    send('assist.cancel', 1);
  }

  function release() {
    state.assist = 'idle';
    state.assistStale = false;
    state.asFlashAt = 0;
    state.asMenu = false;
    render();
  }

  // fromPlugin: the plug-in's answer, which it applies itself; else the page's own
  // offline proposal, which the page sends as values.
  function apply(target, fromPlugin) {
    stopTimer();
    if (glideFrame != null) cancelAnimationFrame(glideFrame);
    const from = { width: state.width, output: state.output };
    const begun = performance.now();
    const step = () => {
      const g = glideAt(from, target, performance.now() - begun);
      if (!g.done) {
        state.width = g.width;
        state.output = g.output;
        render();
        glideFrame = requestAnimationFrame(step);
        return;
      }
      glideFrame = null;
      state.width = target.width;
      state.output = target.output;
      state.outMatch = true;
      state.assist = 'set';
      state.assistStale = false;
      state.asFlashAt = Date.now();
      render();
      if (fromPlugin) {
        // The plug-in applies its own answer (WIDTH, OUTPUT and the match as one
        // clean set), as it does with the window closed.
        send('assist.apply', Math.round(target.width));
      } else {
        send('width', Math.round(target.width));
        send('output', round1(target.output));
        send('output.match', true);
      }
    };
    glideFrame = requestAnimationFrame(step);
  }

  // A run the native side ended without an answer.
  function endedIdle() {
    stopTimer();
  }

  // The ASSIST button: start when idle, cancel while listening, release when set.
  function press() {
    if (state.assist === 'listening') cancel();
    else if (state.assist === 'set') release();
    else start();
  }

  function destroy() {
    stopTimer();
    if (glideFrame != null) cancelAnimationFrame(glideFrame);
  }

  return { press, apply, endedIdle, destroy };
}
