// The page controller: puts together the page's parts, each in a module of its
// own under controller/ with the state it owns. The page state itself
// (model/state.js) is shared; every part changes it and asks for a redraw.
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

export function createApp(root, send) {
  const state = initialState();
  const controls = buildControls(root);
  const drawing = createDrawing(root, state, controls);
  // The native side and the clock exist before anything asks them.
  let native = null;
  let clock = null;
  let header = null;
  // Every change of state redraws and starts the page clock again if a still
  // page had stopped it.
  const render = (fromMeters) => {
    drawing.render(fromMeters);
    // Meters never change the header.
    if (header && !fromMeters) header.draw();
    if (clock) clock.start();
  };
  const assist = createAssistFlow(state, send, render, () => native.isLive());
  native = createNativeApi(state, render, assist, () => clock.running());
  wireInput(state, send, render, controls, assist);
  const tooltips = createTooltips(root, state, render);
  header = createHeader(root, state, send, render);
  clock = createClock(state, drawing, native);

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
