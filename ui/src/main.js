// Entry: build the page, expose window.KR, start the clock.
import { createApp } from './app.js';
import { installBridge, announceReady, _bind } from './bridge.js';

window.KR_EMBED = true;

function boot() {
  const root = document.getElementById('ov-root');
  const app = createApp(root, _bind);
  installBridge(app.api);
  app.start();
  // Every load says so, a reload too: the native side answers with the bridge and
  // every current value.
  announceReady();
  window.addEventListener('pagehide', () => app.destroy(), { once: true });
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot, { once: true });
else boot();
