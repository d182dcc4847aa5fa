// The page's layers hold the host's pictures exactly once patches have
// arrived: a page follows the flight (its layers brought up to date by
// patches), the flight is paused, and each layer canvas's pixels are
// compared with the whole picture a fresh stream of the same scale gets,
// inflated here by zlib and put in a canvas of the same page.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test picture_pixels.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { FrameReader } from '../../web/frames.js';
import { artifacts, launchChromium, startServer, waitFor } from './panel_serve.mjs';

let server;
let base;
let browser;

before(async () => {
  ({ url: base, child: server } = await startServer());
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

// The first frame with pictures of a new stream of window 0 at `scale`:
// every layer's whole picture.
function wholePictures(scale) {
  return new Promise((resolve, reject) => {
    const request = http.get(`${base}api/stream?window=0&scale=${scale}`, (response) => {
      const frames = new FrameReader();
      response.on('data', (chunk) => {
        const head = frames.push(chunk).find((h) => h && h.layers.length);
        if (!head) return;
        request.destroy();
        resolve(head.layers);
      });
      response.on('error', () => {});
    });
    request.on('error', (error) => (request.destroyed ? undefined : reject(error)));
  });
}

const control = (body) => fetch(`${base}api/control`, {
  method: 'POST',
  headers: { 'Content-Type': 'application/json' },
  body: JSON.stringify(body),
});

test("after patches, every layer canvas holds the host's picture to the byte", async () => {
  const page = await browser.newPage({ viewport: { width: 1100, height: 700 } });
  try {
    await page.goto(base);
    // The flight moves the needles and tapes: patches come at every update.
    await page.waitForFunction(() => window.viewer.ready && window.viewer.patchesDrawn > 30, null, { timeout: 20000 });
    assert.equal((await control({ action: 'pause' })).status, 200);
    // Nothing more comes once the pause is in and what was sent is drawn.
    let last = -1;
    const still = async () => {
      const drawn = await page.evaluate(() => window.viewer.layersDrawn);
      const same = drawn === last;
      last = drawn;
      return same;
    };
    await waitFor(async () => (await still()) && (await still()) && (await still()), 'the page to settle', 10000);
    const scale = await page.evaluate(() => window.viewer.wanted);
    const layers = await wholePictures(scale);
    const pictures = layers.map((l) => ({
      id: l.id,
      width: l.width,
      height: l.height,
      rgba: zlib.inflateRawSync(l.data).toString('base64'),
    }));
    const compared = await page.evaluate((pictures) => {
      const results = [];
      for (const p of pictures) {
        const canvas = window.viewer.layerPicture(p.id);
        const bytes = Uint8ClampedArray.from(atob(p.rgba), (c) => c.charCodeAt(0));
        // The host's picture, kept as a canvas keeps pixels.
        const host = document.createElement('canvas');
        host.width = p.width;
        host.height = p.height;
        const h = host.getContext('2d');
        h.putImageData(new ImageData(bytes, p.width, p.height), 0, 0);
        const want = h.getImageData(0, 0, p.width, p.height).data;
        const got = canvas.getContext('2d').getImageData(0, 0, p.width, p.height).data;
        let differing = 0;
        for (let i = 0; i < want.length; ++i) if (want[i] !== got[i]) differing++;
        let opaque = 0;
        for (let i = 3; i < want.length; i += 4) if (want[i] === 255) opaque++;
        results.push({ id: p.id, differing, opaque, canvasWidth: canvas.width });
      }
      return { results, canvases: document.querySelectorAll('#layers .layer').length };
    }, pictures);
    await page.screenshot({ path: path.join(artifacts, 'picture-pixels.png') });
    assert.equal(compared.results.length, compared.canvases, 'every layer has its picture');
    assert.ok(compared.results.some((r) => r.opaque > 1000), 'the pictures hold something drawn');
    for (const r of compared.results) assert.equal(r.differing, 0, `layer ${r.id}: ${r.differing} channels differ`);
  } finally {
    await page.close();
    await control({ action: 'resume' });
  }
});
