// The tooltip overlay: which control the pointer is over and where its box goes.
// The box itself is drawn with everything else from state.tipKey and its anchor.
import { TIPS, tipPlacement } from '../model/tips.js';

export function createTooltips(root, state, render) {
  function hide() {
    if (state.tipKey != null) {
      state.tipKey = null;
      render();
    }
  }

  function onHover(e) {
    if (!state.tooltips) return hide();
    const target = e.target instanceof Element ? e.target.closest('[data-bind]') : null;
    const key = target && root.contains(target) ? target.dataset.bind : null;
    if (!key || !TIPS[key]) return hide();
    if (key === state.tipKey) return;
    const box = root.getBoundingClientRect();
    const p = tipPlacement(target.getBoundingClientRect(), box, box.width / root.offsetWidth || 1);
    state.tipKey = key;
    state.tipX = p.x;
    state.tipY = p.y;
    state.tipBelow = p.below;
    render();
  }

  root.addEventListener('mousemove', onHover);
  root.addEventListener('mouseleave', hide);

  return {
    destroy() {
      root.removeEventListener('mousemove', onHover);
      root.removeEventListener('mouseleave', hide);
    },
  };
}
