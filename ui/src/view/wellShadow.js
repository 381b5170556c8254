// The wells' soft drop shadow, drawn once on a canvas behind them. As a CSS
// box-shadow the blur was painted again with every meters update that touched
// a well, and a software-rendering web view spends most of its time there; a
// canvas repaints by copying its bitmap.
const BLUR = 14;
const OFFSET_Y = 6;
const COLOR = 'rgba(0,0,0,0.35)';
const RADIUS = 12;
// How far past the wells the canvas reaches: the blur's extent and the offset.
const MARGIN = BLUR + OFFSET_Y + 4;

export function buildWellShadow(canvas, wells) {
  const ctx = canvas.getContext('2d');
  Object.assign(canvas.style, {
    left: -MARGIN + 'px',
    top: -MARGIN + 'px',
    width: `calc(100% + ${2 * MARGIN}px)`,
    height: `calc(100% + ${2 * MARGIN}px)`,
  });

  function draw() {
    const s = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    canvas.width = Math.round(box.width * s);
    canvas.height = Math.round(box.height * s);
    ctx.setTransform(s, 0, 0, s, 0, 0);
    // The shape itself is drawn far off the canvas so that only its shadow
    // lands, and the shadow is kept off the well's own box, as CSS does.
    const away = box.width + 2 * BLUR;
    for (const w of wells) {
      const r = w.getBoundingClientRect();
      const x = r.left - box.left;
      const y = r.top - box.top;
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, 0, box.width, box.height);
      ctx.roundRect(x, y, r.width, r.height, RADIUS);
      ctx.clip('evenodd');
      // Shadow geometry is in device pixels: the transform does not scale it.
      ctx.shadowColor = COLOR;
      ctx.shadowBlur = BLUR * s;
      ctx.shadowOffsetX = away * s;
      ctx.shadowOffsetY = OFFSET_Y * s;
      ctx.fillStyle = '#000';
      ctx.beginPath();
      ctx.roundRect(x - away, y, r.width, r.height, RADIUS);
      ctx.fill();
      ctx.restore();
    }
  }

  // Drawn when the wells are first laid out and whenever the window resizes them;
  // nothing on the meters path reads layout.
  const ro = new ResizeObserver(draw);
  for (const w of wells) ro.observe(w);
  return { destroy: () => ro.disconnect() };
}
