// The goniometer's point cloud on a canvas over the goniometer's drawing: one
// bitmap to repaint instead of a couple of hundred elements to rebuild, and only
// when what it pictures changes.
import { cloudPoints, cloudMoves } from '../model/cloud.js';

const SIZE = 280;
const TAU = 2 * Math.PI;

export function buildCloud(canvas) {
  const ctx = canvas.getContext('2d');
  // What the bitmap shows: seed and AUDITION, and the R it was drawn for.
  let last = '';
  let drawnR = 0;
  let scale = 0;

  // The bitmap follows the screen's pixel density so that points stay as sharp
  // as vector shapes.
  function fit() {
    const s = window.devicePixelRatio || 1;
    if (s === scale) return;
    scale = s;
    canvas.width = Math.round(SIZE * s);
    canvas.height = Math.round(SIZE * s);
    last = '';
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
      ctx.setTransform(scale, 0, 0, scale, 0, 0);
      ctx.clearRect(0, 0, SIZE, SIZE);
      for (const p of cloudPoints(seed, R, audition)) {
        // The same precision the points always had as drawn shapes.
        ctx.globalAlpha = +p.opacity.toFixed(3);
        ctx.fillStyle = p.color;
        ctx.beginPath();
        ctx.arc(+p.x.toFixed(1), +p.y.toFixed(1), +p.r.toFixed(2), 0, TAU);
        ctx.fill();
      }
    },
  };
}
