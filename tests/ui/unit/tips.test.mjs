import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { TIPS, tipPlacement, tipOf } from '../../../ui/src/model/tips.js';
import { initialState } from '../../../ui/src/model/state.js';
import { BIND } from '../../../ui/src/model/events.js';

const KEYS = [
  'glass.gonio', 'glass.guard', 'glass.bands', 'read.worst', 'read.loss', 'read.width',
  'read.overall', 'width', 'trim', 'trim.low', 'trim.mid', 'trim.high', 'mono.below', 'safe',
  'audition', 'output', 'output.match', 'tune.on', 'tune.key', 'pitch', 'assist',
  'assist.intensity', 'help.tooltips', 'help.manual', 'edit.undo', 'edit.redo', 'preset',
  'preset.prev', 'preset.next', 'ab.switch', 'ab.copy',
];

test('every element that carries a data-bind has a tooltip, and no tooltip is orphaned', () => {
  assert.deepEqual(Object.keys(TIPS).sort(), KEYS.slice().sort());
  const html = readFileSync(new URL('../../../ui/src/page.html', import.meta.url), 'utf8');
  const inPage = [...html.matchAll(/data-bind="([^"]+)"/g)].map((m) => m[1]);
  const all = new Set([...inPage, ...Object.values(BIND)]);
  assert.deepEqual([...all].sort(), KEYS.slice().sort());
  for (const k of KEYS) assert.ok(TIPS[k].title && TIPS[k].body, k);
});

test('the header\'s tooltips name the step undo and redo would take, and the copy\'s direction', () => {
  const state = initialState();
  assert.match(tipOf('edit.undo', state).body, /^Nothing to take back yet/);
  assert.match(tipOf('edit.redo', state).body, /^Nothing to do again/);
  state.session.undo = 'preset Wide Master';
  state.session.redo = 'WIDTH';
  state.session.ab = 'B';
  assert.equal(tipOf('edit.undo', state).body, 'Takes back the last change made here: preset Wide Master. Ctrl+Z.');
  assert.equal(tipOf('edit.redo', state).body, 'Does again what undo took back: WIDTH. Ctrl+Shift+Z.');
  assert.equal(tipOf('ab.copy', state).body, 'Copies the live setting B over A, to try a change against it.');
  assert.equal(tipOf('width', state).body, TIPS.width.body);
  assert.equal(tipOf('no.such', state), null);
});

test('texts keep their typography', () => {
  assert.equal(TIPS['tune.on'].body,
    'Tunes the ten octave bands to the song’s key, so every bar sits on the key note’s own octaves. Off returns the standard 31 Hz – 16 kHz grid.');
  assert.equal(TIPS.assist.body,
    'Press, then play 4–8 bars. Sets WIDTH as far as the chosen margin allows and matches OUTPUT. Press ASSIST ✓ to release it — the settings stay, the knobs are yours.');
  assert.equal(TIPS['assist.intensity'].body,
    'How close to the floor ASSIST widens: MILD keeps the worst band at +0.30 · MODERATE +0.15 · AGGRESSIVE +0.00, right where the governor starts to hold.');
  assert.equal(TIPS['trim.low'].title, 'TRIM · LOW');
  assert.ok(TIPS['glass.bands'].body.includes('▼ HELD'));
  assert.ok(TIPS.output.body.includes('±12 dB'));
});

test('placement: below near the top, above elsewhere, x kept 114 px inside', () => {
  const root = { left: 0, top: 0, width: 1024, height: 600, bottom: 600 };
  const rect = (left, top, width, height) => ({ left, top, width, height, bottom: top + height });
  const cases = [
    // [element rect, expected anchor]
    [rect(32, 420, 88, 110), { x: 114, y: 412, below: false }], // WIDTH knob: clamped
    [rect(820, 19, 26, 26), { x: 833, y: 53, below: true }], // "!" button
    [rect(960, 19, 60, 26), { x: 910, y: 53, below: true }], // right clamp
    [rect(400, 119.4, 100, 20), { x: 450, y: 147, below: true }],
    [rect(400, 120, 100, 20), { x: 450, y: 112, below: false }],
    [rect(24.5, 553.2, 50, 30), { x: 114, y: 545, below: false }],
  ];
  for (const [r, want] of cases) assert.deepEqual(tipPlacement(r, root), want);
  // A root drawn at another scale to fit the window: the same anchors, in its own pixels.
  for (const scale of [0.75, 1.5, 2]) {
    const scaled = (q) => rect(q.left * scale, q.top * scale, q.width * scale, q.height * scale);
    for (const [r, want] of cases) assert.deepEqual(tipPlacement(scaled(r), scaled(root), scale), want, `at ${scale}`);
  }
  // Offsets are taken relative to the root wherever it sits.
  const moved = { left: 100, top: 40, width: 1024, height: 600, bottom: 640 };
  assert.deepEqual(tipPlacement(rect(520, 500, 100, 20), moved), { x: 470, y: 452, below: false });
});
