// The page controller: puts together the page's parts, each in a module of its
// own under controller/ with the state it owns. The page state (model/state.js)
// is one object, and each of its fields has one writer: the values
// (controller/values.js), the open menu (menus.js), the ASSIST run (assistFlow.js),
// the tooltips (tooltips.js), the preset menu's name field (header.js), the
// meters and the session (native.js, through the model), the clock's time (clock.js).
import { initialState } from './model/state.js';
import { assistFresh } from './model/readouts.js';
import { buildControls } from './controller/controls.js';
import { createDrawing } from './controller/drawing.js';
import { createAssistFlow } from './controller/assistFlow.js';
import { wireInput } from './controller/input.js';
import { createTooltips } from './controller/tooltips.js';
import { createNativeApi } from './controller/native.js';
import { createClock } from './controller/clock.js';
import { createHeader } from './controller/header.js';
import { createMenus } from './controller/menus.js';
import { createValues } from './controller/values.js';
import { createEntry } from './controller/entry.js';
import { announcer, wireAccess, wireMeterSummary } from './controller/access.js';
import { valueText } from './model/paramText.js';

export function createApp(root, send) {
  const state = initialState();
  const controls = buildControls();
  const drawing = createDrawing(state, controls);
  // Parts made below; render reaches them once they exist.
  const later = { header: null, tooltips: null, clock: null };
  const announce = announcer();
  // What the live region last spoke of: SAFE's switch and ASSIST's run.
  const spoken = { safe: state.safe, assist: state.assist };
  function speak() {
    if (state.safe !== spoken.safe) announce(state.safe ? 'Safe on' : 'Safe off');
    if (state.assist !== spoken.assist) {
      if (state.assist === 'set') announce('ASSIST set Width to ' + valueText('width', state.width));
      else if (spoken.assist === 'listening' && state.assist === 'idle') announce('ASSIST stopped without an answer');
    }
    spoken.safe = state.safe;
    spoken.assist = state.assist;
  }
  // Every change of state redraws and starts the page clock again if a still
  // page had stopped it.
  const render = (fromMeters) => {
    drawing.render(fromMeters);
    // Meters never change the header or the tooltips.
    if (!fromMeters) {
      speak();
      if (later.header) later.header.draw();
      if (later.tooltips) later.tooltips.draw();
    }
    if (later.clock) later.clock.start();
  };

  const menus = createMenus(state, render);
  let assist = null;
  const values = createValues(state, send, render, (field) => assist.onHandEdit(field));
  let native = null;
  assist = createAssistFlow(state, send, render, { isLive: () => native.isLive(), values, menus });
  const tooltips = createTooltips(root, state, send, render);
  native = createNativeApi(state, render, { values, assist, switchTooltips: (on) => tooltips.switch(on) }, () => later.clock.running());
  const entry = createEntry(state, send, values, controls.knobs, announce);
  wireInput(state, send, controls, { values, menus, assist, entry });
  const access = wireAccess(state, menus);
  wireMeterSummary();
  const header = createHeader(state, send, render, menus);
  const clock = createClock(state, drawing, native);
  Object.assign(later, { header, tooltips, clock });

  function start() {
    render();
    clock.start();
    document.addEventListener('visibilitychange', drawing.onVisibility);
  }

  function destroy() {
    clock.stop();
    controls.wellShadow.destroy();
    assist.destroy();
    tooltips.destroy();
    header.destroy();
    access.destroy();
    document.removeEventListener('visibilitychange', drawing.onVisibility);
  }

  return {
    state, api: native.api, start, destroy, render, isLive: native.isLive, clockRunning: clock.running,
    assistFresh: () => assistFresh(state),
  };
}
