// Tooltip texts by data-bind key, and where the box goes.
import { clamp, round } from './numbers.js';
import { ASSIST_T } from './constants.js';

// A margin as the menu shows it: "+0.30".
const signed2 = (v) => '+' + v.toFixed(2);

export const TIPS = {
  'glass.gonio': {
    title: 'GONIOMETER',
    body: 'Mid against side — M vertical, S horizontal, L and R on the dashed diagonals. The pink wedges are the safe cone: a cloud that stays inside them folds to mono without cancelling.',
  },
  'glass.guard': {
    title: 'MONO GUARD',
    body: 'Correlation, the one reference space has — read per octave, because a mix can be safe overall and still cancel in one band.',
  },
  'glass.bands': {
    title: 'CORRELATION PER OCTAVE',
    body: '+1 is mono, the pink line at 0 is the safe floor. A band at or under the floor turns bright; ▼ HELD marks a band the governor is limiting. The shaded region is forced to the centre by MONO BELOW.',
  },
  'read.worst': {
    title: 'WORST BAND',
    body: 'The lowest correlation of the ten octaves and where it is. This is the number that decides how far you can widen.',
  },
  'read.loss': {
    title: 'MONO LOSS',
    body: 'Level that disappears when the mix folds to mono. Under 1.5 dB is inaudible on most material.',
  },
  'read.width': {
    title: 'ASKED / GIVEN',
    body: 'The WIDTH you asked for against what the most-limited band actually gets, and where the governor is working.',
  },
  'read.overall': {
    title: 'OVERALL',
    body: 'Broadband correlation — the same read the Quillon shows.',
  },
  width: {
    title: 'WIDTH',
    body: 'Side gain in M/S — phase-safe, so mono never comb-filters. 100 % is the mix as it arrived; below narrows, above widens. With SAFE on, each band stops where its own correlation meets the floor.',
  },
  trim: {
    title: 'BAND TRIM',
    body: 'Offsets WIDTH per region: LOW is the bottom three octaves, MID the middle four, HIGH the top three. Widen the air without touching the body.',
  },
  'trim.low': {
    title: 'TRIM · LOW',
    body: 'Adds to or takes from WIDTH in the bottom three octaves, ±50 %. Snaps to zero.',
  },
  'trim.mid': {
    title: 'TRIM · MID',
    body: 'Adds to or takes from WIDTH in the middle four octaves, ±50 %. Snaps to zero.',
  },
  'trim.high': {
    title: 'TRIM · HIGH',
    body: 'Adds to or takes from WIDTH in the top three octaves, ±50 %. Snaps to zero.',
  },
  'mono.below': {
    title: 'MONO BELOW',
    body: 'Everything under this is forced to the centre, so the bass stays mono however wide the top goes. 120 Hz suits most masters.',
  },
  safe: {
    title: 'SAFE · PER-BAND GOVERNOR',
    body: 'The guard. On, no band can be widened past the safe floor — each octave is held on its own, so one hot band never costs the rest their width. Off, there is no ceiling.',
  },
  audition: {
    title: 'AUDITION',
    body: 'MONO plays the fold-down. DIFF plays only what mono loses. One at a time; press again to return to stereo. Monitoring only — never printed.',
  },
  output: {
    title: 'OUTPUT',
    body: 'Trim after the widener, ±12 dB. Snaps to zero.',
  },
  'output.match': {
    title: 'MATCHED',
    body: 'Auto-match holds the level steady as WIDTH moves, so wider never just means louder. Click to switch it off.',
  },
  'tune.on': {
    title: 'TUNE',
    body: 'Tunes the ten octave bands to the song’s key, so every bar sits on the key note’s own octaves. Off returns the standard 31 Hz – 16 kHz grid.',
  },
  'tune.key': {
    title: 'KEY',
    body: 'The key the bands are tuned to.',
  },
  pitch: {
    title: 'PITCH',
    body: 'Concert reference: 440 or 432 Hz.',
  },
  assist: {
    title: 'ASSIST',
    body: 'Press, then play 4–8 bars. Sets WIDTH as far as the chosen margin allows and matches OUTPUT. Press ASSIST ✓ to release it — the settings stay, the knobs are yours.',
  },
  'assist.intensity': {
    title: 'MARGIN',
    body:
      'How close to the floor ASSIST widens: MILD keeps the worst band at ' + signed2(ASSIST_T.MILD) +
      ' · MODERATE ' + signed2(ASSIST_T.MODERATE) + ' · AGGRESSIVE ' + signed2(ASSIST_T.AGGRESSIVE) +
      ', right where the governor starts to hold.',
  },
  'edit.undo': {
    title: 'UNDO',
    body: (s) =>
      s.session.undo
        ? 'Takes back the last change made here: ' + s.session.undo + '. Ctrl+Z.'
        : 'Nothing to take back yet. Every change made here — a drag, a click, a preset, A/B, an ASSIST answer — is one step. Ctrl+Z.',
  },
  'edit.redo': {
    title: 'REDO',
    body: (s) =>
      s.session.redo
        ? 'Does again what undo took back: ' + s.session.redo + '. Ctrl+Shift+Z.'
        : 'Nothing to do again: redo follows undo. Ctrl+Shift+Z.',
  },
  preset: {
    title: 'PRESET',
    body: 'Factory presets and your own. A star marks a setting changed since its preset was loaded. Save, rename and delete your own at the foot of the list.',
  },
  'preset.prev': {
    title: 'PREVIOUS PRESET',
    body: 'Loads the preset above this one in the list.',
  },
  'preset.next': {
    title: 'NEXT PRESET',
    body: 'Loads the preset below this one in the list.',
  },
  'ab.switch': {
    title: 'A / B',
    body: 'Two complete settings to compare. Click the other letter to switch; the project keeps both.',
  },
  'ab.copy': {
    title: 'COPY',
    body: (s) =>
      'Copies the live setting ' + s.session.ab + ' over ' + (s.session.ab === 'A' ? 'B' : 'A') +
      ', to try a change against it.',
  },
  'help.tooltips': {
    title: 'TOOLTIPS',
    body: 'You are using it. Hover any control for a one-line explanation; press again to switch the overlay off.',
  },
  'help.manual': {
    title: 'MANUAL',
    body: 'Opens the full KESTRIMA manual for this plugin.',
  },
};

// The tooltip of a key as shown now: some bodies name the state they describe.
export function tipOf(key, state) {
  const tip = key != null ? TIPS[key] : null;
  if (!tip) return null;
  return { title: tip.title, body: typeof tip.body === 'function' ? tip.body(state) : tip.body };
}

export const TIP_HALF = 114;
export const TIP_GAP = 8;
export const TIP_BELOW_ABOVE = 120;

// Anchor of the box for element rect r inside root rect b (both viewport boxes),
// in the root's own pixels: the embedded page may draw the root `scale` times its
// size to fit the window, and the box is placed inside the root.
export function tipPlacement(r, b, scale = 1) {
  const top = (r.top - b.top) / scale;
  const below = top < TIP_BELOW_ABOVE;
  const x = round(clamp((r.left - b.left + r.width / 2) / scale, TIP_HALF, b.width / scale - TIP_HALF));
  const y = below ? round((r.bottom - b.top) / scale + TIP_GAP) : round(top - TIP_GAP);
  return { x, y, below };
}
