import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { launch, PAGE } from './page-harness.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// The framework's backend as the web view provides it before the page's own
// scripts run; it records each event and whether window.KR was complete then.
function fakeBackend() {
  window.__events = [];
  window.__JUCE__ = {
    backend: {
      emitEvent(id, object) {
        window.__events.push({ id, object, kr: !!(window.KR && typeof window.KR.setParam === 'function') });
      },
    },
  };
}

test('each load of the page says once that window.KR is ready, through the backend', async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(fakeBackend);

  const expected = [{ id: 'krparam', object: { bind: 'page.ready', value: 1 }, kr: true }];
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForFunction(() => window.KR && window.__events.length > 0);
  // Nothing more comes on its own, whatever the page's clock does.
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => window.__events), expected);

  await page.reload();
  await page.waitForFunction(() => window.KR && window.__events.length > 0);
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => window.__events), expected);
  assert.deepEqual(errors, []);
  await page.close();
});

test('in a plain browser, with no backend, the page starts without errors', async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForFunction(() => window.KR && typeof window.KR.setParam === 'function');
  assert.deepEqual(errors, []);
  await page.close();
});
