import test from 'node:test';
import assert from 'node:assert/strict';
import {
  applySetParam, applyMeters, applyCorrelation, applySetAssist, assistTarget,
} from '../../../ui/src/model/protocol.js';
import { initialState } from '../../../ui/src/model/state.js';

test('setParam: each bind converts and clamps its value', () => {
  const cases = [
    // [bind, value, state key, expected]
    ['width', 87.6, 'width', 87.6],
    ['width', '150', 'width', 150],
    ['width', 250, 'width', 220],
    ['width', -3, 'width', 0],
    ['trim.low', 12.5, 'trimLow', 13],
    ['trim.mid', -80, 'trimMid', -50],
    ['trim.high', 'x', 'trimHigh', 0],
    ['mono.below', 10, 'monoBelow', 20],
    ['mono.below', 250.5, 'monoBelow', 251],
    ['safe', true, 'safe', true],
    ['safe', 'ON', 'safe', true],
    ['safe', 1, 'safe', true],
    ['safe', 'true', 'safe', false],
    ['safe', 2, 'safe', false],
    ['audition', 2, 'audition', 'DIFF'],
    ['audition', 'mono', 'audition', 'MONO'],
    ['output', -20, 'output', -12],
    ['output', -3.5, 'output', -3.5],
    ['output.match', 0, 'outMatch', false],
    ['assist.intensity', 0, 'assistInt', 'MILD'],
    ['assist.intensity', 'aggressive', 'assistInt', 'AGGRESSIVE'],
    ['tune.on', 0, 'tuneOn', false],
    ['tune.key', 'g', 'tuneKey', 10],
    ['tune.key', 'c#', 'tuneKey', 4],
    ['tune.key', 3, 'tuneKey', 3],
    ['tune.key', 14, 'tuneKey', 2],
    ['pitch', 432, 'pitch', 432],
    ['pitch', '432', 'pitch', 432],
    ['pitch', 441, 'pitch', 440],
  ];
  for (const [bind, v, key, want] of cases) {
    const s = initialState();
    applySetParam(s, bind, v);
    assert.equal(s[key], want, `${bind} ${JSON.stringify(v)}`);
  }
});

test('setParam: values it does not accept leave the state alone', () => {
  const cases = [
    ['audition', 'LOUD'],
    ['audition', 3],
    ['audition', null],
    ['assist.intensity', 'WILD'],
    ['tune.key', 'H'],
    ['tune.key', -1],
    ['tune.key', '3'],
    ['width', 'wide'],
    ['width', NaN],
    ['output', undefined],
    ['mono.below', 'low'],
    ['skin', 'light'],
    ['Width', 50],
    ['nonsense', 1],
  ];
  for (const [bind, v] of cases) {
    const s = initialState();
    const changed = applySetParam(s, bind, v);
    assert.equal(changed, false, `${bind} ${String(v)}`);
    assert.deepEqual(s, initialState(), `${bind} ${String(v)}`);
  }
});

test('setMeters says whether the meters changed what the page shows', () => {
  const s = initialState();
  const m = { correlation: 0.3, monoLoss: -1, bandCorr: Array(10).fill(0.2), bandHeld: Array(10).fill(false), bandGiven: Array(10).fill(100) };
  assert.equal(applyMeters(s, m), true);
  assert.equal(applyMeters(s, structuredClone(m)), false, 'the same meters again');
  assert.equal(applyMeters(s, { ...m, bandGiven: [...m.bandGiven.slice(0, 9), 101] }), true, 'one band given more');
  assert.equal(applyMeters(s, { ...m, correlation: 1.5 }), true);
  assert.equal(applyMeters(s, { ...m, correlation: 2 }), false, 'clamped to the same +1');
  assert.equal(applyMeters(s, null), false);
});

test('setMeters: optional fields, length rule, clamps, negative mono loss', () => {
  const s = initialState();
  applyMeters(s, undefined);
  applyMeters(s, null);
  assert.deepEqual(s, initialState());

  applyMeters(s, { bandCorr: Array(9).fill(0.5) });
  assert.equal(s.bandCorr, null, 'nine entries are ignored');

  const eleven = [2, -3, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9];
  applyMeters(s, { bandCorr: eleven });
  assert.deepEqual(s.bandCorr, [1, -1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]);

  applyMeters(s, { bandHeld: [1, 0, 'x', '', null, true, false, 0, 0, 0] });
  assert.deepEqual(s.bandHeld, [true, false, true, false, false, true, false, false, false, false]);

  applyMeters(s, { bandGiven: [-5, 300, 100, 100, 100, 100, 100, 100, 100, 100] });
  assert.deepEqual(s.bandGiven.slice(0, 3), [0, 220, 100]);

  applyMeters(s, { monoLoss: 2 });
  assert.equal(s.monoLoss, -2);
  applyMeters(s, { monoLoss: -0.7, correlation: 1.4 });
  assert.equal(s.monoLoss, -0.7);
  assert.equal(s.corr, 1);

  // Absent or null fields keep what was pushed before; extra fields are ignored.
  assert.equal(applyMeters(s, { correlation: null, given: 80, monoLossWarn: -1.5 }), false, 'nothing changed');
  assert.equal(s.corr, 1);
  assert.equal(s.monoLoss, -0.7);

  // Junk never turns a display into NaN.
  applyMeters(s, { correlation: 'abc', bandCorr: [NaN, 0, 0, 0, 0, 0, 0, 0, 0, 0] });
  assert.equal(s.corr, 1);
  assert.equal(s.bandCorr[0], 1);
});

test('setCorrelation clamps; setAssist takes only idle and listening', () => {
  const s = initialState();
  applyCorrelation(s, -7);
  assert.equal(s.corr, -1);
  applyCorrelation(s, '0.25');
  assert.equal(s.corr, 0.25);
  assert.equal(applySetAssist(s, 'listening'), true);
  assert.equal(s.assist, 'listening');
  assert.equal(applySetAssist(s, 'set'), false);
  assert.equal(applySetAssist(s, 'LISTENING'), false);
  assert.equal(s.assist, 'listening');
  s.assist = 'set';
  applySetAssist(s, 'idle');
  assert.equal(s.assist, 'idle');
});

test('assistResult target: only while listening, clamped, with fallbacks', () => {
  const s = initialState();
  assert.equal(assistTarget(s, { width: 90 }), null);
  s.assist = 'set';
  assert.equal(assistTarget(s, { width: 90 }), null);
  s.assist = 'listening';
  assert.deepEqual(assistTarget(s, { width: 250, output: 0 }), { width: 220, output: 0 });
  assert.deepEqual(assistTarget(s, { width: 88, output: -20 }), { width: 88, output: -12 });
  assert.deepEqual(assistTarget(s, {}), { width: 137, output: 0 });
  assert.deepEqual(assistTarget(s, undefined), { width: 137, output: 0 });
  assert.deepEqual(assistTarget(s, { width: NaN, output: Infinity }), { width: 137, output: 0 });
  assert.deepEqual(assistTarget(s, { width: null, output: null }), { width: 137, output: 0 });
});
