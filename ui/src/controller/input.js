// Turns the user's input into state changes and sends. Owns nothing beyond the
// listeners it adds; a knob drag's window listeners end with the drag.
import { BINDS } from '../model/constants.js';
import { KNOBS, dragValue } from '../model/knob.js';
import { $ } from '../view/dom.js';

export const SITE_URL = 'https://www.kestrima.example/?from=orvane';

export function wireInput(state, send, render, controls, assist) {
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

  // A drag follows the pointer anywhere in the window until the button is released.
  function knobDown(key, e) {
    e.preventDefault();
    const ys = e.clientY;
    const vs = state[key];
    let moved = false;
    const move = (ev) => {
      moved = true;
      setKnob(key, dragValue(key, vs, ys, ev.clientY));
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      // The drag is one undo step, and the host's gesture ends with it.
      if (moved) send('edit.end', BINDS[key]);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  }

  for (const key of Object.keys(controls.knobs)) {
    const face = controls.knobs[key].face;
    face.addEventListener('mousedown', (e) => knobDown(key, e));
    face.addEventListener('dblclick', () => {
      setKnob(key, KNOBS[key].reset);
      send('edit.end', BINDS[key]);
    });
  }

  // A click on an element matching `selector` inside the list `id`.
  function onItem(id, selector, act) {
    $(id).addEventListener('click', (e) => {
      const it = e.target.closest(selector);
      if (it) act(it);
    });
  }

  onItem('safe-pill', '.seg', (seg) => {
    state.safe = seg.dataset.value === 'on';
    render();
    send('safe', state.safe);
  });

  onItem('aud-pill', '.seg', (seg) => {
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
  onItem('key-list', '.menu-item', (it) => {
    state.tuneKey = +it.dataset.key;
    state.menuOpen = null;
    render();
    send('tune.key', state.tuneKey);
  });
  onItem('pitch-list', '.menu-item', (it) => {
    state.pitch = +it.dataset.pitch;
    state.menuOpen = null;
    render();
    send('pitch', state.pitch);
  });

  $('assist-btn').addEventListener('click', () => assist.press());
  $('margin-btn').addEventListener('click', () => {
    state.asMenu = !state.asMenu;
    state.menuOpen = null;
    render();
  });
  onItem('margin-list', '.margin-item', (it) => {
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
}
