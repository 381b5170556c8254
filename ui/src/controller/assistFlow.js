// The page's side of an ASSIST run: start, cancel, release, the time-out, and the
// answer arriving. The one writer of the run's fields (assist, assistStale,
// asFlashAt, glide); owns the run's time-out and the glide's frame.
//
// The plug-in applies its own answer when its run ends; the page only shows the
// new values arriving, gliding the WIDTH and OUTPUT knobs to them (state.glide
// overrides what the knobs show) and sending nothing. Without a native side the
// page answers from its demonstration model and sends that answer as values.
import { offlineAssist, glideAt, LIVE_TIMEOUT_MS, OFFLINE_TIMEOUT_MS } from '../model/assist.js';
import { applySetAssist, assistTarget } from '../model/protocol.js';
import { BIND, EVENT } from '../model/events.js';
import { round1 } from '../model/numbers.js';

// isLive: whether a native side has spoken (its outcome will come); values: the
// writer of the parameter values; menus: the open menu.
export function createAssistFlow(state, send, render, { isLive, values, menus }) {
  let timer = null;
  let glideFrame = null;

  function stopTimer() {
    clearTimeout(timer);
    timer = null;
  }

  function stopGlide() {
    if (glideFrame != null) cancelAnimationFrame(glideFrame);
    glideFrame = null;
    state.glide = null;
  }

  function start() {
    state.assist = 'listening';
    state.assistStale = false;
    menus.close('margin');
    render();
    send(EVENT.assistRun, 1);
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
      arrive(offlineAssist(state), true);
    }
  }

  function cancel() {
    stopTimer();
    state.assist = 'idle';
    render();
    send(EVENT.assistCancel, 1);
  }

  function release() {
    state.assist = 'idle';
    state.assistStale = false;
    state.asFlashAt = 0;
    menus.close('margin');
    render();
  }

  // An answer: the knobs glide from what they show to it. demo: the page's own
  // answer, which it sends as values once shown; the plug-in's is applied already.
  function arrive(target, demo) {
    stopTimer();
    const from = { width: state.glide ? state.glide.width : state.width, output: state.glide ? state.glide.output : state.output };
    stopGlide();
    state.assist = 'set';
    state.assistStale = false;
    state.glide = from;
    values.take({ width: target.width, output: target.output, outMatch: true });
    const begun = performance.now();
    const step = () => {
      const g = glideAt(from, target, performance.now() - begun);
      if (!g.done) {
        state.glide = { width: g.width, output: g.output };
        render();
        glideFrame = requestAnimationFrame(step);
        return;
      }
      glideFrame = null;
      state.glide = null;
      state.asFlashAt = Date.now();
      render();
      if (demo) {
        send(BIND.width, Math.round(target.width));
        send(BIND.output, round1(target.output));
        send(BIND.outMatch, true);
      }
    };
    glideFrame = requestAnimationFrame(step);
  }

  return {
    // The ASSIST button: start when idle, cancel while listening, release when set.
    press() {
      if (state.assist === 'listening') cancel();
      else if (state.assist === 'set') release();
      else start();
    },
    // KR.assistResult: taken only while the page shows a run listening.
    answer(o) {
      const target = assistTarget(state, o);
      if (target) arrive(target, false);
    },
    // KR.setAssist: a run the native side started, or one it ended without an answer.
    nativeState(s) {
      if (!applySetAssist(state, s)) return;
      if (s === 'idle') stopTimer();
      render();
    },
    // A WIDTH or OUTPUT the user set by hand: a shown answer is no longer fresh,
    // and a glide gives way to the hand.
    onHandEdit(field) {
      if (field !== 'width' && field !== 'output') return;
      if (state.glide) stopGlide();
      if (state.assist === 'set') state.assistStale = true;
    },
    destroy() {
      stopTimer();
      if (glideFrame != null) cancelAnimationFrame(glideFrame);
    },
  };
}
