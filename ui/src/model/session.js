// What the header shows: the presets, the A/B slot and the undo history, as the
// native side last sent them (KR.setSession), and what its controls send.
import { EVENT } from './events.js';

// The most presets a menu lists, and the longest name a preset has (the plug-in's
// own, held to it by tests/ui/parameter-table-check.mjs); the native side never
// sends more, and anything beyond is not the page's to draw.
export const MAX_PRESETS = 500;
export const MAX_NAME = 64;

// The demonstration (no native side) has no presets and no history.
export function initialSession() {
  return {
    factory: [],
    user: [],
    preset: 'Default',
    userPreset: false,
    modified: false,
    ab: 'A',
    undo: '',
    redo: '',
    note: '',
  };
}

const text = (v, max = MAX_NAME) => (typeof v === 'string' ? v.slice(0, max) : '');

function names(v) {
  if (!Array.isArray(v)) return [];
  return v.slice(0, MAX_PRESETS).filter((n) => typeof n === 'string' && n !== '').map((n) => text(n));
}

// Takes a session call's object into the page state; a field of the wrong kind
// reads as empty. Returns whether anything the header shows changed.
export function applySession(state, o) {
  if (!o || typeof o !== 'object') return false;
  const next = {
    factory: names(o.factory),
    user: names(o.user),
    preset: text(o.preset),
    userPreset: o.userPreset === true,
    modified: o.modified === true,
    ab: o.ab === 'B' ? 'B' : 'A',
    undo: text(o.undo, 200),
    redo: text(o.redo, 200),
    note: text(o.note, 300),
  };
  const changed = JSON.stringify(next) !== JSON.stringify(state.session);
  state.session = next;
  return changed;
}

// The preset menu's label: the name, marked when the setting has changed since.
export function presetText(s) {
  return s.modified ? s.preset + ' *' : s.preset;
}

// Every preset in menu order, factory first: [{ bind, value, name }].
export function presetEntries(s) {
  return [
    ...s.factory.map((name, i) => ({ bind: EVENT.presetFactory, value: i, name, user: false })),
    ...s.user.map((name) => ({ bind: EVENT.presetUser, value: name, name, user: true })),
  ];
}

// The preset `dir` (+1 or -1) places from the current one, round the list; from
// a preset that is not listed, the first (or last). Null when there is none.
export function stepPreset(s, dir) {
  const all = presetEntries(s);
  if (all.length === 0) return null;
  const at = all.findIndex((e) => e.name === s.preset && e.user === s.userPreset);
  if (at < 0) return dir > 0 ? all[0] : all[all.length - 1];
  return all[(at + dir + all.length) % all.length];
}

// The copy arrow copies the live slot into the other.
export function copyText(s) {
  return s.ab === 'A' ? 'A→B' : 'B→A';
}

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo (Cmd on a Mac). Anything else is
// not the header's: null.
export function keyAction(e) {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const k = String(e.key).toLowerCase();
  if (k === 'z') return e.shiftKey ? EVENT.redo : EVENT.undo;
  if (k === 'y' && !e.shiftKey) return EVENT.redo;
  return null;
}
