// What the browser tests share: a `panel serve` of their own and waiting for
// what the page shows.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts `panel ARGS` (a serve command on port 0, a free one) and resolves
// to the URL it prints; `child.output` holds what it printed on either
// stream, `child.errors` what it printed on standard error.
export function startServer(panelBinary, args, onStart = () => {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(panelBinary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    child.output = '';
    child.errors = '';
    onStart(child);
    const timer = setTimeout(() => reject(new Error(`panel serve printed no URL: ${child.output}`)), 20000);
    child.stdout.on('data', (chunk) => {
      child.output += chunk;
      const match = child.output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (match) {
        clearTimeout(timer);
        resolve(match[0]);
      }
    });
    child.stderr.on('data', (chunk) => {
      child.output += chunk;
      child.errors += chunk;
    });
    child.on('exit', (code) => reject(new Error(`panel serve exited (${code}): ${child.output}`)));
  });
}

// The first true value of `condition`, asked every tenth of a second.
export async function waitFor(condition, what, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
