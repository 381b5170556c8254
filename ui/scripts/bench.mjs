// What one meters update costs inside the page: opens the built page in Debian's
// Chromium, feeds it changing meters 30 times a second the way the editor does
// (a script text evaluated in the page), records a performance trace and prints
// the main thread's time per update, split into scripting, style, layout and paint.
//
//   npm run bench [-- --seconds 10] [--page other.html]
//
// The meter values follow a fixed sequence, so every run draws the same pictures.
import { createRequire } from 'node:module';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { pathToFileURL, fileURLToPath } from 'node:url';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.resolve(here, '..');
const PAGE_BUILT = path.join(ui, 'dist', 'Orvane embed.html');
const require = createRequire(path.join(ui, 'package.json'));
const { chromium } = require('playwright-core');
const { EMBED_FIX } = await import(pathToFileURL(path.resolve(ui, '../tests/ui/browser/page-harness.mjs')).href);

const arg = (name, fallback) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const SECONDS = +arg('seconds', 10);
// Another build of the page (an older one, say) can be measured the same way.
const PAGE = path.resolve(arg('page', PAGE_BUILT));

// Trace event names by the kind of work they are (Chromium's trace names). The
// parsing of markup a script hands to innerHTML counts as scripting.
const KINDS = [
  ['scripting', /^(FunctionCall|EvaluateScript|TimerFire|RunMicrotasks|FireAnimationFrame|EventDispatch|ParseHTML|AsyncTask Run|MajorGC|MinorGC)$|^v8\.|^V8\.|^HTMLDocumentParser/],
  ['style', /recalcStyle|updateStyle|rebuildLayoutTree|UpdateLayoutTree|RecalculateStyles|StyleEngine|StyleRecalc/],
  ['layout', /performLayout|^Layout$|^LayoutObject|InlineNode|LayoutView|UpdateLayout$/],
  ['paint', /Paint|Raster|Layerize|Commit|CompositingInputs|Tile|Draw|LayerTree|BeginMainFrame|Playback|Compositor|UpdateLayer|Decode/],
];
const kindOf = (name) => (KINDS.find(([, re]) => re.test(name)) || ['other'])[0];

const names = new Map();
// Self time (own CPU time minus that of nested events) per kind, over the
// renderer's threads. Thread time (tdur) rather than wall time: the machine may
// be busy with other work, which must not count as the page's.
function selfTimes(events) {
  const threads = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || typeof e.dur !== 'number' || typeof e.tdur !== 'number') continue;
    const key = e.pid + ':' + e.tid;
    if (!threads.has(key)) threads.set(key, []);
    threads.get(key).push(e);
  }
  const total = { scripting: 0, style: 0, layout: 0, paint: 0, other: 0 };
  for (const list of threads.values()) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const stack = [];
    const self = new Map();
    for (const e of list) {
      while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
      self.set(e, e.tdur);
      const parent = stack[stack.length - 1];
      if (parent) self.set(parent, self.get(parent) - e.tdur);
      stack.push(e);
    }
    for (const [e, t] of self) {
      if (process.env.BENCH_NAMES) names.set(e.name, (names.get(e.name) || 0) + Math.max(0, t) / 1000);
      // Scheduler wrappers (RunTask and the like) carry only their own overhead.
      total[kindOf(e.name)] += Math.max(0, t) / 1000;
    }
  }
  return total;
}

if (!existsSync(PAGE)) throw new Error('the page is not built: run npm run build');
const dir = await mkdtemp(path.join(os.tmpdir(), 'orvane-bench-'));
const context = await chromium.launchPersistentContext(dir, {
  executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  viewport: { width: 1024, height: 600 },
});
try {
  const page = await context.newPage();
  await page.goto(pathToFileURL(PAGE).href, { waitUntil: 'load' });
  await page.evaluate(EMBED_FIX);
  await page.evaluate(() => document.fonts.ready);

  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    categories: 'devtools.timeline,disabled-by-default-devtools.timeline,v8,blink,cc',
    transferMode: 'ReportEvents',
  });

  // The feeder lives in the page so that nothing but the evaluated texts reaches
  // it: update n is a pure function of n.
  const updates = await page.evaluate(
    (seconds) =>
      new Promise((resolve) => {
        const f = (x, d) => x.toFixed(d);
        let n = 0;
        const timer = setInterval(() => {
          const corr = [];
          const held = [];
          const given = [];
          for (let i = 0; i < 10; i++) {
            const c = 0.5 * Math.sin(n * 0.07 + i) + 0.3 * Math.sin(n * 0.31 + 2 * i);
            corr.push(f(c, 3));
            held.push(c < 0.1 ? 'true' : 'false');
            given.push(f(137 * (c < 0.1 ? 0.8 + 0.2 * c : 1), 1));
          }
          const text =
            'if(window.KR&&KR.setMeters)KR.setMeters({correlation:' + f(0.4 + 0.3 * Math.sin(n * 0.05), 3) +
            ',monoLoss:' + f(-0.8 - 0.5 * Math.sin(n * 0.11), 2) + ',bandCorr:[' + corr.join(',') +
            '],bandHeld:[' + held.join(',') + '],bandGiven:[' + given.join(',') + '],given:137.0,monoLossWarn:-1.5});';
          (0, eval)(text);
          n += 1;
          if (n >= seconds * 30) {
            clearInterval(timer);
            resolve(n);
          }
        }, 33);
      }),
    SECONDS,
  );

  await cdp.send('Tracing.end');
  await done;
  const t = selfTimes(events);
  if (process.env.BENCH_NAMES) console.log([...names].sort((a, b) => b[1] - a[1]).slice(0, 40));
  const frames = events.filter((e) => e.ph === 'X' && e.name === 'ProxyMain::BeginMainFrame::commit').length;
  const per = (ms) => ((ms / updates) * 1000).toFixed(0).padStart(6);
  console.log(`${updates} meters updates in ${SECONDS} s (30 Hz, page clock at 30 Hz too); ${frames} frames committed`);
  console.log("CPU time per update on the page's threads (self time), microseconds:");
  console.log(`  scripting ${per(t.scripting)}`);
  console.log(`  style     ${per(t.style)}`);
  console.log(`  layout    ${per(t.layout)}`);
  console.log(`  paint     ${per(t.paint)}   (paint, raster, compositing)`);
  console.log(`  other     ${per(t.other)}   (task scheduling and the rest)`);
  console.log(`  total     ${per(t.scripting + t.style + t.layout + t.paint + t.other)}`);
} finally {
  await context.close();
  await rm(dir, { recursive: true, force: true });
}
