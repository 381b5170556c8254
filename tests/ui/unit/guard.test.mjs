import test from 'node:test';
import assert from 'node:assert/strict';
import { keep, rOf, corrOfR, govern, model } from '../../../ui/src/model/guard.js';
import { KNEE, STD } from '../../../ui/src/model/constants.js';
import { initialState } from '../../../ui/src/model/state.js';
import { shadeWidth } from '../../../ui/src/model/bandDisplay.js';

const close = (a, b, tol = 1e-3) => assert.ok(Math.abs(a - b) <= tol, `${a} vs ${b}`);

test('keep: half the side energy at the corner, little below, nearly all above', () => {
  const fc = [120, 30, 480];
  close(keep(0, 120, fc), 0.5, 1e-12);
  close(keep(1, 120, fc), 1 / 257, 1e-9); // two octaves below: x = 1/256
  close(keep(2, 120, fc), 256 / 257, 1e-9);
});

test('MONO BELOW at its lowest setting is off: no side taken, no shade drawn', () => {
  const fc = [24.5, 49, 98];
  assert.deepEqual(fc.map((_, i) => keep(i, 20, fc)), [1, 1, 1]);
  assert.ok(keep(0, 21, fc) < 1);
  assert.equal(shadeWidth(20, fc[0]), 0);
  assert.ok(shadeWidth(21, fc[0]) > 0);
});

test('rOf and corrOfR: width scales the side ratio quadratically', () => {
  const fc = STD;
  const r100 = rOf(5, 100, 20, fc);
  close(rOf(5, 200, 20, fc), 4 * r100, 1e-12);
  assert.equal(rOf(5, 0, 20, fc), 0);
  assert.equal(corrOfR(0), 1);
  assert.equal(corrOfR(1), 0);
  close(corrOfR(3), -0.5, 1e-12);
  assert.ok(corrOfR(1e9) >= -1);
});

test('govern: untouched above the knee, folded softly below it', () => {
  const fc = STD;
  // Band 0 barely carries side: far above the knee at any width.
  const easy = govern(0, 150, 120, fc);
  assert.equal(easy.given, 150);
  assert.ok(easy.corr >= KNEE);

  // Band 7 at 220 % is pushed far below the knee and gets held.
  const hard = govern(7, 220, 20, fc);
  assert.ok(hard.corr > 0 && hard.corr < KNEE, `corr ${hard.corr}`);
  assert.ok(hard.given < 220);
  // The width given is exactly the one at which the band sits at the held correlation.
  close(corrOfR(rOf(7, hard.given, 20, fc)), hard.corr, 1e-9);
  close(hard.r, (1 - hard.corr) / (1 + hard.corr), 1e-12);
});

test('model: the initial state holds 3.1k and 6.3k and reads 0.57 overall', () => {
  const m = model(initialState());
  const held = m.bands.map((b) => b.held);
  assert.deepEqual(held, [false, false, false, false, false, false, false, true, true, false]);
  close(m.bands[7].corr, 0.036, 0.001);
  close(m.bands[7].asked - m.bands[7].given, 9.09, 0.01);
  close(m.overall, 0.568, 0.001);
  close(m.monoLoss, -1.056, 0.001);
});

test('model: SAFE off gives every band what it asks and holds none', () => {
  const s = { ...initialState(), safe: false };
  const m = model(s);
  assert.ok(m.bands.every((b) => !b.held && b.given === b.asked));
  assert.ok(m.bands[7].corr < 0.036);
});

test('model: asked width is the region trim added and clamped to 0 … 220', () => {
  const s = { ...initialState(), width: 200, trimLow: -50, trimMid: 50, trimHigh: 0 };
  const asked = model(s).bands.map((b) => b.asked);
  assert.deepEqual(asked, [150, 150, 150, 220, 220, 220, 220, 200, 200, 200]);
  const z = { ...initialState(), width: 10, trimLow: -50 };
  assert.equal(model(z).bands[0].asked, 0);
});

test('model: pushed meters replace the estimate display by display', () => {
  const s = initialState();
  s.bandCorr = [0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, -1];
  s.bandGiven = Array(10).fill(120);
  s.bandHeld = [true, false, false, false, false, false, false, false, false, false];
  const m = model(s);
  assert.deepEqual(m.bands.map((b) => b.corr), s.bandCorr);
  assert.deepEqual(m.bands.map((b) => b.given), s.bandGiven);
  assert.deepEqual(m.bands.map((b) => b.held), s.bandHeld);
  // A band at -1 must not make the broadband figures infinite or NaN.
  assert.ok(Number.isFinite(m.R) && Number.isFinite(m.overall) && Number.isFinite(m.monoLoss));
  s.corr = 0.3;
  s.monoLoss = -2;
  const p = model(s);
  assert.equal(p.overall, 0.3);
  assert.equal(p.monoLoss, -2);
});
