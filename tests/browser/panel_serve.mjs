// What the browser tests share: a `panel serve` of their own on a free
// loopback port, and the system's Chromium.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { chromium } from 'playwright-core';

export const panelBinary = process.env.PANEL_BINARY || 'build/bin/panel';
export const artifacts = process.env.ARTIFACTS_DIR || 'build/browser-artifacts';
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
mkdirSync(artifacts, { recursive: true });

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts `panel serve` on port 0 (a free one) and resolves to the URL it
// prints and the child; the caller ends the child.
export function startServer(extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelBinary, ['serve', '--bind', '127.0.0.1', '--port', '0', ...extra], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`panel serve printed no URL: ${output}`));
    }, 20000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (match) {
        clearTimeout(timer);
        resolve({ url: match[0], child });
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => reject(new Error(`panel serve exited (${code}): ${output}`)));
  });
}

export function launchChromium() {
  // As root Chromium's sandbox cannot start; small /dev/shm in containers is worked around.
  const args = ['--disable-dev-shm-usage', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])];
  return chromium.launch({ executablePath: chromiumPath, args });
}

// Waits up to `ms` for `condition` to give something true, and returns it.
export async function waitFor(condition, what, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
