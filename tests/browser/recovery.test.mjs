// The page's event stream comes back by itself, in Chromium: after the
// server refused it (every stream of the address taken) and after the
// server went away and came back on the same port.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test recovery.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { launchChromium, startServer, waitFor } from './panel_serve.mjs';

const kStreamsPerAddress = 8;  // what the server lets one address hold

let server;
let base;
let port;
let browser;
let page;

const viewer = () => page.evaluate(() => ({
  ready: window.viewer.ready,
  frames: window.viewer.frames,
  failures: window.viewer.stream.failures,
  offline: !document.getElementById('offline').hidden,
}));

// Opens an event stream of window 0 from here, resolving once the server
// took it (its answer's status, the request to end it).
function holdStream() {
  return new Promise((resolve, reject) => {
    const request = http.get(`${base}api/stream?window=0&scale=1`, (response) => {
      response.resume();  // read and drop its frames, as a viewer keeps up
      resolve({ status: response.statusCode, request });
    });
    request.on('error', (error) => (request.destroyed ? undefined : reject(error)));
  });
}

before(async () => {
  ({ url: base, port, child: server } = await startServer());
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('a page refused its stream while the address holds every stream retries until it gets one', async () => {
  const held = [];
  for (let i = 0; i < kStreamsPerAddress; ++i) held.push(await holdStream());
  assert.deepEqual(held.map((h) => h.status), Array(kStreamsPerAddress).fill(200));
  try {
    page = await browser.newPage({ viewport: { width: 1200, height: 700 } });
    await page.goto(base);
    // Refused more than once: it went on trying while refused.
    await waitFor(async () => (await viewer()).failures >= 2, 'the page to be refused twice', 10000);
    const refused = await viewer();
    assert.equal(refused.frames, 0, 'no frame came while every stream was taken');
    assert.ok(refused.offline, 'the page says it is offline and retrying');
  } finally {
    for (const { request } of held) request.destroy();
  }
  // Within the next waits (at most 1 s, 2 s, 4 s… after the refusals so far).
  await waitFor(async () => (await viewer()).frames > 3, 'frames once streams came free', 20000);
  assert.equal((await viewer()).offline, false);
});

test('a page whose server went away picks its stream up again when the server is back', async () => {
  await waitFor(async () => (await viewer()).frames > 3, 'frames');
  server.kill('SIGTERM');
  await new Promise((resolve) => server.once('exit', resolve));
  await waitFor(async () => (await viewer()).offline, 'the page to see the stream broken');
  ({ child: server } = await startServer(['--port', String(port)]));
  const framesBefore = (await viewer()).frames;
  await waitFor(async () => (await viewer()).frames > framesBefore + 3, 'frames from the server started again', 40000);
  assert.equal((await viewer()).offline, false);
});
