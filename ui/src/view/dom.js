// Small DOM helpers that only touch the document when a value really changes,
// so the 33 ms redraw stays cheap. Every write to a text, style or attribute
// they manage must go through them.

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

// What each helper last wrote, per element. Reading a value back from the
// document is no test: style values come back normalised ("#ED93B1" as
// "rgb(237, 147, 177)"), so they would never compare equal and every redraw
// would write them again, each write costing a style parse and a restyle.
const written = new WeakMap();

function writtenOf(e) {
  let w = written.get(e);
  if (!w) {
    w = new Map();
    written.set(e, w);
  }
  return w;
}

// The page's own count of what it draws: every real write, and every task (a
// clock tick, a native call, an input event) that wrote anything, which is what
// makes the web view render a frame. A page with nothing new to show counts none.
export const drawn = { writes: 0, frames: 0 };
let frameOpen = false;

export function noteWrite() {
  drawn.writes += 1;
  if (frameOpen) return;
  frameOpen = true;
  drawn.frames += 1;
  queueMicrotask(() => {
    frameOpen = false;
  });
}

function changed(e, key, v) {
  const w = writtenOf(e);
  if (w.has(key) && w.get(key) === v) return false;
  w.set(key, v);
  noteWrite();
  return true;
}

export function setText(e, s) {
  if (changed(e, '#text', s)) e.textContent = s;
}

export function setStyle(e, prop, v) {
  if (changed(e, 'style:' + prop, v)) e.style[prop] = v;
}

export function setAttr(e, name, v) {
  const s = String(v);
  if (changed(e, 'attr:' + name, s)) e.setAttribute(name, s);
}

export function toggleClass(e, cls, on) {
  if (e.classList.contains(cls) === on) return;
  e.classList.toggle(cls, on);
  noteWrite();
}

// A property of the element itself (a button's disabled), written when it changes.
export function setProp(e, name, v) {
  if (changed(e, 'prop:' + name, v)) e[name] = v;
}
