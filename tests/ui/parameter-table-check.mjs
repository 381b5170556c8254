// Holds the page's copies of the parameters' ranges, steps, resets and choices, and
// of the band regions, the MONO BELOW off threshold and the ASSIST margins, to the
// plug-in's, which the program named by the first argument writes as JSON. Exits 1
// naming every copy that differs.
import { execFileSync } from 'node:child_process';
import { isDeepStrictEqual } from 'node:util';
import { MAXW, TRIM, NOTES, AUDITIONS, INTENSITIES, PITCHES, ASSIST_T, REGION, MONO_OFF_HZ, NUM_BANDS, STD } from '../../ui/src/model/constants.js';
import { KNOBS } from '../../ui/src/model/knob.js';
import { MAX_NAME } from '../../ui/src/model/session.js';
import { initialState } from '../../ui/src/model/state.js';
import { PARAMS, PARAM_OF_KNOB } from '../../ui/src/model/paramText.js';
import { applySetParam, assistTarget } from '../../ui/src/model/protocol.js';
import { BIND } from '../../ui/src/model/events.js';

const [program, eventsProgram] = process.argv.slice(2);
if (!program || !eventsProgram) {
  console.error('usage: parameter-table-check.mjs <program that writes the parameter table> <program that writes the page-event table>');
  process.exit(2);
}
const facts = JSON.parse(execFileSync(program, { encoding: 'utf8' }));
// The parameter each bind drives is the editor's to say.
const paramOfBind = Object.fromEntries(JSON.parse(execFileSync(eventsProgram, { encoding: 'utf8' })).binds.map((b) => [b.name, b.parameter]));
const table = Object.fromEntries(facts.parameters.map((p) => [p.id, p]));

const failures = [];
let count = 0;
function same(what, page, plugin) {
  count++;
  if (!isDeepStrictEqual(page, plugin)) {
    failures.push(`${what}: the page has ${JSON.stringify(page)}, the plug-in ${JSON.stringify(plugin)}`);
  }
}

// Each knob's range, step and double-click reset are its parameter's range, step and default.
for (const knob of Object.keys(KNOBS)) {
  const { min, max, step, reset } = KNOBS[knob];
  const p = table[paramOfBind[BIND[knob]]];
  same(`PARAM_OF_KNOB.${knob}`, PARAM_OF_KNOB[knob], paramOfBind[BIND[knob]]);
  same(`KNOBS.${knob}`, { min, max, step, reset }, { min: p.minimum, max: p.maximum, step: p.step, reset: p.default });
}
same('MAXW', MAXW, table.width.maximum);
for (const id of ['trim_low', 'trim_mid', 'trim_high']) same(`TRIM for ${id}`, [-TRIM, TRIM], [table[id].minimum, table[id].maximum]);

same('AUDITIONS', AUDITIONS, table.audition.choices);
same('INTENSITIES', INTENSITIES, table.assist_intensity.choices);
same('the keys of ASSIST_T', Object.keys(ASSIST_T), table.assist_intensity.choices);
same('the margins of ASSIST_T', Object.values(ASSIST_T), facts.assistMargins);
same('NUM_BANDS', NUM_BANDS, facts.numBands);
same('the bands of STD', STD.length, facts.numBands);
same('REGION', REGION, facts.regionOfBand);
same('MONO_OFF_HZ', MONO_OFF_HZ, facts.monoBelowOffHz);
same('MAX_NAME', MAX_NAME, facts.presetNameLength);
same('NOTES', NOTES, table.tuneKey.choices);
same('PITCHES', PITCHES, table.pitch.choices.map(Number));

// The page's texts know every parameter with its name, kind, unit, range and choices.
same('the parameters the page has texts for', Object.keys(PARAMS), facts.parameters.map((p) => p.id));
for (const [id, p] of Object.entries(PARAMS)) {
  const t = table[id];
  if (!t) continue;
  const plugin = { name: t.name, kind: t.kind };
  if (t.kind === 'number') Object.assign(plugin, { min: t.minimum, max: t.maximum, step: t.step, unit: t.unit });
  if (t.kind === 'choice') plugin.choices = t.choices;
  const page = { name: p.name, kind: p.kind };
  if (p.kind === 'number') Object.assign(page, { min: p.min, max: p.max, step: p.step, unit: p.unit });
  if (p.kind === 'choice') page.choices = p.choices;
  same(`PARAMS.${id}`, page, plugin);
}

// The page's own state takes the plug-in's choices as the plug-in sends them.
const after = (bind, value) => {
  const state = initialState();
  state.assist = 'listening';
  applySetParam(state, bind, value);
  return state;
};
same('mono.below pushed far below and above', [after('mono.below', -1e9).monoBelow, after('mono.below', 1e9).monoBelow],
  [table.monoBelow.minimum, table.monoBelow.maximum]);
same('output pushed far below and above', [after('output', -1e9).output, after('output', 1e9).output],
  [table.output.minimum, table.output.maximum]);
same('an ASSIST answer with output beyond the range', [-1e9, 1e9].map((o) => assistTarget(after('width', 100), { width: 100, output: o }).output),
  [table.output.minimum, table.output.maximum]);
same('width pushed far above', after('width', 1e9).width, table.width.maximum);
same('each pitch pushed as its number', table.pitch.choices.map((c) => after('pitch', Number(c)).pitch), table.pitch.choices.map(Number));

if (failures.length > 0) {
  console.error(`The page's parameter copies differ from the plug-in's table:\n  ${failures.join('\n  ')}`);
  process.exit(1);
}
console.log(`The page's parameter copies agree with the plug-in's table (${count} checks).`);
