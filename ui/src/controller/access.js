// The page for the keyboard and assistive technology: the menus' keys (open with
// Enter, Space or Alt+Down, arrows through the choices, Escape closes) and their
// closing on a click elsewhere, the one polite live region, and the meters' summary,
// written when it is asked for rather than at the meters' rate. Owns the live
// region's text; changes menus only through the menus part.
import { $ } from '../view/dom.js';

// Each menu: its button and its list.
const MENUS = {
  tuneKey: ['key-btn', 'key-list'],
  pitch: ['pitch-btn', 'pitch-list'],
  margin: ['margin-btn', 'margin-list'],
  preset: ['preset-btn', 'preset-list'],
};

const choicesOf = (list) => [...list.querySelectorAll('button')].filter((b) => b.offsetParent !== null);

export function announcer() {
  const live = $('live');
  return function announce(text) {
    // The same text twice is still spoken twice.
    live.textContent = '';
    requestAnimationFrame(() => {
      live.textContent = text;
    });
  };
}

export function wireAccess(state, menus) {
  const parts = Object.fromEntries(Object.entries(MENUS).map(([name, [btn, list]]) => [name, { btn: $(btn), list: $(list) }]));

  function focusChoice(name, which) {
    const list = parts[name].list;
    const choices = choicesOf(list);
    if (!choices.length) return;
    const current = list.querySelector('.current');
    const at = choices.indexOf(document.activeElement);
    let i;
    if (which === 'current') i = Math.max(0, choices.indexOf(current));
    else if (which === 'first') i = 0;
    else if (which === 'last') i = choices.length - 1;
    else i = at < 0 ? 0 : (at + which + choices.length) % choices.length;
    choices[i].focus();
  }

  const closeAndReturn = (name) => {
    menus.close(name);
    parts[name].btn.focus();
  };

  for (const [name, { btn, list }] of Object.entries(parts)) {
    btn.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowDown' || !e.altKey) return;
      e.preventDefault();
      if (!menus.isOpen(name)) btn.click();
      focusChoice(name, 'current');
    });
    // A keyboard's click (Enter, Space) that opened the menu takes the focus into it.
    btn.addEventListener('click', (e) => {
      if (e.detail === 0 && menus.isOpen(name)) focusChoice(name, 'current');
    });
    list.addEventListener('keydown', (e) => {
      const move = { ArrowDown: 1, ArrowUp: -1, Home: 'first', End: 'last' }[e.key];
      if (move === undefined || e.target.tagName === 'INPUT') return;
      e.preventDefault();
      focusChoice(name, move);
    });
    // A choice made with the keyboard leaves the focus on the menu's button.
    list.addEventListener('click', (e) => {
      if (e.detail === 0 && !menus.isOpen(name)) btn.focus();
    });
  }

  function onKey(e) {
    const name = state.menuOpen;
    // A field in the menu that used Escape itself keeps the menu open.
    if (e.key !== 'Escape' || e.defaultPrevented || !name || !parts[name]) return;
    e.preventDefault();
    closeAndReturn(name);
  }
  // A press anywhere but the open menu and its button closes it.
  function onDown(e) {
    const name = state.menuOpen;
    if (!name || !parts[name]) return;
    const { btn, list } = parts[name];
    if (!btn.contains(e.target) && !list.contains(e.target)) menus.close(name);
  }
  document.addEventListener('keydown', onKey);
  document.addEventListener('mousedown', onDown, true);

  // The wordmark is a link for the keyboard too.
  const wordmark = $('wordmark');
  const onWordmarkKey = (e) => {
    if (e.key === 'Enter') wordmark.click();
  };
  wordmark.addEventListener('keydown', onWordmarkKey);
  const matched = $('matched');
  const onMatchedKey = (e) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      matched.click();
    }
  };
  matched.addEventListener('keydown', onMatchedKey);

  return {
    destroy() {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('mousedown', onDown, true);
    },
  };
}

// The meters' summary, read when the meters take the focus: the worst band and the
// mono loss, from what the read-outs show.
export function wireMeterSummary() {
  const box = $('readouts');
  const t = (id) => $(id).textContent;
  const write = () =>
    box.setAttribute('aria-label', `Meters. Correlation, worst band: ${t('ro-worst')}, ${t('ro-worst-st')}. Mono loss ${t('ro-loss')}, ${t('ro-loss-st')}`);
  box.addEventListener('focus', write);
  box.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === ' ') write();
  });
}
