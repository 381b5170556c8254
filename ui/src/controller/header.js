// The header: undo and redo (buttons and keys), the preset menu and the A/B
// switch, each a part of its own that sends its events and draws itself from the
// session the native side sent. The preset menu is the one writer of its name
// field's and its delete confirmation's state (presetEdit, presetConfirm).
import {
  presetText, presetEntries, stepPreset, copyText, keyAction, MAX_NAME,
} from '../model/session.js';
import { EVENT } from '../model/events.js';
import { $, el, setText, setProp, setAttr, toggleClass } from '../view/dom.js';

// Undo and redo: the buttons, and Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y outside the name field.
function historyPart(state, send) {
  const undoBtn = $('btn-undo');
  const redoBtn = $('btn-redo');
  undoBtn.addEventListener('click', () => send(EVENT.undo, 1));
  redoBtn.addEventListener('click', () => send(EVENT.redo, 1));
  function onKey(e) {
    const bind = keyAction(e);
    if (!bind) return;
    e.preventDefault();
    send(bind, 1);
  }
  document.addEventListener('keydown', onKey);
  return {
    draw() {
      setProp(undoBtn, 'disabled', state.session.undo === '');
      setProp(redoBtn, 'disabled', state.session.redo === '');
    },
    destroy() {
      document.removeEventListener('keydown', onKey);
    },
  };
}

// The A/B switch and its copy arrow.
function abPart(state, send) {
  const segs = $('ab-pill').querySelectorAll('.seg');
  $('ab-pill').addEventListener('click', (e) => {
    const seg = e.target.closest('.seg');
    if (seg && seg.dataset.value !== state.session.ab) send(EVENT.abSwitch, 1);
  });
  $('ab-copy').addEventListener('click', () => send(EVENT.abCopy, 1));
  return {
    draw() {
      toggleClass(segs[0], 'lit', state.session.ab === 'A');
      toggleClass(segs[1], 'lit', state.session.ab === 'B');
      setText($('ab-copy'), copyText(state.session));
      setAttr($('ab-copy'), 'aria-label', copyText(state.session) + (state.session.ab === 'A' ? ': copy A to B' : ': copy B to A'));
      setAttr(segs[0], 'aria-pressed', String(state.session.ab === 'A'));
      setAttr(segs[1], 'aria-pressed', String(state.session.ab === 'B'));
    },
  };
}

// The preset menu's rows, rebuilt only when the lists or the marks on them change.
function presetRows(state) {
  const items = $('preset-items');
  let builtFrom = null;
  const row = (cls, text, data, title) => {
    const b = el('button', cls, text);
    b.type = 'button';
    if (cls.includes(' current')) b.setAttribute('aria-current', 'true');
    Object.assign(b.dataset, data);
    if (title) b.title = title;
    return b;
  };
  return function build() {
    const s = state.session;
    const key = JSON.stringify([s.factory, s.user, s.preset, s.userPreset, state.presetConfirm]);
    if (key === builtFrom) return;
    builtFrom = key;
    const rows = [];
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
      const rename = row('preset-act', '✎', { act: 'rename', name }, 'Rename');
      const remove = row('preset-act' + (confirm ? ' confirm' : ''), confirm ? 'DELETE?' : '×', { act: 'delete', name },
        confirm ? 'Click again to delete' : 'Delete');
      // Which preset the symbols act on, for a screen reader.
      rename.setAttribute('aria-label', 'Rename ' + name);
      remove.setAttribute('aria-label', (confirm ? 'Really delete ' : 'Delete ') + name);
      line.append(row('menu-item' + (current ? ' current' : ''), name, { act: 'user', name }), rename, remove);
      rows.push(line);
    }
    if (!s.factory.length && !s.user.length) rows.push(el('div', 'preset-group', 'PRESETS COME WITH THE PLUG-IN'));
    items.replaceChildren(...rows);
  };
}

// The preset menu: previous and next, the list, and the name field for saving and
// renaming. Closing it closes any menu, as opening another does.
function presetPart(state, send, render, menus) {
  const nameField = $('preset-name');
  nameField.maxLength = MAX_NAME;
  const buildRows = presetRows(state);

  function closeMenu() {
    state.presetEdit = null;
    state.presetConfirm = null;
    menus.close();
  }

  function load(entry) {
    if (!entry) return;
    closeMenu();
    render();
    send(entry.bind, entry.value);
  }

  function editName(edit, text) {
    state.presetEdit = edit;
    state.presetConfirm = null;
    nameField.value = text;
    render();
    nameField.focus();
  }

  function commitName() {
    const edit = state.presetEdit;
    const name = nameField.value.trim();
    if (!edit || name === '') return;
    state.presetEdit = null;
    render();
    if (edit.mode === 'save') send(EVENT.presetSave, name);
    else send(EVENT.presetRename, { from: edit.from, to: name });
  }

  $('preset-prev').addEventListener('click', () => load(stepPreset(state.session, -1)));
  $('preset-next').addEventListener('click', () => load(stepPreset(state.session, +1)));
  $('preset-btn').addEventListener('click', () => {
    const open = !menus.isOpen('preset');
    closeMenu();
    if (!open) return;
    menus.toggle('preset');
    // The user's presets may have changed in another instance since.
    send(EVENT.presetRefresh, 1);
  });

  // Rows are built from the session; a click finds its entry by its data.
  $('preset-items').addEventListener('click', (e) => {
    const act = e.target.closest('[data-act]');
    if (!act) return;
    const name = act.dataset.name;
    switch (act.dataset.act) {
      case 'factory':
        load({ bind: EVENT.presetFactory, value: +act.dataset.index });
        break;
      case 'user':
        load({ bind: EVENT.presetUser, value: name });
        break;
      case 'rename':
        editName({ mode: 'rename', from: name }, name);
        nameField.select();
        break;
      case 'delete':
        // A second click deletes: there is no undo for a file.
        if (state.presetConfirm === name) {
          state.presetConfirm = null;
          render();
          send(EVENT.presetRemove, name);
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
    editName({ mode: 'save' }, state.session.userPreset ? state.session.preset : '');
  });

  nameField.addEventListener('keydown', (e) => {
    // Typing stays in the field; its own undo is the field's.
    e.stopPropagation();
    if (e.key === 'Enter') commitName();
    else if (e.key === 'Escape') {
      state.presetEdit = null;
      render();
    }
  });

  return {
    draw() {
      const s = state.session;
      setText($('preset-label'), presetText(s));
      const none = presetEntries(s).length === 0;
      setProp($('preset-prev'), 'disabled', none);
      setProp($('preset-next'), 'disabled', none);
      const open = menus.isOpen('preset');
      toggleClass($('preset-list'), 'open', open);
      setAttr($('preset-btn'), 'aria-expanded', String(open));
      if (open) buildRows();
      toggleClass(nameField, 'open', open && state.presetEdit != null);
      setText($('preset-save'), state.presetEdit && state.presetEdit.mode === 'save' ? 'Save' : 'Save as…');
      setText($('preset-note'), s.note);
    },
  };
}

export function createHeader(state, send, render, menus) {
  const parts = [historyPart(state, send), presetPart(state, send, render, menus), abPart(state, send)];
  return {
    draw() {
      for (const part of parts) part.draw();
    },
    destroy() {
      for (const part of parts) if (part.destroy) part.destroy();
    },
  };
}
