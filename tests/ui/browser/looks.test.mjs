// The page must look the same however it draws: screenshots at fixed meters and
// a fixed clock are compared with committed reference images. Only pixels that
// anti-aliasing moves may differ.
// ORVANE_UPDATE_LOOKS=1 rewrites the references instead of comparing.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { pathToFileURL } from 'node:url';
import { launch, ensureArtifacts, UI_DIR, PAGE, EMBED_FIX } from './page-harness.mjs';

const require = createRequire(path.join(UI_DIR, 'package.json'));
const { PNG } = require('pngjs');
const pixelmatch = require('pixelmatch').default ?? require('pixelmatch');

const here = path.dirname(fileURLToPath(import.meta.url));
const REFERENCE = path.join(here, 'reference');
const UPDATE = process.env.ORVANE_UPDATE_LOOKS === '1';
// A pixel counts as different beyond this colour distance (pixelmatch's scale, 0 to 1).
const COLOUR_THRESHOLD = 0.1;
// Edge pixels a different drawing primitive may shade differently, and nothing more.
const MAX_DIFFERENT_PIXELS = 400;

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

const LIVE_METERS = {
  correlation: 0.318,
  monoLoss: 0.87,
  bandCorr: [0.912, 0.804, 0.655, 0.431, 0.287, 0.12, 0.046, -0.021, -0.35, 0.503],
  bandHeld: [false, false, false, false, false, true, true, true, false, false],
  bandGiven: [137, 137, 137, 137, 137, 121.4, 98.2, 110, 157, 157],
  given: 137,
};

// Each scene: what is pushed, at which page ticks (33 ms apart).
const SCENES = [
  { name: 'demo', async setup(page) {
    await page.clock.runFor(33 * 7);
  } },
  { name: 'live', async setup(page) {
    await page.evaluate(() => {
      KR.setParam('width', 137);
      KR.setParam('trim.high', 20);
      KR.setParam('mono.below', 90);
    });
    await page.clock.runFor(33 * 10);
    await page.evaluate((m) => KR.setMeters(m), LIVE_METERS);
    await page.clock.runFor(33 * 2);
    await page.evaluate((m) => KR.setMeters(m), LIVE_METERS);
  } },
  { name: 'live-mono-listening', async setup(page) {
    await page.evaluate(() => {
      KR.setParam('audition', 'MONO');
      KR.setParam('safe', false);
      KR.setAssist('listening');
    });
    await page.evaluate((m) => KR.setMeters(m), LIVE_METERS);
    await page.clock.runFor(33 * 5);
    await page.evaluate((m) => KR.setMeters(m), LIVE_METERS);
  } },
];

async function shoot(scene) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The clock stands still from before the first script runs, so every run
  // sees the same ticks and the same cloud.
  await page.clock.install({ time: 1_000_000 });
  await page.clock.pauseAt(1_001_000);
  await page.goto(pathToFileURL(PAGE).href, { waitUntil: 'load' });
  await page.evaluate(EMBED_FIX);
  await page.evaluate(() => document.fonts.ready);
  await scene.setup(page);
  const png = await page.screenshot({ animations: 'disabled', caret: 'hide' });
  assert.deepEqual(errors, []);
  await page.close();
  return png;
}

for (const scene of SCENES) {
  test(`the ${scene.name} screen looks like its reference`, async () => {
    const file = path.join(REFERENCE, `${scene.name}.png`);
    const shot = await shoot(scene);
    if (UPDATE) {
      mkdirSync(REFERENCE, { recursive: true });
      writeFileSync(file, shot);
      return;
    }
    assert.ok(existsSync(file), `no reference image ${scene.name}.png (run with ORVANE_UPDATE_LOOKS=1)`);
    const want = PNG.sync.read(readFileSync(file));
    const got = PNG.sync.read(shot);
    assert.deepEqual([got.width, got.height], [want.width, want.height]);
    const diff = new PNG({ width: want.width, height: want.height });
    const different = pixelmatch(want.data, got.data, diff.data, want.width, want.height, {
      threshold: COLOUR_THRESHOLD,
    });
    if (different > MAX_DIFFERENT_PIXELS) {
      const dir = await ensureArtifacts();
      writeFileSync(path.join(dir, `${scene.name}-actual.png`), shot);
      writeFileSync(path.join(dir, `${scene.name}-diff.png`), PNG.sync.write(diff));
    }
    assert.ok(
      different <= MAX_DIFFERENT_PIXELS,
      `${different} pixels differ from the reference (at most ${MAX_DIFFERENT_PIXELS}); see tests/ui/artifacts`,
    );
  });
}
