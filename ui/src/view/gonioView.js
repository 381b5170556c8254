// The goniometer's point cloud, redrawn only when what it pictures changes.
import { cloudPoints } from '../model/cloud.js';

export function buildCloud(g) {
  let last = '';
  return {
    update(seed, R, audition) {
      const key = seed + '|' + R + '|' + audition;
      if (key === last) return;
      last = key;
      let html = '';
      for (const p of cloudPoints(seed, R, audition)) {
        html +=
          `<circle cx="${p.x.toFixed(1)}" cy="${p.y.toFixed(1)}" r="${p.r.toFixed(2)}"` +
          ` fill="${p.color}" fill-opacity="${p.opacity.toFixed(3)}"/>`;
      }
      g.innerHTML = html;
    },
  };
}
