// The tooltips: the switch, which control the pointer is over and where its box
// goes. The one writer of the tooltip fields; draws the box itself (the only
// drawing that measures the page's root).
import { TIPS, tipPlacement, tipOf } from '../model/tips.js';
import { EVENT } from '../model/events.js';
import { $, setText, setStyle, setAttr, toggleClass } from '../view/dom.js';

export function createTooltips(root, state, send, render) {
  function draw() {
    toggleClass($('btn-tips'), 'on', state.tooltips);
    setAttr($('btn-tips'), 'aria-pressed', String(state.tooltips));
    const tip = state.tooltips ? tipOf(state.tipKey, state) : null;
    const box = $('tip');
    toggleClass(box, 'show', !!tip);
    if (!tip) return;
    setText($('tip-title'), tip.title);
    setText($('tip-body'), tip.body);
    // The anchor is measured from the root's outer edge; absolute positions start
    // inside its border.
    setStyle(box, 'left', state.tipX - root.clientLeft + 'px');
    setStyle(box, 'top', state.tipY - root.clientTop + 'px');
    setStyle(box, 'transform', state.tipBelow ? 'translate(-50%, 0)' : 'translate(-50%, -100%)');
  }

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

  // The switch, from the page's button (and then the native side is told) or the native side.
  function switchTo(on) {
    if (state.tooltips === on) return;
    state.tooltips = on;
    render();
  }
  function onButton() {
    switchTo(!state.tooltips);
    send(EVENT.helpTooltips, state.tooltips);
  }

  root.addEventListener('mousemove', onHover);
  root.addEventListener('mouseleave', hide);
  $('btn-tips').addEventListener('click', onButton);

  return {
    switch: switchTo,
    draw,
    destroy() {
      root.removeEventListener('mousemove', onHover);
      root.removeEventListener('mouseleave', hide);
      $('btn-tips').removeEventListener('click', onButton);
    },
  };
}
