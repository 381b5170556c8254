import test from 'node:test';
import assert from 'node:assert/strict';
import { fcs, fmtHz } from '../../../ui/src/model/bands.js';
import { STD } from '../../../ui/src/model/constants.js';
import { bar } from '../../../ui/src/model/bandDisplay.js';

const close = (a, b, tol = 0.01) => assert.ok(Math.abs(a - b) <= tol, `${a} vs ${b}`);

test('fcs: fixed grid with TUNE off, whatever key and pitch', () => {
  assert.deepEqual(fcs({ tuneOn: false, tuneKey: 4, pitch: 432 }), STD);
});

test('fcs: key note octaves from the lowest octave in (20.5, 41] Hz', () => {
  const g = fcs({ tuneOn: true, tuneKey: 10, pitch: 440 });
  [24.5, 49.0, 98.0, 196.0, 392.0, 784.0, 1568, 3136, 6272, 12544].forEach((f, i) =>
    close(g[i], f, 0.02 * (i + 1)),
  );
  const cases = [
    // [key, pitch, band 0]
    [0, 440, 27.5], // A
    [0, 432, 27.0],
    [3, 440, 32.703], // C
    [11, 440, 25.957], // G#
    [-1, 440, 25.957], // wraps round to G#
    [23, 440, 25.957],
  ];
  for (const [tuneKey, pitch, f0] of cases) {
    const c = fcs({ tuneOn: true, tuneKey, pitch });
    close(c[0], f0);
    assert.ok(c[0] > 20.5 && c[0] <= 41);
    for (let i = 1; i < 10; i++) close(c[i] / c[i - 1], 2, 1e-9);
  }
});

test('fmtHz: whole Hz below 1000, k with at most one decimal above', () => {
  const cases = [
    [24.4997, '24'],
    [49, '49'],
    [196, '196'],
    [999.4, '999'],
    [999.6, '1000'],
    [1000, '1k'],
    [1567.98, '1.6k'],
    [2000, '2k'],
    [3135.96, '3.1k'],
    [6271.93, '6.3k'],
    [12543.85, '12.5k'],
    [16000, '16k'],
    [31.25, '31'],
    [62.5, '63'], // halves go up
  ];
  for (const [f, s] of cases) assert.equal(fmtHz(f), s, `fmtHz(${f})`);
});

test('bar: edges on whole pixels, so a change too small to move a pixel changes nothing', () => {
  // [correlation, a nearby correlation drawn the same, top, height]
  const cases = [
    [0.5, 0.501, 58, 44],
    [0.912, 0.914, 22, 80],
    [-0.35, -0.351, 102, 14],
    [0.01, 0.02, 99, 3],
    [-0.02, -0.07, 102, 3],
  ];
  for (const [c, near, top, height] of cases) {
    const g = bar(4, c, false);
    assert.deepEqual([g.top, g.height], [top, height], `correlation ${c}`);
    assert.deepEqual(bar(4, near, false), g, `${near} draws like ${c}`);
  }
  // Whole pixels still follow the value.
  assert.notEqual(bar(4, 0.5, false).height, bar(4, 0.52, false).height);
});
