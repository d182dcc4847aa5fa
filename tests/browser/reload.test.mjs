// A gauge rebuilt under a running `panel serve --watch`, seen in Chromium:
// the page shows the notice and the new gauge (its size, rectangles and
// picture) without a reload, and a broken rebuild is refused with its reason
// on the page and on standard error while the old gauge stays.
//
//   PANEL_BINARY=build/bin/panel FIXTURES_DIR=build/fixtures GAUGES_DIR=build/gauges \
//     ARTIFACTS_DIR=build/browser-artifacts node --test reload.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { artifacts, launchChromium, startServer, waitFor } from './panel_serve.mjs';

const fixtures = process.env.FIXTURES_DIR || 'build/fixtures';
const builtGauges = process.env.GAUGES_DIR || 'build/gauges';

let folder;
let gauges;
let server;
let errors = '';  // what panel serve printed on standard error since it started
let browser;
let page;

// A rebuild lands as a linker writes it: a new file renamed over the old.
function land(bytes) {
  const file = path.join(gauges, 'Test_lamp.so');
  writeFileSync(`${file}.new`, bytes);
  renameSync(`${file}.new`, file);
}

// The lamp's layer as the page has it: its canvas's size in window pixels, a
// digest of its pixels, and the rectangles the page knows for it.
function lamp() {
  return page.evaluate(() => {
    const box = document.querySelector('#layers .layer[data-module="Test_lamp"]');
    const canvas = window.viewer.layerPicture(box.dataset.layer);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 2166136261;
    let blue = 0;
    for (let i = 0; i < data.length; i += 4) {
      hash = Math.imul(hash ^ (data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16) ^ (data[i + 3] << 24)), 16777619);
      if (data[i + 2] > 150 && data[i] < 100 && data[i + 3] > 0) blue++;
    }
    const layer = window.viewer.panel.windows[0].layers.find((l) => l.module === 'Test_lamp');
    return { width: box.at.width / box.at.scale, hash: hash >>> 0, blue, rects: layer.rects.length };
  });
}

before(async () => {
  folder = mkdtempSync(path.join(os.tmpdir(), 'panel-reload-'));
  gauges = path.join(folder, 'gauges');
  mkdirSync(gauges);
  cpSync(path.join(fixtures, 'Test_lamp'), path.join(gauges, 'Test_lamp'), { recursive: true });
  cpSync(path.join(fixtures, 'Test_lamp.so'), path.join(gauges, 'Test_lamp.so'));
  cpSync(path.join(builtGauges, 'Veltrix_parkbrake'), path.join(gauges, 'Veltrix_parkbrake'), { recursive: true });
  cpSync(path.join(builtGauges, 'Veltrix_parkbrake.so'), path.join(gauges, 'Veltrix_parkbrake.so'));
  const panelFile = path.join(folder, 'panel.cfg');
  writeFileSync(panelFile, '[Window00]\nsize_mm=300,120\ngauge00=Test_lamp, 10,10\ngauge01=Veltrix_parkbrake, 120,10\n');
  const started = await startServer(['--gauges', gauges, '--panel', panelFile, '--watch']);
  server = started.child;
  server.stderr.on('data', (chunk) => (errors += chunk));
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 900, height: 500 } });
  await page.goto(started.url);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('a rebuilt gauge shows up with its notice, new size, rectangles and picture', async () => {
  const first = await waitFor(async () => {
    const l = await lamp();
    return l.width === 48 ? l : null;
  }, 'the first build drawn');
  assert.equal(first.rects, 1);
  assert.equal(first.blue, 0, 'the first build has a grey plate');
  const framesBefore = await page.evaluate(() => window.viewer.frames);

  land(readFileSync(path.join(fixtures, 'second_build', 'Test_lamp.so')));
  const notice = page.locator('.notice:not(.refused)[data-module="Test_lamp"]');
  await notice.waitFor({ timeout: 5000 });
  assert.match(await notice.textContent(), /Test_lamp reloaded/);
  const second = await waitFor(async () => {
    const l = await lamp();
    return l.width === 80 && l.rects === 2 && l.blue > 0 ? l : null;
  }, 'the second build drawn at its size with its rectangles');
  assert.notEqual(second.hash, first.hash);
  assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation').length), 1, 'no reload');
  assert.ok((await page.evaluate(() => window.viewer.frames)) > framesBefore, 'the stream went on');
  await page.screenshot({ path: path.join(artifacts, 'reload-second-build.png') });

  // The second build's own rectangle on the right of its plate, under the pointer.
  const box = await page.locator('#stage').boundingBox();
  const scale = box.width / 300;
  await page.mouse.move(box.x + 70 * scale, box.y + 26 * scale);
  await waitFor(async () => (await page.evaluate(() => document.getElementById('stage').style.cursor)) === 'pointer',
    'the hand cursor over the new rectangle');
  await page.mouse.down();
  await page.mouse.up();
  await waitFor(() => page.evaluate(() => window.viewer.events.some((e) => e.id === 70023)),
    'the new rectangle\'s key event');
});

test('a broken rebuild is refused on the page and on standard error, the gauge staying', async () => {
  const shown = await lamp();
  const whole = readFileSync(path.join(fixtures, 'second_build', 'Test_lamp.so'));
  land(whole.subarray(0, Math.floor(whole.length / 3)));
  const notice = page.locator('.notice.refused[data-module="Test_lamp"]');
  await notice.waitFor({ timeout: 5000 });
  assert.match(await notice.textContent(), /the file is cut short/);
  await waitFor(() => /panel: .*Test_lamp\.so: cannot be loaded: the file is cut short/.test(errors),
    'the reason on standard error');
  await page.screenshot({ path: path.join(artifacts, 'reload-refused.png') });
  const still = await lamp();
  assert.equal(still.width, 80);
  assert.equal(still.rects, 2);
  assert.equal(still.hash, shown.hash, 'the running gauge drawn as before');
});
