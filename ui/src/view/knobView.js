// One knob: glass disc, segment ring, well, bevel and cap, with its read-out.
import { el, svgEl, setText, setAttr, setStyle } from './dom.js';
import { SEGMENTS, segAngle } from '../model/knob.js';

let gradIds = 0;

function defs(svg, id) {
  const d = svgEl('defs', {});
  const glass = svgEl('radialGradient', { id: id + 'g', cx: '50%', cy: '30%', r: '75%' });
  glass.append(svgEl('stop', { offset: '0', 'stop-color': '#444' }), svgEl('stop', { offset: '1', 'stop-color': '#1c1c1c' }));
  const well = svgEl('radialGradient', { id: id + 'w', cx: '50%', cy: '60%', r: '60%' });
  well.append(svgEl('stop', { offset: '0', 'stop-color': '#0c0c0c' }), svgEl('stop', { offset: '1', 'stop-color': '#050505' }));
  const bevel = svgEl('linearGradient', { id: id + 'b', x1: '0', y1: '0', x2: '0', y2: '1' });
  bevel.append(svgEl('stop', { offset: '0', 'stop-color': '#5a5a5a' }), svgEl('stop', { offset: '1', 'stop-color': '#151515' }));
  const cap = svgEl('linearGradient', { id: id + 'c', x1: '0', y1: '0', x2: '0', y2: '1' });
  cap.append(svgEl('stop', { offset: '0', 'stop-color': '#3a3a3a' }), svgEl('stop', { offset: '1', 'stop-color': '#242424' }));
  d.append(glass, well, bevel, cap);
  svg.append(d);
}

// A native range input carries the knob for the keyboard and assistive technology
// (which can set a native range's value, where a scripted slider is not safe in every
// web view); it is invisible over the face, and the face shows its focus.
function rangeInput(range, name) {
  const input = el('input', 'knob-input');
  input.type = 'range';
  input.min = String(range.min);
  input.max = String(range.max);
  input.step = String(range.step);
  input.setAttribute('aria-label', name);
  return input;
}

// size: drawn size in px; opts: {bind, caption, fontSize, small, assistRing, range, name}
export function buildKnob(slot, opts) {
  const id = 'kg' + gradIds++;
  const root = el('div', 'knob' + (opts.small ? ' small' : ''));
  root.dataset.bind = opts.bind;
  const face = el('div', 'knob-face');
  face.style.width = opts.size + 'px';
  face.style.height = opts.size + 'px';
  const svg = svgEl('svg', { viewBox: '0 0 120 120', width: opts.size, height: opts.size });
  defs(svg, id);

  let ring = null;
  if (opts.assistRing) {
    ring = svgEl('g', { opacity: 0 });
    ring.append(
      svgEl('circle', { cx: 60, cy: 60, r: 57, fill: 'none', stroke: 'rgba(212,83,126,0.22)', 'stroke-width': 7 }),
      svgEl('circle', { cx: 60, cy: 60, r: 57, fill: 'none', stroke: '#ED93B1', 'stroke-width': 1.5 }),
    );
    svg.append(ring);
  }
  svg.append(svgEl('circle', { cx: 60, cy: 60, r: 52, fill: `url(#${id}g)` }));

  const segW = opts.small ? 3 : 2.6;
  const segL = opts.small ? 11 : 10;
  const segs = [];
  for (let k = 0; k < SEGMENTS; k++) {
    const r = svgEl('rect', {
      x: 60 - segW / 2,
      y: 60 - 52,
      width: segW,
      height: segL,
      rx: segW / 2,
      fill: '#4F4F4F',
      transform: `rotate(${segAngle(k)} 60 60)`,
    });
    segs.push(r);
    svg.append(r);
  }
  svg.append(
    svgEl('circle', { cx: 60, cy: 60, r: 42, fill: `url(#${id}w)` }),
    svgEl('circle', { cx: 60, cy: 60, r: 37.5, fill: 'none', stroke: `url(#${id}b)`, 'stroke-width': 3 }),
    svgEl('circle', { cx: 60, cy: 60, r: 36, fill: `url(#${id}c)` }),
    svgEl('circle', { cx: 60, cy: 60, r: 52, fill: 'none', stroke: '#000', 'stroke-width': 2 }),
  );
  svg.setAttribute('aria-hidden', 'true');
  const val = el('div', 'knob-val');
  // The range input says the value, with its unit.
  val.setAttribute('aria-hidden', 'true');
  val.style.fontSize = opts.fontSize + 'px';
  const input = rangeInput(opts.range, opts.name);
  face.append(svg, val, input);
  root.append(face);
  if (opts.caption) root.append(el('div', 'knob-cap', opts.caption));
  slot.append(root);

  return {
    root,
    face,
    val,
    input,
    // valueText: the parameter's own text, which assistive technology reads.
    update(colors, text, ringOpacity, value, valueText) {
      for (let k = 0; k < SEGMENTS; k++) setAttr(segs[k], 'fill', colors[k]);
      setText(val, text);
      if (ring) setAttr(ring, 'opacity', ringOpacity);
      if (input.valueAsNumber !== value) input.value = String(value);
      setAttr(input, 'aria-valuetext', valueText);
    },
  };
}

export function setKnobCursor(knob, cursor) {
  setStyle(knob.face, 'cursor', cursor);
}
