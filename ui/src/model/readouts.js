// Texts and colours of the read-outs, the switch status lines and the knob faces.
import { PK1, PK2, PK5, MUTE, MINUS, EN_DASH, MONO_OFF_HZ } from './constants.js';
import { round, signed } from './numbers.js';
import { fmtHz } from './bands.js';

export function assistFresh(state) {
  return state.assist === 'set' && !state.assistStale;
}

export function heldBands(m) {
  const h = [];
  m.bands.forEach((b, i) => {
    if (b.held) h.push(i);
  });
  return h;
}

export function worstBand(m) {
  let w = 0;
  for (let i = 1; i < m.bands.length; i++) if (m.bands[i].corr < m.bands[w].corr) w = i;
  return w;
}

export function worstReadout(state, m) {
  const wi = worstBand(m);
  const b = m.bands[wi];
  const c = b.corr;
  const nm = fmtHz(b.fc);
  let text;
  let color;
  if (c < -0.02) {
    text = nm + ' UNDER THE FLOOR · ease width';
    color = PK1;
  } else if (c <= 0.05) {
    text = nm + ' AT THE FLOOR · ' + (b.held ? 'held' : 'ease width');
    color = PK1;
  } else if (c < 0.4) {
    text = nm + ' · WIDE' + (b.held ? ' · held' : '');
    color = PK2;
  } else {
    text = nm + ' · MONO-SAFE';
    color = PK5;
  }
  if (assistFresh(state) && c > 0.05) text += ' · hold ✓';
  return { value: signed(c), text, color, band: wi };
}

export function lossReadout(m) {
  const loss = Math.abs(m.monoLoss);
  const under = loss < 1.5;
  const digits = loss.toFixed(1);
  return {
    // A loss too small to show reads as none, never as a negative zero.
    value: (Number(digits) === 0 ? '' : MINUS) + digits + ' dB',
    text: under ? '✓ under 1.5 dB' : '↓ ease width',
    color: under ? PK2 : PK1,
  };
}

// "98–392", "3.1–6.3k", or one label when first and last agree.
export function bandRange(first, last) {
  if (first === last) return first;
  if (first.endsWith('k') && last.endsWith('k')) return first.slice(0, -1) + EN_DASH + last;
  return first + EN_DASH + last;
}

export function widthReadout(state, m) {
  const h = heldBands(m);
  let maxRed = 0;
  for (const i of h) maxRed = Math.max(maxRed, m.bands[i].asked - m.bands[i].given);
  if (h.length === 0) maxRed = 0;
  const value = round(state.width) + ' / ' + round(state.width - maxRed) + '%';
  if (!state.safe) return { value, text: 'NO CEILING', color: PK1 };
  if (h.length) {
    const range = bandRange(fmtHz(m.bands[h[0]].fc), fmtHz(m.bands[h[h.length - 1]].fc));
    return {
      value,
      text: 'governor ' + MINUS + Math.max(1, round(maxRed)) + '% at ' + range,
      color: PK2,
    };
  }
  return { value, text: 'governor armed', color: MUTE };
}

export function overallReadout(m) {
  const c = m.overall;
  if (c > 0.05) return { value: signed(c), text: 'MONO SAFE ✓', color: PK2 };
  if (c >= -0.02) return { value: signed(c), text: 'AT THE FLOOR · ease width', color: PK1 };
  return { value: signed(c), text: 'MONO RISK', color: PK1 };
}

export function safeStatus(state, m) {
  if (!state.safe) return { text: 'NO CEILING', color: PK1 };
  const n = heldBands(m).length;
  if (n > 0) return { text: 'HOLDING ' + n + (n === 1 ? ' BAND' : ' BANDS'), color: PK2 };
  return { text: 'ARMED', color: 'var(--text-mute)' };
}

export function auditionStatus(audition) {
  if (audition === 'MONO') return { text: 'HEARING THE FOLD-DOWN', color: PK2 };
  if (audition === 'DIFF') return { text: 'HEARING WHAT MONO LOSES', color: PK2 };
  return { text: 'STEREO', color: 'var(--text-mute)' };
}

// Knob faces.
export function widthText(v) {
  return round(v) + '%';
}

export function trimText(v) {
  if (v === 0) return '0';
  return (v > 0 ? '+' : MINUS) + Math.abs(v);
}

// At its lowest setting the fold is off, and the face says so.
export function monoBelowText(v) {
  return v <= MONO_OFF_HZ ? 'OFF' : String(round(v));
}

export function outputText(v) {
  if (Math.abs(v) < 0.05) return Math.abs(v).toFixed(1);
  return (v > 0 ? '+' : MINUS) + Math.abs(v).toFixed(1);
}

export function monoBelowCaption(v) {
  return v <= MONO_OFF_HZ ? 'MONO BELOW OFF' : 'MONO BELOW ' + round(v) + ' Hz';
}
