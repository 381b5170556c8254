// Turns the user's input on the controls into edits (through the values' writer),
// menu changes (through the menus) and events. Owns nothing beyond the listeners
// it adds; a knob drag's window listeners end with the drag.
import { BIND, EVENT } from '../model/events.js';
import { KNOBS, dragBy, quantise, wheelSteps, keyValue } from '../model/knob.js';
import { snapToLegal, PARAM_OF_KNOB } from '../model/paramText.js';
import { $ } from '../view/dom.js';

export const SITE_URL = 'https://www.kestrima.example/?from=orvane';

// A click on an element matching `selector` inside the list `id`.
function onItem(id, selector, act) {
  $(id).addEventListener('click', (e) => {
    const it = e.target.closest(selector);
    if (it) act(it);
  });
}

// Whether a pointer event is on an element's text (the read-out lets the pointer
// through to the knob, so its text's box decides), with a few pixels to spare.
function onText(elt, e) {
  const range = document.createRange();
  range.selectNodeContents(elt);
  const r = range.getBoundingClientRect();
  const pad = 4;
  return e.clientX >= r.left - pad && e.clientX <= r.right + pad && e.clientY >= r.top - pad && e.clientY <= r.bottom + pad;
}

// A wheel burst's or a run of keys' host gesture and undo step end this long after
// the last notch or key.
export const BURST_END_MS = 300;

// The knobs: a drag (Shift or Ctrl: fine), the wheel, the keys, a typed value and a
// double-click's reset; each drag, burst, typed value or reset is one undo step.
function wireKnobs(state, send, values, knobs, entry) {
  // Each knob's open burst (its timer) and the wheel's pixels not yet a step.
  const bursts = {};
  const wheelRest = {};
  const end = (key) => send(EVENT.editEnd, BIND[key]);

  function burst(key, v) {
    values.edit(key, snapToLegal(PARAM_OF_KNOB[key], v));
    clearTimeout(bursts[key]);
    bursts[key] = setTimeout(() => {
      delete bursts[key];
      end(key);
    }, BURST_END_MS);
  }

  // A drag follows the pointer anywhere in the window until the button is released.
  function knobDown(key, e) {
    if (e.button !== 0) return;
    e.preventDefault();
    knobs[key].input.focus({ preventScroll: true });
    let y0 = e.clientY;
    let raw = state[key];
    let moved = false;
    const move = (ev) => {
      moved = true;
      const fine = ev.shiftKey || ev.ctrlKey;
      raw = dragBy(key, raw, y0, ev.clientY, fine);
      y0 = ev.clientY;
      // Every move sends, a still pointer included: that keeps the host's gesture open.
      values.edit(key, quantise(key, raw, fine));
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      // The drag is one undo step, and the host's gesture ends with it.
      if (moved) end(key);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  }

  for (const key of Object.keys(knobs)) {
    const { face, input, val } = knobs[key];
    face.addEventListener('mousedown', (e) => knobDown(key, e));
    face.addEventListener('dblclick', (e) => {
      // The value opens the typed field; the rest of the knob resets it.
      if (onText(val, e)) return entry.open(key);
      values.edit(key, KNOBS[key].reset);
      end(key);
    });
    face.addEventListener('wheel', (e) => {
      e.preventDefault();
      const fine = e.shiftKey || e.ctrlKey;
      const { steps, rest } = wheelSteps(e, wheelRest[key] || 0);
      wheelRest[key] = rest;
      if (steps !== 0) burst(key, state[key] + steps * (fine ? KNOBS[key].step : KNOBS[key].notch));
    }, { passive: false });
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        return entry.open(key);
      }
      if (e.altKey || e.metaKey) return;
      const v = keyValue(key, state[key], e);
      if (v === null) return;
      e.preventDefault();
      burst(key, v);
    });
    // Assistive technology sets the native range's value directly.
    input.addEventListener('input', () => burst(key, input.valueAsNumber));
  }
}

// The switches, TUNE with its KEY and PITCH menus, and the ASSIST margin menu.
function wireSwitches(state, values, menus) {
  onItem('safe-pill', '.seg', (seg) => values.edit('safe', seg.dataset.value === 'on'));
  onItem('aud-pill', '.seg', (seg) => {
    const v = seg.dataset.value;
    values.edit('audition', state.audition === v ? 'OFF' : v);
  });
  $('matched').addEventListener('click', () => values.edit('outMatch', !state.outMatch));

  $('tune-btn').addEventListener('click', () => {
    menus.close();
    values.edit('tuneOn', !state.tuneOn);
  });
  $('key-btn').addEventListener('click', () => menus.toggle('tuneKey'));
  $('pitch-btn').addEventListener('click', () => menus.toggle('pitch'));
  onItem('key-list', '.menu-item', (it) => {
    menus.close('tuneKey');
    values.edit('tuneKey', +it.dataset.key);
  });
  onItem('pitch-list', '.menu-item', (it) => {
    menus.close('pitch');
    values.edit('pitch', +it.dataset.pitch);
  });
  $('margin-btn').addEventListener('click', () => menus.toggle('margin'));
  onItem('margin-list', '.margin-item', (it) => {
    menus.close('margin');
    values.edit('assistInt', it.dataset.name);
  });
}

// parts: values, menus, assist (press).
export function wireInput(state, send, controls, { values, menus, assist, entry }) {
  wireKnobs(state, send, values, controls.knobs, entry);
  wireSwitches(state, values, menus);

  $('assist-btn').addEventListener('click', () => assist.press());
  $('btn-manual').addEventListener('click', () => send(EVENT.helpManual, 1));
  $('wordmark').addEventListener('click', () => {
    send(EVENT.brandSite, 1);
    // Only a plain browser opens anything here; inside the plug-in the native side does.
    try {
      window.open(SITE_URL, '_blank', 'noopener');
    } catch (_) {
      /* nothing to do */
    }
  });
}
