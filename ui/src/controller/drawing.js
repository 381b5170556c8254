// Draws every display from the page state, in parts by concern: the knobs (what
// each last showed), the read-outs (when they last refreshed), the switches and
// menus, ASSIST, and the cloud (its width at the last full redraw). Owns whether
// a hidden page has missed a redraw; the header and the tooltips draw themselves.
import { MAXW, TRIM, NOTES } from '../model/constants.js';
import { model } from '../model/guard.js';
import {
  worstReadout, lossReadout, widthReadout, overallReadout, safeStatus, auditionStatus,
  widthText, trimText, monoBelowText, outputText, monoBelowCaption,
} from '../model/readouts.js';
import { segRing, segRingBi, monoBelowFraction } from '../model/knob.js';
import { assistVisuals, glowShadow, assistLabel } from '../model/assist.js';
import { $, setText, setStyle, setAttr, toggleClass } from '../view/dom.js';
import { valueText, PARAM_OF_KNOB } from '../model/paramText.js';

// Read-outs that meters change refresh about this often, holding their value
// in between; the bars and the cloud follow every call.
export const READOUT_MS = 100;
// Meters calls come every 50 ms, give or take the timers' jitter: the call up to
// this much before READOUT_MS is due still refreshes, so that the read-outs keep
// to every second call instead of slipping to every third.
export const READOUT_SLACK_MS = 25;

// Ring colours and read-out of each knob from its value.
const KNOB_FACE = {
  width: (v) => [segRing(v / MAXW), widthText(v)],
  trimLow: (v) => [segRingBi(v, TRIM), trimText(v)],
  trimMid: (v) => [segRingBi(v, TRIM), trimText(v)],
  trimHigh: (v) => [segRingBi(v, TRIM), trimText(v)],
  monoBelow: (v) => [segRing(monoBelowFraction(v)), monoBelowText(v)],
  output: (v) => [segRingBi(v, 12), outputText(v)],
};

function status(elt, r) {
  setText(elt, r.text);
  setStyle(elt, 'color', r.color);
}

// The knobs, each redrawn only when what it shows or its ASSIST ring changes. An
// answer gliding in shows its own WIDTH and OUTPUT.
function knobsDrawing(state, knobs) {
  const drawn = {};
  return function drawKnob(key, ring) {
    const v = state.glide && key in state.glide ? state.glide[key] : state[key];
    const last = drawn[key];
    if (last && last.v === v && last.ring === ring) return;
    drawn[key] = { v, ring };
    const [colors, text] = KNOB_FACE[key](v);
    knobs[key].update(colors, text, ring, v, valueText(PARAM_OF_KNOB[key], v));
  };
}

// The four read-outs: when they last refreshed, and whether meters changed what
// they show since.
function readoutsDrawing(state) {
  const ro = {
    grid: $('readouts'),
    worst: $('ro-worst'), worstDot: $('ro-worst-dot'), worstSt: $('ro-worst-st'),
    loss: $('ro-loss'), lossSt: $('ro-loss-st'),
    width: $('ro-width'), widthSt: $('ro-width-st'),
    overall: $('ro-overall'), overallSt: $('ro-overall-st'),
  };
  // performance.now() of the last refresh.
  let at = -Infinity;
  let due = false;

  function draw(m) {
    at = performance.now();
    due = false;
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
  }

  return {
    draw,
    dueNow: () => performance.now() - at >= READOUT_MS - READOUT_SLACK_MS,
    hold() {
      due = true;
    },
    pending: () => due,
    stale(on) {
      toggleClass(ro.grid, 'stale', on);
    },
  };
}

// SAFE, AUDITION, Output Match, TUNE with KEY and PITCH, and the open menus.
function switchesDrawing(state, controls) {
  const safeSegs = $('safe-pill').querySelectorAll('.seg');
  const audSegs = $('aud-pill').querySelectorAll('.seg');
  const { keyItems, pitchItems, marginItems } = controls;
  return function draw(m) {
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
    toggleClass($('margin-list'), 'open', state.menuOpen === 'margin');
    marginItems.forEach((b) => toggleClass(b, 'current', b.dataset.name === state.assistInt));
    drawStates(state, controls, safeSegs, audSegs);
  };
}

// What assistive technology reads of the same switches and menus.
function drawStates(state, { keyItems, pitchItems, marginItems }, safeSegs, audSegs) {
  const on = (elt, attr, v) => setAttr(elt, attr, String(v));
  on(safeSegs[0], 'aria-checked', state.safe);
  on(safeSegs[1], 'aria-checked', !state.safe);
  on(audSegs[0], 'aria-pressed', state.audition === 'MONO');
  on(audSegs[1], 'aria-pressed', state.audition === 'DIFF');
  on($('matched'), 'aria-checked', state.outMatch);
  on($('tune-btn'), 'aria-checked', state.tuneOn);
  on($('key-btn'), 'aria-expanded', state.menuOpen === 'tuneKey');
  on($('pitch-btn'), 'aria-expanded', state.menuOpen === 'pitch');
  on($('margin-btn'), 'aria-expanded', state.menuOpen === 'margin');
  // The margin's button shows only a caret: its name carries the choice.
  setAttr($('margin-btn'), 'aria-label', 'ASSIST margin ' + state.assistInt);
  on($('assist-btn'), 'aria-pressed', state.assist === 'listening');
  keyItems.forEach((b) => on(b, 'aria-selected', +b.dataset.key === state.tuneKey));
  pitchItems.forEach((b) => on(b, 'aria-selected', +b.dataset.pitch === state.pitch));
  marginItems.forEach((b) => on(b, 'aria-selected', b.dataset.name === state.assistInt));
}

function drawAssist(av) {
  setStyle($('as-overlay'), 'opacity', String(av.overlay));
  setStyle($('as-dot'), 'opacity', String(av.dot));
  setStyle($('assist-split'), 'boxShadow', glowShadow(av.glow));
}

export function createDrawing(state, controls) {
  const { bands, cloud } = controls;
  const drawKnob = knobsDrawing(state, controls.knobs);
  const readouts = readoutsDrawing(state);
  const drawSwitches = switchesDrawing(state, controls);

  // What the page shows moves only while it can be seen; a hidden page catches
  // up in one redraw when it is shown again.
  const isHidden = () => document.visibilityState === 'hidden';
  let missed = false;
  // The cloud's width at the last full redraw, for redraws of the clock alone.
  let cloudR = 0;

  function drawCloud() {
    cloud.update(state.cloudSeed, cloudR, state.audition);
  }

  // The read-outs (and the bars' numbers) that meters calls held back, once
  // they are due again.
  function flushReadouts() {
    if (!readouts.pending() || !readouts.dueNow()) return;
    if (isHidden()) {
      missed = true;
      return;
    }
    const m = model(state);
    readouts.draw(m);
    bands.update(m, state.monoBelow, true);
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

  // A new cloud alone, for a clock tick while meters keep arriving.
  function renderCloud() {
    if (isHidden()) missed = true;
    else drawCloud();
  }

  // fromMeters: a meters call's redraw, which leaves the cloud to the page clock
  // and refreshes the read-outs when they are due (about every READOUT_MS).
  function render(fromMeters = false) {
    if (isHidden()) {
      missed = true;
      return;
    }
    missed = false;
    const m = model(state);
    const fresh = !fromMeters || readouts.dueNow();
    const av = assistVisuals(state, Date.now());

    drawKnob('width', av.rings);
    drawKnob('trimLow');
    drawKnob('trimMid');
    drawKnob('trimHigh');
    drawKnob('monoBelow');
    drawKnob('output', av.rings);

    if (fresh) readouts.draw(m);
    else readouts.hold();
    readouts.stale(state.assist === 'set' && state.assistStale);

    setText($('mb-caption'), monoBelowCaption(state.monoBelow));
    bands.update(m, state.monoBelow, fresh);
    cloudR = m.R;
    if (!fromMeters) drawCloud();

    drawSwitches(m);
    setText($('as-label'), assistLabel(state.assist));
    drawAssist(av);
  }

  return {
    render, renderClock, renderCloud, flushReadouts,
    readoutsPending: readouts.pending,
    // A page shown again after it missed redraws catches up at once.
    onVisibility() {
      if (!isHidden() && missed) render();
    },
  };
}
