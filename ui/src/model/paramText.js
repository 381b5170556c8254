// Each parameter's text, as the plug-in gives it to hosts: the value a typed field and a
// screen reader show, and what a typed text means. The same table of cases holds this
// and the plug-in's own functions together (tests/ui/parameter-texts.json).
import { KNOBS } from './knob.js';
import { AUDITIONS, INTENSITIES, NOTES, PITCHES, MONO_OFF_HZ, MINUS } from './constants.js';

const number = (name, knob, unit) => ({ name, kind: 'number', ...KNOBS[knob], unit });
const toggle = (name) => ({ name, kind: 'toggle' });
const choice = (name, texts) => ({ name, kind: 'choice', choices: texts.map(String) });

// By parameter identifier, with the name hosts show; ranges and steps are the knobs' own.
export const PARAMS = {
  width: number('Width', 'width', '%'),
  monoBelow: number('Mono Below', 'monoBelow', 'Hz'),
  safe: toggle('Safe'),
  output: number('Output', 'output', 'dB'),
  trim_low: number('Trim Low', 'trimLow', '%'),
  trim_mid: number('Trim Mid', 'trimMid', '%'),
  trim_high: number('Trim High', 'trimHigh', '%'),
  audition: choice('Audition', AUDITIONS),
  auto_match: toggle('Output Match'),
  assist_intensity: choice('ASSIST Margin', INTENSITIES),
  assist_run: toggle('ASSIST Run'),
  tuneOn: toggle('Tune'),
  tuneKey: choice('Key', NOTES),
  pitch: choice('Pitch', PITCHES),
};

// The parameter each knob of the page sets.
export const PARAM_OF_KNOB = { width: 'width', trimLow: 'trim_low', trimMid: 'trim_mid', trimHigh: 'trim_high', monoBelow: 'monoBelow', output: 'output' };

const decimalsOf = (step) => (step >= 1 ? 0 : Math.round(-Math.log10(step)));

// A plain value clamped to the range and on the nearest step.
export function snapToLegal(id, plain) {
  const p = PARAMS[id];
  const v = Math.min(p.max, Math.max(p.min, plain));
  const snapped = p.min + Math.round((v - p.min) / p.step) * p.step;
  const d = decimalsOf(p.step);
  return Math.min(p.max, Math.max(p.min, Number(snapped.toFixed(d))));
}

// "118 %", "−0.3 dB" (U+2212), "120 Hz", "Off", a choice's name; never a negative zero.
export function valueText(id, plain) {
  const p = PARAMS[id];
  if (p.kind === 'toggle') return plain >= 0.5 ? 'On' : 'Off';
  if (p.kind === 'choice') return p.choices[Math.min(p.choices.length - 1, Math.max(0, Math.trunc(plain)))];
  if (id === 'monoBelow' && plain <= MONO_OFF_HZ) return 'Off';
  const v = snapToLegal(id, plain);
  const digits = Math.abs(v).toFixed(decimalsOf(p.step));
  const zero = Number(digits) === 0;
  const sign = zero ? '' : v < 0 ? MINUS : p.min < 0 ? '+' : '';
  return sign + digits + ' ' + p.unit;
}

const NUMBER = /^([-+\u2212]?)(\d+(?:[.,]\d*)?|[.,]\d+)\s*(.*)$/;

// The plain value a typed text means (clamped, on the step), or null when it cannot be
// read: bare numbers, numbers with the unit, a comma as the decimal sign, "k" for kHz,
// "off"/"on" for switches and MONO BELOW's "off", a choice's name in any case.
export function parseValue(id, typed) {
  const p = PARAMS[id];
  const text = String(typed).trim().toLowerCase();
  if (text === '') return null;
  if (p.kind === 'toggle') return text === 'on' || text === '1' ? 1 : text === 'off' || text === '0' ? 0 : null;
  if (p.kind === 'choice') {
    const i = p.choices.findIndex((c) => c.toLowerCase() === text);
    return i < 0 ? null : i;
  }
  if (id === 'monoBelow' && text === 'off') return p.min;
  const m = NUMBER.exec(text);
  if (!m) return null;
  let v = Number(m[2].replace(',', '.')) * (m[1] === '-' || m[1] === MINUS ? -1 : 1);
  const rest = m[3].trim();
  const unit = p.unit.toLowerCase();
  if (unit === 'hz' && (rest === 'k' || rest === 'khz')) v *= 1000;
  else if (rest !== '' && rest !== unit) return null;
  return Number.isFinite(v) ? snapToLegal(id, v) : null;
}
