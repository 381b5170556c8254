// The page's own estimate of the mono guard: a fixed demonstration programme run
// through a copy of the SAFE governor. Pushed meters replace it display by display.
import { R0, EW, KNEE, REGION, MAXW, MONO_OFF_HZ, NUM_BANDS } from './constants.js';
import { clamp } from './numbers.js';
import { fcs } from './bands.js';

// Share of side energy a 12 dB/octave high-pass at mb leaves in band i; all of
// it while MONO BELOW is off.
export function keep(i, mb, fc) {
  if (mb <= MONO_OFF_HZ) return 1;
  const x = Math.pow(fc[i] / mb, 4);
  return x / (1 + x);
}

// Side-to-mid energy ratio of band i at width w (percent).
export function rOf(i, w, mb, fc) {
  return R0[i] * (w / 100) * (w / 100) * keep(i, mb, fc);
}

export function corrOfR(r) {
  return clamp((1 - r) / (1 + r), -1, 1);
}

// Inverse of corrOfR. A correlation of -1 would divide by zero; the floor keeps
// the ratio finite so the broadband figures and the cloud stay drawable.
export function rOfCorr(c) {
  return (1 - c) / Math.max(1e-6, 1 + c);
}

// Below the knee the correlation is folded softly into (0, KNEE) and the width
// that reaches it is what the band is given.
export function govern(i, asked, mb, fc) {
  const ra = rOf(i, asked, mb, fc);
  const ca = corrOfR(ra);
  if (ca >= KNEE) return { given: asked, r: ra, corr: ca };
  const ct = KNEE * Math.exp((ca - KNEE) / KNEE);
  const rt = (1 - ct) / (1 + ct);
  const base = R0[i] * keep(i, mb, fc);
  const given = Math.min(asked, 100 * Math.sqrt(rt / Math.max(1e-9, base)));
  return { given, r: rt, corr: ct };
}

export function trimOf(state, region) {
  return region === 0 ? state.trimLow : region === 1 ? state.trimMid : state.trimHigh;
}

export function askedWidth(state, i) {
  return clamp(state.width + trimOf(state, REGION[i]), 0, MAXW);
}

// Everything the displays need, from the page state: per-band figures and the
// broadband correlation and mono loss. Pushed values win over the estimate.
export function model(state) {
  const fc = fcs(state);
  const mb = state.monoBelow;
  const bands = [];
  for (let i = 0; i < NUM_BANDS; i++) {
    const asked = askedWidth(state, i);
    let given, r, corr;
    if (state.safe) {
      ({ given, r, corr } = govern(i, asked, mb, fc));
    } else {
      given = asked;
      r = rOf(i, asked, mb, fc);
      corr = corrOfR(r);
    }
    if (state.bandGiven) given = state.bandGiven[i];
    if (state.bandCorr) {
      corr = state.bandCorr[i];
      r = rOfCorr(corr);
    }
    const held = state.bandHeld ? state.bandHeld[i] : state.safe && asked - given >= 1;
    bands.push({ fc: fc[i], asked, given, r, corr, held });
  }
  let num = 0;
  let den = 0;
  for (let i = 0; i < NUM_BANDS; i++) {
    num += EW[i] * bands[i].r;
    den += EW[i];
  }
  const R = num / den;
  const overall = state.corr != null ? state.corr : corrOfR(R);
  const monoLoss = state.monoLoss != null ? state.monoLoss : -10 * Math.log10(1 + R);
  return { fc, bands, R, overall, monoLoss };
}
