// window.KR: the page's only contact with the native side.

// Calls the native side's onParam if it exists; the page never depends on it.
export function _bind(bind, value) {
  const kr = window.KR;
  const f = kr && kr.onParam;
  if (typeof f !== 'function') return;
  try {
    f.call(kr, bind, value);
  } catch (_) {
    /* the native side's failure is not the page's */
  }
}

export function installBridge(api) {
  const kr = window.KR || (window.KR = {});
  if (typeof kr.onParam !== 'function') kr.onParam = function () {};
  kr.setParam = api.setParam;
  kr.setMeters = api.setMeters;
  kr.setCorrelation = api.setCorrelation;
  kr.setAssist = api.setAssist;
  kr.assistResult = api.assistResult;
  return kr;
}
