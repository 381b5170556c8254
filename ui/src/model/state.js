// The page state at start: what the page shows until the native side pushes.
import { initialSession } from './session.js';

export function initialState() {
  return {
    width: 137,
    trimLow: 0,
    trimMid: 0,
    trimHigh: 20,
    monoBelow: 120,
    safe: true,
    audition: 'OFF',
    output: 0,
    outMatch: true,
    tuneOn: true,
    tuneKey: 10,
    pitch: 440,
    // The open menu: 'tuneKey', 'pitch', 'margin', 'preset' or null.
    menuOpen: null,
    corr: null,
    bandCorr: null,
    bandHeld: null,
    bandGiven: null,
    monoLoss: null,
    t: 0,
    cloudSeed: 1,
    assist: 'idle',
    assistInt: 'MODERATE',
    assistStale: false,
    asFlashAt: 0,
    // What WIDTH and OUTPUT show while an answer glides in ({ width, output }), or null.
    glide: null,
    tooltips: false,
    tipKey: null,
    tipX: 0,
    tipY: 0,
    tipBelow: false,
    session: initialSession(),
    // The preset menu's name field: null, or { mode: 'save' | 'rename', from }.
    presetEdit: null,
    // The user preset whose delete waits for a second click.
    presetConfirm: null,
  };
}
