// The page's layers reach the screen pixel for pixel: a page shows each
// layer's picture, drawn by the host at the scale the page shows the window
// at, at the screen's own pixels, so that a screenshot of the page holds the
// host's pixels over the window's background, with no difference at all, at
// one and at two device pixels a CSS pixel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { artifacts, launchChromium, startServer, waitFor } from './panel_serve.mjs';

let server;
let base;
let browser;

before(async () => {
  ({ url: base, child: server } = await startServer());
  browser = await launchChromium();
  const paused = await fetch(`${base}api/control`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'pause' }),
  });
  assert.equal(paused.status, 200, await paused.text());
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

// Whether every layer holds a picture drawn at the scale the page shows the
// window at, and no picture has come since the last look.
async function settled(page, last) {
  const now = await page.evaluate(() => {
    const v = window.viewer;
    return { atScale: v.atScale(), drawn: v.layersDrawn };
  });
  const still = now.atScale && last.drawn === now.drawn;
  last.drawn = now.drawn;
  return still;
}

for (const ratio of [1, 2]) {
  test(`the page's pixels are the host's pictures at ${ratio} device pixels a CSS pixel`, async () => {
    const page = await browser.newPage({ viewport: { width: 1100, height: 700 }, deviceScaleFactor: ratio });
    try {
      await page.goto(base);
      await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
      const last = { drawn: -1 };
      await waitFor(async () => (await settled(page, last)) && (await settled(page, last)),
        'every layer drawn at the page\'s scale', 15000);
      // A region of whole CSS pixels (so whole device pixels) inside the window.
      const box = await page.evaluate(() => {
        const r = document.getElementById('layers').getBoundingClientRect();
        return { x: Math.ceil(r.left), y: Math.ceil(r.top), width: Math.floor(r.width) - 2, height: Math.floor(r.height) - 2 };
      });
      // The clock's gauges still move while the flight is paused: a picture
      // that lands between the screenshot and the look at the canvases makes
      // them two moments, so such a pair is taken again.
      let result;
      for (let attempt = 0; attempt < 5; ++attempt) {
        const drawnBefore = await page.evaluate(() => window.viewer.layersDrawn);
        const shot = await page.screenshot();
        result = await page.evaluate(async ([png, clip]) => {
          const dpr = window.devicePixelRatio;
          const width = Math.round(clip.width * dpr), height = Math.round(clip.height * dpr);
          // The host's pictures laid over the background, one pixel for one.
          const expected = document.createElement('canvas');
          expected.width = width;
          expected.height = height;
          const g = expected.getContext('2d');
          const layerBox = document.getElementById('layers');
          g.fillStyle = getComputedStyle(layerBox).backgroundColor;
          g.fillRect(0, 0, width, height);
          for (const layer of document.querySelectorAll('#layers .layer')) {
            const r = layer.getBoundingClientRect();
            g.drawImage(window.viewer.layerPicture(layer.dataset.layer), Math.round((r.left - clip.x) * dpr),
                Math.round((r.top - clip.y) * dpr));
          }
          const want = g.getImageData(0, 0, width, height).data;
          const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
          const seen = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
          const shown = document.createElement('canvas');
          shown.width = seen.width;
          shown.height = seen.height;
          const s = shown.getContext('2d');
          s.drawImage(seen, 0, 0);
          const got = s.getImageData(Math.round(clip.x * dpr), Math.round(clip.y * dpr), width, height).data;
          let differing = 0;
          for (let i = 0; i < want.length && i < got.length; ++i) if (want[i] !== got[i]) differing++;
          return { width, height, shotWidth: seen.width, shotHeight: seen.height, differing, drawn: window.viewer.layersDrawn };
        }, [shot.toString('base64'), box]);
        if (result.drawn === drawnBefore) break;
      }
      await page.screenshot({ path: path.join(artifacts, `screen-pixels-${ratio}.png`) });
      assert.equal(result.shotWidth, 1100 * ratio, "the screenshot is of device pixels");
      assert.equal(result.differing, 0, `${result.differing} of ${result.width * result.height * 4} channels differ`);
    } finally {
      await page.close();
    }
  });
}
