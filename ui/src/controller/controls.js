// Builds the page's controls once: the knobs, the band display, the cloud, the
// well shadow and the KEY, PITCH and margin lists. Owns the elements it makes.
import { NOTES, INTENSITIES, PITCHES } from '../model/constants.js';
import { BIND } from '../model/events.js';
import { marginRow } from '../model/assist.js';
import { $, el } from '../view/dom.js';
import { buildKnob } from '../view/knobView.js';
import { buildBands } from '../view/bandsView.js';
import { buildCloud } from '../view/gonioView.js';
import { buildWellShadow } from '../view/wellShadow.js';
import { KNOBS } from '../model/knob.js';
import { PARAMS, PARAM_OF_KNOB } from '../model/paramText.js';

// Top to bottom in the KEY list.
const KEY_ORDER = ['E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B', 'C', 'C#', 'D', 'D#'];

function listButton(list, cls, text, data) {
  const b = el('button', cls, text);
  b.type = 'button';
  b.setAttribute('role', 'option');
  b.tabIndex = -1;
  Object.assign(b.dataset, data);
  $(list).append(b);
  return b;
}

// Every control is found in the document by its id, the wells by their class.
export function buildControls() {
  const knob = (slot, key, opts) => buildKnob($(slot), { ...opts, bind: BIND[key], range: KNOBS[key], name: PARAMS[PARAM_OF_KNOB[key]].name });
  const knobs = {
    width: knob('slot-width', 'width', { size: 88, fontSize: 15, caption: 'WIDTH', assistRing: true }),
    trimLow: knob('slot-trims', 'trimLow', { size: 48, fontSize: 10, caption: 'LOW', small: true }),
    trimMid: knob('slot-trims', 'trimMid', { size: 48, fontSize: 10, caption: 'MID', small: true }),
    trimHigh: knob('slot-trims', 'trimHigh', { size: 48, fontSize: 10, caption: 'HIGH', small: true }),
    monoBelow: knob('slot-mono', 'monoBelow', { size: 64, fontSize: 12, caption: 'MONO BELOW' }),
    output: knob('slot-output', 'output', { size: 64, fontSize: 12, assistRing: true }),
  };
  const bands = buildBands($('bands'));
  const cloud = buildCloud($('cloud'));
  const wellShadow = buildWellShadow($('well-shadow'), document.querySelectorAll('#ov-root .well'));
  const keyItems = KEY_ORDER.map((name) => listButton('key-list', 'menu-item', name, { key: String(NOTES.indexOf(name)) }));
  const pitchItems = PITCHES.map((p) => listButton('pitch-list', 'menu-item', p + ' Hz', { pitch: String(p) }));
  const marginItems = INTENSITIES.map((name) => {
    const row = marginRow(name);
    const b = listButton('margin-list', 'margin-item', null, { name });
    b.append(el('span', null, row.name), el('span', 'worst', row.worst));
    return b;
  });
  return {
    knobs,
    bands,
    cloud,
    wellShadow,
    keyItems,
    pitchItems,
    marginItems,
  };
}
