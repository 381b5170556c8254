// The header's undo and redo, preset menu and A/B switch: what they send, the
// keyboard's undo and redo, and drawing them from the session the native side
// sent. Owns the preset list's elements and what they were last built from.
import {
  presetText, presetEntries, stepPreset, copyText, keyAction, MAX_NAME,
} from '../model/session.js';
import { $, el, setText, setProp, toggleClass } from '../view/dom.js';

export function createHeader(root, state, send, render) {
  const undoBtn = $('btn-undo');
  const redoBtn = $('btn-redo');
  const items = $('preset-items');
  const nameField = $('preset-name');
  nameField.maxLength = MAX_NAME;
  const abSegs = $('ab-pill').querySelectorAll('.seg');

  function closeMenu() {
    state.menuOpen = null;
    state.presetEdit = null;
    state.presetConfirm = null;
  }

  function load(entry) {
    if (!entry) return;
    closeMenu();
    render();
    send(entry.bind, entry.value);
  }

  undoBtn.addEventListener('click', () => send('edit.undo', 1));
  redoBtn.addEventListener('click', () => send('edit.redo', 1));
  $('preset-prev').addEventListener('click', () => load(stepPreset(state.session, -1)));
  $('preset-next').addEventListener('click', () => load(stepPreset(state.session, +1)));
  $('preset-btn').addEventListener('click', () => {
    const open = state.menuOpen !== 'preset';
    closeMenu();
    state.menuOpen = open ? 'preset' : null;
    state.asMenu = false;
    render();
    // The user's presets may have changed in another instance since.
    if (open) send('preset.refresh', 1);
  });

  // Rows are built from the session; a click finds its entry by its data.
  items.addEventListener('click', (e) => {
    const act = e.target.closest('[data-act]');
    if (!act) return;
    const name = act.dataset.name;
    switch (act.dataset.act) {
      case 'factory':
        load({ bind: 'preset.factory', value: +act.dataset.index });
        break;
      case 'user':
        load({ bind: 'preset.user', value: name });
        break;
      case 'rename':
        state.presetEdit = { mode: 'rename', from: name };
        state.presetConfirm = null;
        nameField.value = name;
        render();
        nameField.focus();
        nameField.select();
        break;
      case 'delete':
        // A second click deletes: there is no undo for a file.
        if (state.presetConfirm === name) {
          state.presetConfirm = null;
          render();
          send('preset.remove', name);
        } else {
          state.presetConfirm = name;
          render();
        }
        break;
      default:
        break;
    }
  });

  $('preset-save').addEventListener('click', () => {
    if (state.presetEdit && state.presetEdit.mode === 'save') return commitName();
    state.presetEdit = { mode: 'save' };
    state.presetConfirm = null;
    nameField.value = state.session.userPreset ? state.session.preset : '';
    render();
    nameField.focus();
  });

  function commitName() {
    const edit = state.presetEdit;
    const name = nameField.value.trim();
    if (!edit || name === '') return;
    state.presetEdit = null;
    render();
    if (edit.mode === 'save') send('preset.save', name);
    else send('preset.rename', { from: edit.from, to: name });
  }

  nameField.addEventListener('keydown', (e) => {
    // Typing stays in the field; its own undo is the field's.
    e.stopPropagation();
    if (e.key === 'Enter') commitName();
    else if (e.key === 'Escape') {
      state.presetEdit = null;
      render();
    }
  });

  $('ab-pill').addEventListener('click', (e) => {
    const seg = e.target.closest('.seg');
    if (seg && seg.dataset.value !== state.session.ab) send('ab.switch', 1);
  });
  $('ab-copy').addEventListener('click', () => send('ab.copy', 1));

  function onKey(e) {
    const bind = keyAction(e);
    if (!bind) return;
    e.preventDefault();
    send(bind, 1);
  }
  document.addEventListener('keydown', onKey);

  // The preset rows, rebuilt only when the lists or the marks on them change.
  let builtFrom = null;
  function buildRows() {
    const s = state.session;
    const key = JSON.stringify([s.factory, s.user, s.preset, s.userPreset, state.presetConfirm]);
    if (key === builtFrom) return;
    builtFrom = key;
    const rows = [];
    const row = (cls, text, data, title) => {
      const b = el('button', cls, text);
      b.type = 'button';
      Object.assign(b.dataset, data);
      if (title) b.title = title;
      return b;
    };
    if (s.factory.length) rows.push(el('div', 'preset-group', 'FACTORY'));
    s.factory.forEach((name, i) => {
      const current = !s.userPreset && name === s.preset;
      rows.push(row('menu-item' + (current ? ' current' : ''), name, { act: 'factory', index: String(i) }));
    });
    if (s.user.length) rows.push(el('div', 'preset-group', 'YOURS'));
    for (const name of s.user) {
      const line = el('div', 'preset-user');
      const current = s.userPreset && name === s.preset;
      const confirm = state.presetConfirm === name;
      line.append(
        row('menu-item' + (current ? ' current' : ''), name, { act: 'user', name }),
        row('preset-act', '✎', { act: 'rename', name }, 'Rename'),
        row('preset-act' + (confirm ? ' confirm' : ''), confirm ? 'DELETE?' : '×', { act: 'delete', name },
          confirm ? 'Click again to delete' : 'Delete'),
      );
      rows.push(line);
    }
    if (!s.factory.length && !s.user.length) rows.push(el('div', 'preset-group', 'PRESETS COME WITH THE PLUG-IN'));
    items.replaceChildren(...rows);
  }

  function draw() {
    const s = state.session;
    setProp(undoBtn, 'disabled', s.undo === '');
    setProp(redoBtn, 'disabled', s.redo === '');
    setText($('preset-label'), presetText(s));
    const none = presetEntries(s).length === 0;
    setProp($('preset-prev'), 'disabled', none);
    setProp($('preset-next'), 'disabled', none);
    toggleClass(abSegs[0], 'lit', s.ab === 'A');
    toggleClass(abSegs[1], 'lit', s.ab === 'B');
    setText($('ab-copy'), copyText(s));
    const open = state.menuOpen === 'preset';
    toggleClass($('preset-list'), 'open', open);
    if (open) buildRows();
    toggleClass(nameField, 'open', open && state.presetEdit != null);
    setText($('preset-save'), state.presetEdit && state.presetEdit.mode === 'save' ? 'Save' : 'Save as…');
    setText($('preset-note'), s.note);
  }

  return {
    draw,
    destroy() {
      document.removeEventListener('keydown', onKey);
    },
  };
}
