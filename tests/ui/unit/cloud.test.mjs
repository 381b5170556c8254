import test from 'node:test';
import assert from 'node:assert/strict';
import { makeRandom, cloudPoints, cloudMoves, clockAt, GONIO } from '../../../ui/src/model/cloud.js';
import { PK1, PK2 } from '../../../ui/src/model/constants.js';

test('random source: the seeded linear congruential sequence', () => {
  const r = makeRandom(1);
  // s0 = 1 * 9301 + 49297 = 58598; then s = (s * 9301 + 49297) mod 233280.
  let s = 58598;
  for (let i = 0; i < 5; i++) {
    s = (s * 9301 + 49297) % 233280;
    assert.equal(r(), s / 233280);
  }
  assert.deepEqual(cloudPoints(7, 0.3, 'OFF'), cloudPoints(7, 0.3, 'OFF'));
  assert.notDeepEqual(cloudPoints(7, 0.3, 'OFF'), cloudPoints(8, 0.3, 'OFF'));
});

test('clock: 33 ms ticks, a new cloud every third tick', () => {
  assert.deepEqual(clockAt(0), { t: 0, cloudSeed: 1 });
  assert.equal(clockAt(2).cloudSeed, 1);
  assert.equal(clockAt(3).cloudSeed, 2);
  assert.ok(Math.abs(clockAt(30).t - 0.99) < 1e-12);
});

test('cloud: points stay in the circle, colour tells inside or outside the cone', () => {
  const pts = cloudPoints(3, 0.4, 'OFF');
  assert.ok(pts.length > 150 && pts.length <= 190, `${pts.length} points`);
  for (const p of pts) {
    assert.ok(Math.hypot(p.x - GONIO.cx, p.y - GONIO.cy) <= 102);
    const sd = Math.abs(p.x - GONIO.cx);
    const m = Math.abs(GONIO.cy - p.y);
    assert.equal(p.color, sd > m ? PK1 : PK2);
    assert.ok(p.r >= 1.5 && p.r <= 2.8 && p.opacity >= 0.35 && p.opacity <= 0.85);
  }
  assert.ok(pts.some((p) => p.color === PK1) && pts.some((p) => p.color === PK2));
});

test('cloud: MONO collapses onto the M axis, DIFF onto the S axis, R sets the width', () => {
  const mono = cloudPoints(5, 0.4, 'MONO');
  assert.ok(mono.length > 0 && mono.every((p) => p.x === GONIO.cx));
  const diff = cloudPoints(5, 0.4, 'DIFF');
  assert.ok(diff.length > 0 && diff.every((p) => p.y === GONIO.cy));
  const spread = (pts) => Math.max(...pts.map((p) => Math.abs(p.x - GONIO.cx)));
  assert.ok(spread(cloudPoints(5, 0.05, 'OFF')) < spread(cloudPoints(5, 0.6, 'OFF')));
  assert.ok(cloudPoints(5, -1, 'OFF').every((p) => p.x === GONIO.cx), 'a negative R draws no side');
});

test('cloud: a width change that moves no point by half a pixel needs no new drawing', () => {
  const xs = (seed, R) => cloudPoints(seed, R, 'OFF').map((p) => p.x);
  for (const R of [0.02, 0.3, 1.5]) {
    for (const f of [0.999, 1.003, 0.997, 1.2]) {
      const moved = cloudMoves(R, R * f);
      let most = 0;
      for (let seed = 1; seed < 60; seed++) {
        const a = xs(seed, R);
        const b = xs(seed, R * f);
        // The same seed keeps its points unless one crosses the circle's edge.
        if (a.length === b.length) a.forEach((x, i) => (most = Math.max(most, Math.abs(x - b[i]))));
      }
      if (!moved) assert.ok(most < 0.5, `R ${R} × ${f}: a point moved ${most} px`);
      else assert.ok(most >= 0.25, `R ${R} × ${f}: redrawn for ${most} px`);
    }
  }
  assert.equal(cloudMoves(0.3, 0.3), false);
  assert.equal(cloudMoves(0, 0.01), true);
  assert.equal(cloudMoves(-1, 0), false, 'no side either way');
});
