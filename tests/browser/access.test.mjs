// Who may press the panel's buttons, in the system's Chromium: a page that
// reaches the panel by a name made to point at this machine (DNS rebinding,
// played by Chromium's own resolver rules), and a panel served beyond
// loopback, opened with and without the key it printed.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test access.test.mjs
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { artifacts, launchChromium, sleep, startServer } from './panel_serve.mjs';

const servers = [];
const browsers = [];

// Starts panel serve on a free port of `bind`; its port and key (if any).
async function serve(bind) {
  const started = await startServer([], { bind });
  servers.push(started.child);
  return started;
}

async function launch(extra = []) {
  const browser = await launchChromium(extra);
  browsers.push(browser);
  return browser.newPage({ viewport: { width: 1280, height: 720 } });
}

async function paused(port, key = '') {
  const response = await fetch(`http://127.0.0.1:${port}/api/state`, { headers: key ? { 'X-Panel-Key': key } : {} });
  return (await response.json()).paused;
}

after(async () => {
  for (const browser of browsers) await browser.close();
  for (const server of servers) server.kill('SIGTERM');
});

test('a page of a name made to point at the panel gets nothing and presses nothing', async () => {
  const { port } = await serve('127.0.0.1');
  const page = await launch(['--host-resolver-rules=MAP rebound.example 127.0.0.1']);
  const response = await page.goto(`http://rebound.example:${port}/`);
  assert.equal(response.status(), 403);
  // The page of that name posts JSON to the panel, same-origin as far as the browser knows.
  const status = await page.evaluate(async () => {
    const answer = await fetch('/api/control', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ action: 'pause' }),
    });
    return answer.status;
  });
  assert.equal(status, 403);
  assert.equal(await paused(port), false);
});

test('beyond loopback the page needs the printed key, and keeps it once given', async () => {
  const { port, key } = await serve('0.0.0.0');
  assert.equal(key.length, 48);
  const page = await launch();
  // Without the key: it says how to get in, no stream, and the buttons move nothing.
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForSelector('#locked', { state: 'visible' });
  assert.match(await page.textContent('#locked'), /key/);
  await page.click('#pause');
  await sleep(1000);
  assert.equal(await page.evaluate(() => window.viewer.frames), 0);
  assert.equal(await paused(port, key), false);
  await page.screenshot({ path: path.join(artifacts, 'access-locked.png') });
  // With it the panel runs; the tab keeps it when the address loses it.
  await page.goto(`http://127.0.0.1:${port}/?key=${key}`);
  await page.waitForFunction(() => window.viewer.ready && window.viewer.frames > 3);
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => window.viewer.ready && window.viewer.frames > 3);
  assert.equal(await page.isVisible('#locked'), false);
  await page.click('#pause');
  for (let i = 0; i < 20 && !(await paused(port, key)); ++i) await sleep(100);
  assert.equal(await paused(port, key), true);
});
