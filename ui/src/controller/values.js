// The parameter values the page shows (state.width, state.safe, …): the one
// writer of those fields. The user's edits are shown at once and sent; the
// native side's pushes are taken as the plug-in's values; an ASSIST answer the
// plug-in has applied is shown as it arrives.
import { BIND } from '../model/events.js';
import { applySetParam } from '../model/protocol.js';

// onHandEdit(field): a value the user set by hand, before it is drawn.
export function createValues(state, send, render, onHandEdit) {
  return {
    edit(field, v) {
      onHandEdit(field);
      state[field] = v;
      render();
      send(BIND[field], v);
    },
    push(bind, v) {
      if (applySetParam(state, bind, v)) render();
    },
    // Values that the plug-in holds already (its own ASSIST answer), or the
    // demonstration's, which has no plug-in to tell.
    take(values) {
      Object.assign(state, values);
      render();
    },
  };
}
