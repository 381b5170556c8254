// The goniometer's point cloud on a canvas over the goniometer's drawing: one
// bitmap to repaint instead of a couple of hundred elements to rebuild, and only
// when what it pictures changes.
import { cloudPoints, cloudMoves } from '../model/cloud.js';
import { noteWrite } from './dom.js';

const SIZE = 280;
const TAU = 2 * Math.PI;

export function buildCloud(canvas) {
  const ctx = canvas.getContext('2d');
  // What the bitmap shows: seed and AUDITION, and the R it was drawn for.
  let last = '';
  let drawnR = 0;
  let scale = 0;
  // Where the drawn points lie, in CSS pixels: the web view repaints what a
  // canvas draw touches, so a new cloud clears and redraws only the box of the
  // old and the new points, not the whole screen. A narrow cloud is a narrow box.
  let inked = null;

  // The bitmap follows the screen's pixel density so that points stay as sharp
  // as vector shapes.
  function fit() {
    const s = window.devicePixelRatio || 1;
    if (s === scale) return;
    scale = s;
    canvas.width = Math.round(SIZE * s);
    canvas.height = Math.round(SIZE * s);
    last = '';
    inked = null;
  }

  return {
    update(seed, R, audition) {
      fit();
      // Meters move R a little on every call; the points follow a new seed at
      // once and an R of the same seed only once they would move visibly.
      const key = seed + '|' + audition;
      if (key === last && !cloudMoves(drawnR, R)) return;
      last = key;
      drawnR = R;
      noteWrite();
      ctx.setTransform(scale, 0, 0, scale, 0, 0);
      if (inked) ctx.clearRect(inked.x0, inked.y0, inked.x1 - inked.x0, inked.y1 - inked.y0);
      let box = null;
      for (const p of cloudPoints(seed, R, audition)) {
        // The same precision the points always had as drawn shapes.
        const x = +p.x.toFixed(1);
        const y = +p.y.toFixed(1);
        const r = +p.r.toFixed(2);
        ctx.globalAlpha = +p.opacity.toFixed(3);
        ctx.fillStyle = p.color;
        ctx.beginPath();
        ctx.arc(x, y, r, 0, TAU);
        ctx.fill();
        // Whole pixels around the disc and one more for its anti-aliased edge.
        const x0 = Math.floor(x - r) - 1;
        const y0 = Math.floor(y - r) - 1;
        const x1 = Math.ceil(x + r) + 1;
        const y1 = Math.ceil(y + r) + 1;
        if (!box) box = { x0, y0, x1, y1 };
        else {
          box.x0 = Math.min(box.x0, x0);
          box.y0 = Math.min(box.y0, y0);
          box.x1 = Math.max(box.x1, x1);
          box.y1 = Math.max(box.y1, y1);
        }
      }
      inked = box;
    },
  };
}
