import test from 'node:test';
import assert from 'node:assert/strict';
import {
  applySession, stepPreset, presetText, copyText, keyAction, MAX_PRESETS, MAX_NAME,
} from '../../../ui/src/model/session.js';
import { initialState } from '../../../ui/src/model/state.js';

const SESSION = {
  factory: ['Default', 'Neutral', 'Wide Master'],
  user: ['Album', 'Mine'],
  preset: 'Neutral',
  userPreset: false,
  modified: false,
  ab: 'A',
  undo: 'WIDTH',
  redo: '',
  note: '',
};

test('a session call is taken as sent, reports a change only once, and reads wrong kinds as empty', () => {
  const state = initialState();
  assert.equal(applySession(state, SESSION), true);
  assert.deepEqual(state.session, SESSION);
  assert.equal(applySession(state, { ...SESSION }), false, 'the same session again draws nothing');

  const hostile = {
    factory: 'Default',
    user: ['ok', 7, null, '', { name: 'x' }, 'x'.repeat(1000)],
    preset: 12,
    userPreset: 'true',
    modified: 1,
    ab: 'C',
    undo: ['WIDTH'],
    note: 'n'.repeat(5000),
  };
  assert.equal(applySession(state, hostile), true);
  assert.deepEqual(state.session.factory, []);
  assert.deepEqual(state.session.user, ['ok', 'x'.repeat(MAX_NAME)]);
  assert.equal(state.session.preset, '');
  assert.equal(state.session.userPreset, false);
  assert.equal(state.session.modified, false);
  assert.equal(state.session.ab, 'A');
  assert.equal(state.session.undo, '');
  assert.equal(state.session.note.length, 300);

  const many = Array.from({ length: MAX_PRESETS + 50 }, (_, i) => 'p' + i);
  applySession(state, { ...SESSION, user: many });
  assert.equal(state.session.user.length, MAX_PRESETS);
  for (const junk of [null, undefined, 3, 'text']) assert.equal(applySession(state, junk), false);
});

test('previous and next go round factory and user presets in menu order', () => {
  const cases = [
    // from, dir, expected [bind, value]
    [{ preset: 'Neutral', userPreset: false }, +1, ['preset.factory', 2]],
    [{ preset: 'Neutral', userPreset: false }, -1, ['preset.factory', 0]],
    [{ preset: 'Wide Master', userPreset: false }, +1, ['preset.user', 'Album']],
    [{ preset: 'Album', userPreset: true }, -1, ['preset.factory', 2]],
    [{ preset: 'Mine', userPreset: true }, +1, ['preset.factory', 0]],
    [{ preset: 'Default', userPreset: false }, -1, ['preset.user', 'Mine']],
    // A user preset named like a factory one is told apart by its kind.
    [{ preset: 'Neutral', userPreset: true }, +1, ['preset.factory', 0]],
    [{ preset: 'Gone', userPreset: true }, -1, ['preset.user', 'Mine']],
  ];
  for (const [from, dir, want] of cases) {
    const got = stepPreset({ ...SESSION, ...from }, dir);
    assert.deepEqual([got.bind, got.value], want, JSON.stringify([from, dir]));
  }
  assert.equal(stepPreset({ ...SESSION, factory: [], user: [] }, +1), null);
});

test('labels: the preset with its change mark, the copy arrow by the live slot', () => {
  assert.equal(presetText({ preset: 'Wide Master', modified: false }), 'Wide Master');
  assert.equal(presetText({ preset: 'Wide Master', modified: true }), 'Wide Master *');
  assert.equal(copyText({ ab: 'A' }), 'A→B');
  assert.equal(copyText({ ab: 'B' }), 'B→A');
});

test('undo and redo keys', () => {
  const cases = [
    [{ key: 'z', ctrlKey: true }, 'edit.undo'],
    [{ key: 'Z', ctrlKey: true, shiftKey: true }, 'edit.redo'],
    [{ key: 'y', ctrlKey: true }, 'edit.redo'],
    [{ key: 'z', metaKey: true }, 'edit.undo'],
    [{ key: 'z', metaKey: true, shiftKey: true }, 'edit.redo'],
    [{ key: 'z' }, null],
    [{ key: 'z', ctrlKey: true, altKey: true }, null],
    [{ key: 'y', ctrlKey: true, shiftKey: true }, null],
    [{ key: 'x', ctrlKey: true }, null],
  ];
  for (const [e, want] of cases) assert.equal(keyAction(e), want, JSON.stringify(e));
});
