// A knob's typed value: a small field over the knob's read-out. Enter or a click
// elsewhere applies, Escape cancels; a text that cannot be read changes nothing and
// shows a short hint. Owns the one field open at a time.
import { BIND, EVENT } from '../model/events.js';
import { KNOBS } from '../model/knob.js';
import { valueText, parseValue, PARAM_OF_KNOB } from '../model/paramText.js';
import { el } from '../view/dom.js';

// How long a refused text's hint stays.
export const HINT_MS = 2500;

export function hintText(key) {
  return 'Not a value: type e.g. ' + valueText(PARAM_OF_KNOB[key], KNOBS[key].reset);
}

// knobs: the knob views; announce: the page's polite live region.
export function createEntry(state, send, values, knobs, announce) {
  let open = null; // {key, field}
  let hint = null;
  let hintTimer = null;

  function showHint(key) {
    clearHint();
    hint = el('div', 'knob-hint', hintText(key));
    knobs[key].face.append(hint);
    announce(hint.textContent);
    hintTimer = setTimeout(clearHint, HINT_MS);
  }

  function clearHint() {
    clearTimeout(hintTimer);
    if (hint) hint.remove();
    hint = null;
  }

  // apply: read the text (false: cancel). Returns whether the field closed.
  function close(apply, refocus) {
    if (!open) return true;
    const { key, field } = open;
    if (apply) {
      const v = parseValue(PARAM_OF_KNOB[key], field.value);
      if (v === null) {
        showHint(key);
        // Enter keeps the field for another try; a click elsewhere gives up.
        if (refocus) {
          field.select();
          return false;
        }
      } else {
        clearHint();
        values.edit(key, v);
        send(EVENT.editEnd, BIND[key]);
      }
    }
    open = null;
    field.remove();
    if (refocus) knobs[key].input.focus({ preventScroll: true });
    return true;
  }

  return {
    isOpen: () => open !== null,
    open(key) {
      close(true, false);
      clearHint();
      const field = el('input', 'knob-entry');
      field.type = 'text';
      field.spellcheck = false;
      field.autocomplete = 'off';
      field.setAttribute('aria-label', knobs[key].input.getAttribute('aria-label'));
      field.value = valueText(PARAM_OF_KNOB[key], state[key]);
      open = { key, field };
      // The knob's own drag and double-click stay out of the field.
      for (const type of ['mousedown', 'dblclick', 'wheel']) field.addEventListener(type, (e) => e.stopPropagation());
      field.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Enter') {
          e.preventDefault();
          close(true, true);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          close(false, true);
        }
      });
      field.addEventListener('blur', () => {
        if (open && open.field === field) close(true, false);
      });
      knobs[key].face.append(field);
      field.focus();
      field.select();
    },
  };
}
