// Opens the built page in Debian's headless Chromium through playwright-core.
// The browser is the system one: no test tool may download its own.
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { mkdtemp, rm, mkdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
export const UI_DIR = path.resolve(here, '../../../ui');
export const PAGE = path.join(UI_DIR, 'dist', 'Orvane embed.html');
export const ARTIFACTS = path.resolve(here, '../artifacts');

const require = createRequire(path.join(UI_DIR, 'package.json'));
const { chromium } = require('playwright-core');

export const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// The exact script the native editor pushes to fit the page to its window.
export const EMBED_FIX =
  "if(!document.getElementById('kr-embedfix')){var st=document.createElement('style');st.id='kr-embedfix';st.textContent='html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:#000!important;}::-webkit-scrollbar{width:0!important;height:0!important;display:none!important;}:focus:not(:focus-visible){outline:none!important;}#ov-root{position:fixed!important;left:0!important;top:0!important;width:100%!important;height:100%!important;margin:0!important;transform:none!important;transform-origin:0 0!important;border-radius:0!important;box-shadow:none!important;clip-path:none!important;}';(document.head||document.documentElement).appendChild(st);addEventListener('resize',function(){window.__krFit();});}window.__krFit=function(){var r=document.getElementById('ov-root');if(!r)return;var s=r.style,w=innerWidth,h=innerHeight,W=1024,H=600;if(Math.abs(w-W)<=1&&Math.abs(h-H)<=1){s.removeProperty('transform');s.removeProperty('width');s.removeProperty('height');return;}var z=Math.min(w/W,h/H);s.setProperty('transform','scale('+z+')','important');s.setProperty('width',w/z+'px','important');s.setProperty('height',h/z+'px','important');};window.__krFit();var dr=document.querySelector('[data-demo-only]');if(dr)dr.remove();";

export async function launch() {
  if (!existsSync(PAGE)) throw new Error('the page is not built: run npm run build in ui/');
  const userDataDir = await mkdtemp(path.join(os.tmpdir(), 'orvane-ui-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM,
    headless: true,
    args: ARGS,
    viewport: { width: 1024, height: 600 },
  });
  return {
    context,
    async close() {
      await context.close();
      await rm(userDataDir, { recursive: true, force: true });
    },
  };
}

// Opens a fresh page; `embed` applies the native fit so the root sits at (0, 0).
// KR.onParam is replaced by a recorder whose calls land in window.__sent.
export async function openPage(context, { embed = true, clock = false } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (clock) await page.clock.install({ time: 1_000_000 });
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForFunction(() => window.KR && typeof window.KR.setParam === 'function');
  if (clock) {
    // From here on the page's time moves only when a test runs it forward.
    const now = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(now + 1000);
  }
  if (embed) await page.evaluate(EMBED_FIX);
  await page.evaluate(() => {
    window.__sent = [];
    window.KR.onParam = (bind, value) => window.__sent.push([bind, value]);
  });
  page.errors = errors;
  return page;
}

export async function sent(page, clear = true) {
  return page.evaluate((c) => {
    const s = window.__sent.slice();
    if (c) window.__sent.length = 0;
    return s;
  }, clear);
}

export async function text(page, selector) {
  return page.$eval(selector, (e) => e.textContent);
}

export async function centre(page, selector) {
  const b = await page.locator(selector).boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2, box: b };
}

export async function ensureArtifacts() {
  await mkdir(ARTIFACTS, { recursive: true });
  return ARTIFACTS;
}
