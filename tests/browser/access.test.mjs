// Who may press the panel's buttons, in the system's Chromium: a page that
// reaches the panel by a name made to point at this machine (DNS rebinding,
// played by Chromium's own resolver rules), and a panel served beyond
// loopback, opened with and without the key it printed.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test access.test.mjs
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const panelBinary = process.env.PANEL_BINARY || 'build/bin/panel';
const artifacts = process.env.ARTIFACTS_DIR || 'build/browser-artifacts';
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
mkdirSync(artifacts, { recursive: true });

const servers = [];
const browsers = [];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts panel serve on a free port and reads the URL it prints (with its key, if any).
function startServer(bind) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelBinary, ['serve', '--bind', bind, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    servers.push(child);
    let output = '';
    const timer = setTimeout(() => reject(new Error(`panel serve printed no URL: ${output}`)), 20000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/http:\/\/[^:]+:(\d+)\/(\?key=([0-9a-f]+))?\n/);
      if (match) {
        clearTimeout(timer);
        resolve({ port: Number(match[1]), key: match[3] || '' });
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => reject(new Error(`panel serve exited (${code}): ${output}`)));
  });
}

async function launch(extra = []) {
  // As root Chromium's sandbox cannot start; small /dev/shm in containers is worked around.
  const args = ['--disable-dev-shm-usage', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), ...extra];
  const browser = await chromium.launch({ executablePath: chromiumPath, args });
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
  const { port } = await startServer('127.0.0.1');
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
  const { port, key } = await startServer('0.0.0.0');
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
