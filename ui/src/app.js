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

export function createApp(root, send) {
  const state = initialState();
  const controls = buildControls();
  const drawing = createDrawing(state, controls);
  // Parts made below; render reaches them once they exist.
  const later = { header: null, tooltips: null, clock: null };
  // Every change of state redraws and starts the page clock again if a still
  // page had stopped it.
  const render = (fromMeters) => {
    drawing.render(fromMeters);
    // Meters never change the header or the tooltips.
    if (!fromMeters) {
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
  wireInput(state, send, controls, { values, menus, assist });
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
    document.removeEventListener('visibilitychange', drawing.onVisibility);
  }

  return {
    state, api: native.api, start, destroy, render, isLive: native.isLive, clockRunning: clock.running,
    assistFresh: () => assistFresh(state),
  };
}
