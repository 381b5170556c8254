// The per-octave band display: ten bars with value labels, held markers and names.
import { el, setText, setStyle, toggleClass } from './dom.js';
import { bar, shadeWidth } from '../model/bandDisplay.js';
import { NUM_BANDS } from '../model/constants.js';
import { fmtHz } from '../model/bands.js';
import { signed } from '../model/numbers.js';

export function buildBands(container) {
  const items = [];
  for (let i = 0; i < NUM_BANDS; i++) {
    const b = el('div', 'bar');
    const edge = el('div', 'bar-edge');
    b.append(edge);
    const val = el('div', 'bar-val');
    const held = el('div', 'held');
    held.append(el('div', 'held-tri'), el('div', null, 'HELD'));
    const name = el('div', 'band-name');
    const colLeft = 56 * i - 2 + 'px';
    val.style.left = colLeft;
    held.style.left = colLeft;
    name.style.left = colLeft;
    container.append(b, val, held, name);
    items.push({ b, edge, val, held, name });
  }
  const shade = container.querySelector('#shade');

  return {
    // labels false holds each bar's number as it is (read-outs refresh less often
    // than the bars move).
    update(m, monoBelow, labels = true) {
      m.bands.forEach((band, i) => {
        const g = bar(i, band.corr, band.held);
        const it = items[i];
        setStyle(it.b, 'left', g.left + 'px');
        setStyle(it.b, 'top', g.top + 'px');
        setStyle(it.b, 'height', g.height + 'px');
        setStyle(it.b, 'background', g.fill);
        setStyle(it.edge, 'background', g.edge);
        toggleClass(it.b, 'bar-neg', band.corr < 0);
        if (labels) setText(it.val, signed(band.corr));
        setStyle(it.val, 'top', g.labelTop + 'px');
        setStyle(it.val, 'color', g.labelColor);
        setStyle(it.held, 'opacity', band.held ? '1' : '0');
        setText(it.name, fmtHz(band.fc));
      });
      setStyle(shade, 'width', shadeWidth(monoBelow, m.fc[0]) + 'px');
    },
  };
}
