// Small DOM helpers that only touch the document when a value really changes,
// so the 33 ms redraw stays cheap.

export const SVG_NS = 'http://www.w3.org/2000/svg';

export function $(id) {
  return document.getElementById(id);
}

export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}

export function svgEl(tag, attrs) {
  const e = document.createElementNS(SVG_NS, tag);
  for (const k in attrs) e.setAttribute(k, attrs[k]);
  return e;
}

export function setText(e, s) {
  if (e.textContent !== s) e.textContent = s;
}

export function setStyle(e, prop, v) {
  if (e.style[prop] !== v) e.style[prop] = v;
}

export function setAttr(e, name, v) {
  const s = String(v);
  if (e.getAttribute(name) !== s) e.setAttribute(name, s);
}

export function toggleClass(e, cls, on) {
  if (e.classList.contains(cls) !== on) e.classList.toggle(cls, on);
}
