// The page controller: owns the state, turns user input into state changes and
// sends, and redraws every display from the state.
import { BINDS, NOTES, INTENSITIES, PITCHES, MAXW, TRIM } from './model/constants.js';
import { initialState } from './model/state.js';
import { model } from './model/guard.js';
import {
  worstReadout, lossReadout, widthReadout, overallReadout, safeStatus, auditionStatus,
  widthText, trimText, monoBelowText, outputText, monoBelowCaption, assistFresh,
} from './model/readouts.js';
import { KNOBS, dragValue, segRing, segRingBi, monoBelowFraction } from './model/knob.js';
import { clockAt } from './model/cloud.js';
import {
  offlineAssist, glideAt, assistVisuals, glowShadow, assistLabel, marginRow,
  LIVE_TIMEOUT_MS, OFFLINE_TIMEOUT_MS,
} from './model/assist.js';
import { TIPS, tipPlacement } from './model/tips.js';
import { round1 } from './model/numbers.js';
import {
  applySetParam, applyMeters, applyCorrelation, applySetAssist, assistTarget,
} from './model/protocol.js';
import { $, el, setText, setStyle, toggleClass } from './view/dom.js';
import { buildKnob } from './view/knobView.js';
import { buildBands } from './view/bandsView.js';
import { buildCloud } from './view/gonioView.js';
import { buildWellShadow } from './view/wellShadow.js';

export const SITE_URL = 'https://www.kestrima.example/?from=orvane';
const TICK_MS = 33;
// Meters calls closer together than this carry the page clock's redraws.
const METERS_GAP_MS = 100;
// Top to bottom in the KEY list.
const KEY_ORDER = ['E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B', 'C', 'C#', 'D', 'D#'];

export function createApp(root, send) {
  const state = initialState();
  // Set for good by the first meters or correlation push from the native side.
  let _live = false;
  let tick = 0;
  let tickTimer = null;
  let assistTimer = null;
  let glideFrame = null;

  // ---- building -------------------------------------------------------
  const knobs = {
    width: buildKnob($('slot-width'), { bind: 'width', size: 88, fontSize: 15, caption: 'WIDTH', assistRing: true }),
    trimLow: buildKnob($('slot-trims'), { bind: 'trim.low', size: 48, fontSize: 10, caption: 'LOW', small: true }),
    trimMid: buildKnob($('slot-trims'), { bind: 'trim.mid', size: 48, fontSize: 10, caption: 'MID', small: true }),
    trimHigh: buildKnob($('slot-trims'), { bind: 'trim.high', size: 48, fontSize: 10, caption: 'HIGH', small: true }),
    monoBelow: buildKnob($('slot-mono'), { bind: 'mono.below', size: 64, fontSize: 12, caption: 'MONO BELOW' }),
    output: buildKnob($('slot-output'), { bind: 'output', size: 64, fontSize: 12, assistRing: true }),
  };
  const bands = buildBands($('bands'));
  const cloud = buildCloud($('cloud'));
  const wellShadow = buildWellShadow($('well-shadow'), root.querySelectorAll('.well'));

  const keyItems = KEY_ORDER.map((name) => {
    const b = el('button', 'menu-item', name);
    b.type = 'button';
    b.dataset.key = String(NOTES.indexOf(name));
    $('key-list').append(b);
    return b;
  });
  const pitchItems = PITCHES.map((p) => {
    const b = el('button', 'menu-item', p + ' Hz');
    b.type = 'button';
    b.dataset.pitch = String(p);
    $('pitch-list').append(b);
    return b;
  });
  const marginItems = INTENSITIES.map((name) => {
    const row = marginRow(name);
    const b = el('button', 'margin-item');
    b.type = 'button';
    b.dataset.name = name;
    b.append(el('span', null, row.name), el('span', 'worst', row.worst));
    $('margin-list').append(b);
    return b;
  });

  // ---- actions --------------------------------------------------------
  function markStale(key) {
    if ((key === 'width' || key === 'output') && state.assist === 'set' && !state.assistStale) {
      state.assistStale = true;
    }
  }

  function setKnob(key, v) {
    markStale(key);
    state[key] = v;
    render();
    send(BINDS[key], v);
  }

  function startAssist() {
    state.assist = 'listening';
    state.assistStale = false;
    state.asMenu = false;
    render();
    send('assist.run', 1);
    clearTimeout(assistTimer);
    assistTimer = setTimeout(assistTimedOut, _live ? LIVE_TIMEOUT_MS : OFFLINE_TIMEOUT_MS);
  }

  function assistTimedOut() {
    assistTimer = null;
    if (state.assist !== 'listening') return;
    if (_live) {
      // The native run has ended by now; whatever it said is already shown.
      state.assist = 'idle';
      render();
    } else {
      applyAssist(offlineAssist(state));
    }
  }

  function cancelAssist() {
    clearTimeout(assistTimer);
    assistTimer = null;
    state.assist = 'idle';
    render();
    send('assist.cancel', 1);
  }

  function releaseAssist() {
    state.assist = 'idle';
    state.assistStale = false;
    state.asFlashAt = 0;
    state.asMenu = false;
    render();
  }

  function applyAssist(target) {
    clearTimeout(assistTimer);
    assistTimer = null;
    if (glideFrame != null) cancelAnimationFrame(glideFrame);
    const from = { width: state.width, output: state.output };
    const start = performance.now();
    const step = () => {
      const g = glideAt(from, target, performance.now() - start);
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
      send('width', Math.round(target.width));
      send('output', round1(target.output));
      send('output.match', true);
    };
    glideFrame = requestAnimationFrame(step);
  }

  // ---- input ----------------------------------------------------------
  // A drag follows the pointer anywhere in the window until the button is released.
  function _knobDown(key, e) {
    e.preventDefault();
    const ys = e.clientY;
    const vs = state[key];
    const move = (ev) => setKnob(key, dragValue(key, vs, ys, ev.clientY));
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  }

  function _reset(key) {
    setKnob(key, KNOBS[key].reset);
  }

  for (const key of Object.keys(knobs)) {
    const face = knobs[key].face;
    face.addEventListener('mousedown', (e) => _knobDown(key, e));
    face.addEventListener('dblclick', () => _reset(key));
  }

  $('safe-pill').addEventListener('click', (e) => {
    const seg = e.target.closest('.seg');
    if (!seg) return;
    state.safe = seg.dataset.value === 'on';
    render();
    send('safe', state.safe);
  });

  $('aud-pill').addEventListener('click', (e) => {
    const seg = e.target.closest('.seg');
    if (!seg) return;
    const v = seg.dataset.value;
    state.audition = state.audition === v ? 'OFF' : v;
    render();
    send('audition', state.audition);
  });

  $('matched').addEventListener('click', () => {
    state.outMatch = !state.outMatch;
    render();
    send('output.match', state.outMatch);
  });

  $('tune-btn').addEventListener('click', () => {
    state.tuneOn = !state.tuneOn;
    state.menuOpen = null;
    render();
    send('tune.on', state.tuneOn);
  });

  function toggleMenu(name) {
    state.menuOpen = state.menuOpen === name ? null : name;
    state.asMenu = false;
    render();
  }
  $('key-btn').addEventListener('click', () => toggleMenu('tuneKey'));
  $('pitch-btn').addEventListener('click', () => toggleMenu('pitch'));
  $('key-list').addEventListener('click', (e) => {
    const it = e.target.closest('.menu-item');
    if (!it) return;
    state.tuneKey = +it.dataset.key;
    state.menuOpen = null;
    render();
    send('tune.key', state.tuneKey);
  });
  $('pitch-list').addEventListener('click', (e) => {
    const it = e.target.closest('.menu-item');
    if (!it) return;
    state.pitch = +it.dataset.pitch;
    state.menuOpen = null;
    render();
    send('pitch', state.pitch);
  });

  $('assist-btn').addEventListener('click', () => {
    if (state.assist === 'listening') cancelAssist();
    else if (state.assist === 'set') releaseAssist();
    else startAssist();
  });
  $('margin-btn').addEventListener('click', () => {
    state.asMenu = !state.asMenu;
    state.menuOpen = null;
    render();
  });
  $('margin-list').addEventListener('click', (e) => {
    const it = e.target.closest('.margin-item');
    if (!it) return;
    state.assistInt = it.dataset.name;
    state.asMenu = false;
    render();
    send('assist.intensity', state.assistInt);
  });

  $('btn-tips').addEventListener('click', () => {
    state.tooltips = !state.tooltips;
    render();
    send('help.tooltips', state.tooltips);
  });
  $('btn-manual').addEventListener('click', () => send('help.manual', 1));
  $('wordmark').addEventListener('click', () => {
    send('brand.site', 1);
    // Only a plain browser opens anything here; inside the plug-in the native side does.
    try {
      window.open(SITE_URL, '_blank', 'noopener');
    } catch (_) {
      /* nothing to do */
    }
  });

  // ---- tooltips -------------------------------------------------------
  function onHover(e) {
    if (!state.tooltips) {
      if (state.tipKey != null) {
        state.tipKey = null;
        render();
      }
      return;
    }
    const target = e.target instanceof Element ? e.target.closest('[data-bind]') : null;
    const key = target && root.contains(target) ? target.dataset.bind : null;
    if (!key || !TIPS[key]) {
      if (state.tipKey != null) {
        state.tipKey = null;
        render();
      }
      return;
    }
    if (key === state.tipKey) return;
    const box = root.getBoundingClientRect();
    const p = tipPlacement(target.getBoundingClientRect(), box, box.width / root.offsetWidth || 1);
    state.tipKey = key;
    state.tipX = p.x;
    state.tipY = p.y;
    state.tipBelow = p.below;
    render();
  }
  function onLeave() {
    if (state.tipKey != null) {
      state.tipKey = null;
      render();
    }
  }
  root.addEventListener('mousemove', onHover);
  root.addEventListener('mouseleave', onLeave);

  // ---- drawing --------------------------------------------------------
  const ro = {
    grid: $('readouts'),
    worst: $('ro-worst'), worstDot: $('ro-worst-dot'), worstSt: $('ro-worst-st'),
    loss: $('ro-loss'), lossSt: $('ro-loss-st'),
    width: $('ro-width'), widthSt: $('ro-width-st'),
    overall: $('ro-overall'), overallSt: $('ro-overall-st'),
  };
  const safeSegs = $('safe-pill').querySelectorAll('.seg');
  const audSegs = $('aud-pill').querySelectorAll('.seg');

  function status(elt, r) {
    setText(elt, r.text);
    setStyle(elt, 'color', r.color);
  }

  // Ring colours and read-out of each knob from its value.
  const KNOB_FACE = {
    width: (v) => [segRing(v / MAXW), widthText(v)],
    trimLow: (v) => [segRingBi(v, TRIM), trimText(v)],
    trimMid: (v) => [segRingBi(v, TRIM), trimText(v)],
    trimHigh: (v) => [segRingBi(v, TRIM), trimText(v)],
    monoBelow: (v) => [segRing(monoBelowFraction(v)), monoBelowText(v)],
    output: (v) => [segRingBi(v, 12), outputText(v)],
  };
  const knobDrawn = {};
  // A knob is redrawn only when its value or its ASSIST ring changes.
  function drawKnob(key, ring) {
    const v = state[key];
    const drawn = knobDrawn[key];
    if (drawn && drawn.v === v && drawn.ring === ring) return;
    knobDrawn[key] = { v, ring };
    const [colors, text] = KNOB_FACE[key](v);
    knobs[key].update(colors, text, ring);
  }

  // What the page shows moves only while it can be seen; a hidden page catches
  // up in one redraw when it is shown again.
  const isHidden = () => document.visibilityState === 'hidden';
  let missed = false;
  // The cloud's width at the last full redraw, for redraws of the clock alone.
  let cloudR = 0;

  function drawCloud() {
    cloud.update(state.cloudSeed, cloudR, state.audition);
  }

  function drawAssist(av) {
    setStyle($('as-overlay'), 'opacity', String(av.overlay));
    setStyle($('as-dot'), 'opacity', String(av.dot));
    setStyle($('assist-split'), 'boxShadow', glowShadow(av.glow));
  }

  // A tick of the page clock changes only the cloud and the ASSIST animation.
  function renderClock() {
    if (isHidden()) {
      missed = true;
      return;
    }
    drawCloud();
    const av = assistVisuals(state, Date.now());
    drawKnob('width', av.rings);
    drawKnob('output', av.rings);
    drawAssist(av);
  }

  // withCloud false leaves the cloud to the page clock: see onTick.
  function render(withCloud = true) {
    if (isHidden()) {
      missed = true;
      return;
    }
    missed = false;
    const m = model(state);
    const now = Date.now();
    const av = assistVisuals(state, now);

    drawKnob('width', av.rings);
    drawKnob('trimLow');
    drawKnob('trimMid');
    drawKnob('trimHigh');
    drawKnob('monoBelow');
    drawKnob('output', av.rings);

    const w = worstReadout(state, m);
    setText(ro.worst, w.value);
    status(ro.worstSt, w);
    setStyle(ro.worstDot, 'background', w.color);
    const l = lossReadout(m);
    setText(ro.loss, l.value);
    status(ro.lossSt, l);
    const wr = widthReadout(state, m);
    setText(ro.width, wr.value);
    status(ro.widthSt, wr);
    const o = overallReadout(m);
    setText(ro.overall, o.value);
    status(ro.overallSt, o);
    toggleClass(ro.grid, 'stale', state.assist === 'set' && state.assistStale);

    setText($('mb-caption'), monoBelowCaption(state.monoBelow));
    bands.update(m, state.monoBelow);
    cloudR = m.R;
    if (withCloud) drawCloud();

    toggleClass(safeSegs[0], 'lit', state.safe);
    toggleClass(safeSegs[1], 'lit', !state.safe);
    status($('safe-st'), safeStatus(state, m));
    toggleClass(audSegs[0], 'lit', state.audition === 'MONO');
    toggleClass(audSegs[1], 'lit', state.audition === 'DIFF');
    status($('aud-st'), auditionStatus(state.audition));

    setStyle($('matched-dot'), 'background', state.outMatch ? '#E2789C' : '#3d3d3d');
    setStyle($('matched-on'), 'display', state.outMatch ? '' : 'none');

    toggleClass($('tune-btn'), 'on', state.tuneOn);
    setText($('tune-seg'), state.tuneOn ? 'ON' : 'OFF');
    setText($('key-label'), NOTES[state.tuneKey]);
    setText($('pitch-label'), state.pitch + ' Hz');
    toggleClass($('key-btn'), 'dim', !state.tuneOn);
    toggleClass($('pitch-btn'), 'dim', !state.tuneOn);
    toggleClass($('key-list'), 'open', state.menuOpen === 'tuneKey');
    toggleClass($('pitch-list'), 'open', state.menuOpen === 'pitch');
    keyItems.forEach((b) => toggleClass(b, 'current', +b.dataset.key === state.tuneKey));
    pitchItems.forEach((b) => toggleClass(b, 'current', +b.dataset.pitch === state.pitch));

    setText($('as-label'), assistLabel(state.assist));
    drawAssist(av);
    toggleClass($('margin-list'), 'open', state.asMenu);
    marginItems.forEach((b) => toggleClass(b, 'current', b.dataset.name === state.assistInt));

    toggleClass($('btn-tips'), 'on', state.tooltips);
    const tip = state.tooltips && state.tipKey != null ? TIPS[state.tipKey] : null;
    const box = $('tip');
    toggleClass(box, 'show', !!tip);
    if (tip) {
      setText($('tip-title'), tip.title);
      setText($('tip-body'), tip.body);
      // The anchor is measured from the root's outer edge; absolute positions
      // start inside its border.
      setStyle(box, 'left', state.tipX - root.clientLeft + 'px');
      setStyle(box, 'top', state.tipY - root.clientTop + 'px');
      setStyle(box, 'transform', state.tipBelow ? 'translate(-50%, 0)' : 'translate(-50%, -100%)');
    }
  }

  // performance.now() of the last meters call.
  let metersAt = -Infinity;

  function onTick() {
    tick += 1;
    const seed = state.cloudSeed;
    Object.assign(state, clockAt(tick));
    // While meters keep arriving (about every 33 ms) they draw the ASSIST
    // animation with everything else, but never the cloud: the clock draws each
    // new cloud here, with the width the meters last gave. The web view
    // repaints the bounding box of all that changed in one frame, and the
    // cloud's box and the band display's are far apart, so painting them in
    // separate frames costs far less than together.
    if (_live && performance.now() - metersAt < METERS_GAP_MS) {
      if (isHidden()) missed = true;
      else if (state.cloudSeed !== seed) drawCloud();
      return;
    }
    renderClock();
  }

  function onVisibility() {
    if (!isHidden() && missed) render();
  }

  // ---- native calls (window.KR) ---------------------------------------
  const api = {
    setParam(bind, value) {
      if (applySetParam(state, bind, value)) render();
    },
    setMeters(o) {
      _live = true;
      metersAt = performance.now();
      applyMeters(state, o);
      render(false);
    },
    setCorrelation(c) {
      _live = true;
      applyCorrelation(state, c);
      render();
    },
    setAssist(s) {
      if (!applySetAssist(state, s)) return;
      if (s === 'idle') {
        clearTimeout(assistTimer);
        assistTimer = null;
      }
      render();
    },
    assistResult(o) {
      const target = assistTarget(state, o);
      if (target) applyAssist(target);
    },
  };

  function start() {
    render();
    tickTimer = setInterval(onTick, TICK_MS);
    document.addEventListener('visibilitychange', onVisibility);
  }

  function destroy() {
    clearInterval(tickTimer);
    wellShadow.destroy();
    clearTimeout(assistTimer);
    if (glideFrame != null) cancelAnimationFrame(glideFrame);
    root.removeEventListener('mousemove', onHover);
    root.removeEventListener('mouseleave', onLeave);
    document.removeEventListener('visibilitychange', onVisibility);
  }

  return { state, api, start, destroy, render, isLive: () => _live, assistFresh: () => assistFresh(state) };
}
