// Every name the page and the plug-in's editor exchange, written once: the
// parameter binds (both ways, keyed by the page state field each one sets), the
// events the page sends, and the window.KR functions the editor calls. The
// plug-in keeps the same table (editor/PageEvents.h); a test
// (tests/ui/page-event-check.mjs) fails on a name here that the plug-in lacks, on
// a name of the plug-in's missing here, and on a name here that no part of the
// page uses.

export const BIND = {
  tuneOn: 'tune.on',
  tuneKey: 'tune.key',
  pitch: 'pitch',
  width: 'width',
  trimLow: 'trim.low',
  trimMid: 'trim.mid',
  trimHigh: 'trim.high',
  monoBelow: 'mono.below',
  safe: 'safe',
  audition: 'audition',
  output: 'output',
  outMatch: 'output.match',
  assistInt: 'assist.intensity',
};

export const EVENT = {
  ready: 'page.ready',
  assistRun: 'assist.run',
  assistCancel: 'assist.cancel',
  editEnd: 'edit.end',
  undo: 'edit.undo',
  redo: 'edit.redo',
  presetFactory: 'preset.factory',
  presetUser: 'preset.user',
  presetSave: 'preset.save',
  presetRename: 'preset.rename',
  presetRemove: 'preset.remove',
  presetRefresh: 'preset.refresh',
  abSwitch: 'ab.switch',
  abCopy: 'ab.copy',
  helpManual: 'help.manual',
  brandSite: 'brand.site',
  helpTooltips: 'help.tooltips',
};

export const CALL = {
  setParam: 'setParam',
  setMeters: 'setMeters',
  setSession: 'setSession',
  setAssist: 'setAssist',
  assistResult: 'assistResult',
};

// The native event every page event travels in.
export const NATIVE_EVENT = 'krparam';

// The page state field a bind sets, or undefined for a name that is no bind.
const FIELD_OF = Object.fromEntries(Object.entries(BIND).map(([field, bind]) => [bind, field]));
export const fieldOf = (bind) => (Object.hasOwn(FIELD_OF, bind) ? FIELD_OF[bind] : undefined);
