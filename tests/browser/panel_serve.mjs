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

// Starts `panel serve` with `extra` arguments on port 0 (a free one) of
// `bind` and resolves to what it prints: the URL (without the key), the
// port, the access key it asks for beyond loopback (empty on loopback), and
// the child, which the caller ends.
export function startServer(extra = [], { bind = '127.0.0.1' } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelBinary, ['serve', '--bind', bind, '--port', '0', ...extra], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    const timer = setTimeout(() => {
      child.kill('SIGTERM');
      reject(new Error(`panel serve printed no URL: ${output}`));
    }, 20000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/(http:\/\/[^:\s]+:(\d+)\/)(\?key=([0-9a-f]+))?\n/);
      if (match) {
        clearTimeout(timer);
        resolve({ url: match[1], port: Number(match[2]), key: match[4] || '', child });
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`panel serve exited (${code}): ${output}`)));
  });
}

// The system's Chromium, with `extra` command-line switches.
export function launchChromium(extra = []) {
  // As root Chromium's sandbox cannot start; small /dev/shm in containers is worked around.
  const args = ['--disable-dev-shm-usage', ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []), ...extra];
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
