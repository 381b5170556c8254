// Turns the user's input on the controls into edits (through the values' writer),
// menu changes (through the menus) and events. Owns nothing beyond the listeners
// it adds; a knob drag's window listeners end with the drag.
import { BIND, EVENT } from '../model/events.js';
import { KNOBS, dragValue } from '../model/knob.js';
import { $ } from '../view/dom.js';

export const SITE_URL = 'https://www.kestrima.example/?from=orvane';

// A click on an element matching `selector` inside the list `id`.
function onItem(id, selector, act) {
  $(id).addEventListener('click', (e) => {
    const it = e.target.closest(selector);
    if (it) act(it);
  });
}

// The knobs: a drag, and a double-click's reset; each is one undo step.
function wireKnobs(state, send, values, knobs) {
  // A drag follows the pointer anywhere in the window until the button is released.
  function knobDown(key, e) {
    e.preventDefault();
    const ys = e.clientY;
    const vs = state[key];
    let moved = false;
    const move = (ev) => {
      moved = true;
      values.edit(key, dragValue(key, vs, ys, ev.clientY));
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      // The drag is one undo step, and the host's gesture ends with it.
      if (moved) send(EVENT.editEnd, BIND[key]);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  }

  for (const key of Object.keys(knobs)) {
    const face = knobs[key].face;
    face.addEventListener('mousedown', (e) => knobDown(key, e));
    face.addEventListener('dblclick', () => {
      values.edit(key, KNOBS[key].reset);
      send(EVENT.editEnd, BIND[key]);
    });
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
export function wireInput(state, send, controls, { values, menus, assist }) {
  wireKnobs(state, send, values, controls.knobs);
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
