// The editor's window has whatever size the desktop's scale and the user give it;
// the embed fix fits the page's root to it, and tooltips stay inside it and by
// their control.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, centre } from './page-harness.mjs';

const DESIGN = { width: 1024, height: 600 };

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

function rootFit(page) {
  return page.evaluate(() => {
    const root = document.getElementById('ov-root');
    const b = root.getBoundingClientRect();
    return {
      root: [b.left, b.top, b.width, b.height],
      view: [innerWidth, innerHeight],
      layout: [root.offsetWidth, root.offsetHeight],
      transform: getComputedStyle(root).transform,
    };
  });
}

for (const scale of [0.75, 1.5, 2]) {
  test(`at ${scale * 100} % of the design size the page fills the window and tooltips stay inside it`, async () => {
    const page = await openPage(browser.context);
    const width = Math.round(DESIGN.width * scale);
    const height = Math.round(DESIGN.height * scale);
    await page.setViewportSize({ width, height });
    await page.waitForFunction(() => getComputedStyle(document.getElementById('ov-root')).transform !== 'none');

    const fit = await rootFit(page);
    const [left, top, w, h] = fit.root;
    assert.ok(Math.abs(left) < 0.5 && Math.abs(top) < 0.5, `root at ${left}, ${top}`);
    assert.ok(Math.abs(w - width) < 0.5 && Math.abs(h - height) < 0.5, `root ${w} x ${h} in ${width} x ${height}`);
    assert.ok(Math.abs(fit.layout[0] - DESIGN.width) <= 1 && Math.abs(fit.layout[1] - DESIGN.height) <= 1, `laid out at ${fit.layout}`);

    await page.click('#btn-tips');
    for (const selector of ['#btn-tips', '#tune-btn', '.knob[data-bind="output"] .knob-face', '.knob[data-bind="width"] .knob-face']) {
      const { x, y, box: control } = await centre(page, selector);
      await page.mouse.move(x, y);
      const tip = await page.evaluate(() => {
        const r = document.getElementById('tip').getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      });
      assert.ok(tip.right > tip.left, `${selector}: no box`);
      assert.ok(tip.left >= 0 && tip.right <= width && tip.top >= 0 && tip.bottom <= height, `${selector}: box ${JSON.stringify(tip)} leaves ${width} x ${height}`);
      const gap = 8 * scale + 1;
      const beside = Math.abs(tip.bottom - control.y) <= gap || Math.abs(tip.top - (control.y + control.height)) <= gap;
      assert.ok(beside, `${selector}: box ${JSON.stringify(tip)} away from its control ${JSON.stringify(control)}`);
    }

    // Back at the design size the root is drawn untransformed, as it always was.
    await page.setViewportSize(DESIGN);
    await page.waitForFunction(() => getComputedStyle(document.getElementById('ov-root')).transform === 'none');
    assert.deepEqual((await rootFit(page)).root, [0, 0, DESIGN.width, DESIGN.height]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
