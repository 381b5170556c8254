import test from 'node:test';
import assert from 'node:assert/strict';
import {
  offlineAssist, glideAt, assistVisuals, glowShadow, assistLabel, marginRow,
} from '../../../ui/src/model/assist.js';
import { initialState } from '../../../ui/src/model/state.js';
import { ASSIST_T } from '../../../ui/src/model/constants.js';
import { fcs } from '../../../ui/src/model/bands.js';
import { rOf, corrOfR, askedWidth } from '../../../ui/src/model/guard.js';

test('offline ASSIST proposal for each margin from the initial state', () => {
  const want = { MILD: 93, MODERATE: 112, AGGRESSIVE: 133 };
  for (const [assistInt, width] of Object.entries(want)) {
    assert.deepEqual(offlineAssist({ ...initialState(), assistInt }), { width, output: 0 });
  }
});

test('offline ASSIST leaves the worst band of the demonstration at the margin the menu states', () => {
  // Ungoverned correlation of the worst band at a WIDTH (the trims of the initial state apply).
  const worstAt = (state, width) => {
    const s = { ...state, width };
    const fc = fcs(s);
    return Math.min(...fc.map((_, i) => corrOfR(rOf(i, askedWidth(s, i), s.monoBelow, fc))));
  };
  for (const assistInt of ['MILD', 'MODERATE', 'AGGRESSIVE']) {
    const state = { ...initialState(), assistInt };
    const { width } = offlineAssist(state);
    const margin = ASSIST_T[assistInt];
    assert.equal(marginRow(assistInt).worst, 'worst +' + margin.toFixed(2));
    // Rounded to a whole percent: at the answer the band is within a hair of the margin,
    // and one percent wider it is past it.
    assert.ok(Math.abs(worstAt(state, width) - margin) < 0.01, assistInt);
    assert.ok(worstAt(state, width + 1) < margin, assistInt);
  }
});

test('offline ASSIST follows the trims and stays within 0 … 220', () => {
  const base = offlineAssist(initialState()).width;
  // The high region decides here; a smaller high trim leaves room for more WIDTH.
  const lessHigh = offlineAssist({ ...initialState(), trimHigh: 0 }).width;
  assert.equal(lessHigh, base + 20);
  // The same trim everywhere shifts the proposal by exactly that much.
  const flat = (d, assistInt) =>
    offlineAssist({ ...initialState(), trimLow: d, trimMid: d, trimHigh: d, assistInt }).width;
  assert.equal(flat(30, 'MILD'), flat(0, 'MILD') - 30);
  assert.equal(flat(-20, 'AGGRESSIVE'), flat(0, 'AGGRESSIVE') + 20);
  const wide = offlineAssist({ ...initialState(), trimHigh: -50, trimMid: -50, trimLow: -50, monoBelow: 400, tuneOn: false });
  assert.ok(wide.width <= 220);
});

test('glide: cubic ease-out over 500 ms, exact at the end', () => {
  const from = { width: 100, output: -6 };
  const to = { width: 200, output: 0 };
  assert.deepEqual(glideAt(from, to, 0), { width: 100, output: -6, done: false });
  const half = glideAt(from, to, 250);
  assert.equal(half.width, 100 + 100 * 0.875);
  assert.equal(half.output, -6 + 6 * 0.875);
  assert.equal(half.done, false);
  assert.deepEqual(glideAt(from, to, 500), { width: 200, output: 0, done: true });
  assert.deepEqual(glideAt(from, to, 9000), { width: 200, output: 0, done: true });
});

test('ASSIST visuals by state', () => {
  const s = initialState();
  s.t = 0; // pulse 0.5
  s.assist = 'listening';
  const l = assistVisuals(s, 0);
  assert.equal(l.rings, 0.4);
  assert.equal(l.glow, 0.5);
  assert.ok(Math.abs(l.overlay - 0.26) < 1e-12 && Math.abs(l.dot - 0.65) < 1e-12);
  s.assist = 'set';
  s.asFlashAt = 1000;
  const at = assistVisuals(s, 1225); // half-way through the flash
  assert.equal(at.rings, 1);
  assert.ok(Math.abs(at.overlay - 0.4) < 1e-12);
  assert.ok(Math.abs(at.glow - 0.5) < 1e-12);
  s.assistStale = true;
  assert.equal(assistVisuals(s, 5000).rings, 0);
  assert.equal(assistVisuals(s, 5000).overlay, 0);
  s.assist = 'idle';
  s.asFlashAt = 0;
  assert.deepEqual(assistVisuals(s, 5000), { rings: 0, overlay: 0, dot: 1, glow: 0 });
  assert.equal(glowShadow(0), '0 0 0 1px rgba(212,83,126,0.45), 0 4px 16px rgba(212,83,126,0.30)');
  assert.equal(glowShadow(1), '0 0 0 1px rgba(212,83,126,0.45), 0 4px 16px rgba(212,83,126,0.60)');
  assert.deepEqual(['idle', 'listening', 'set'].map(assistLabel), ['ASSIST', 'LISTENING…', 'ASSIST ✓']);
  assert.deepEqual(['MILD', 'MODERATE', 'AGGRESSIVE'].map((n) => marginRow(n).worst), [
    'worst +0.30', 'worst +0.15', 'worst +0.00',
  ]);
});
