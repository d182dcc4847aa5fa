// One instrument a screen, in the system's Chromium: each placed gauge's
// own page (/gauge/NAME) fills a phone's and a 4K screen with that gauge
// alone, drawn at the screen's pixels, its buttons and knobs working and
// the window pages driven by the same host; the window page lists every
// page's address.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test screens.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { artifacts, launchChromium, startServer, waitFor } from './panel_serve.mjs';

let server;
let base;
let browser;

const kHeadingBug = 107;
const kHeadingBugUp = 13;  // the autopilot's rectangle turning HDG up
const kHdgButton = 14;     // its HDG mode button

before(async () => {
  ({ url: base, child: server } = await startServer());
  browser = await launchChromium();
  // Paused, the flight sets no heading bug while the knob turns.
  await fetch(`${base}api/control`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'pause' }),
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

const tokens = async () => (await (await fetch(`${base}api/tokens`)).json()).tokens;

async function open(address, screen) {
  const context = await browser.newContext({
    viewport: { width: screen.width, height: screen.height },
    deviceScaleFactor: screen.ratio,
    hasTouch: screen.touch,
  });
  const page = await context.newPage();
  await page.goto(new URL(address, base).href);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.layersDrawn > 0);
  return page;
}

// Page coordinates of the centre of rectangle `number` of the page's only layer.
async function centreOf(page, number) {
  const { win, rect } = await page.evaluate((n) => {
    const w = window.viewer.panel.windows.find((x) => x.address === location.pathname + location.search);
    return { win: w, rect: w.layers[0].rects[n - 1] };
  }, number);
  const box = await page.locator('#stage').boundingBox();
  const scale = box.width / win.width;
  return { x: box.x + (rect.x + rect.width / 2) * scale, y: box.y + (rect.y + rect.height / 2) * scale };
}

test('each gauge alone fills a phone and a 4K screen at its pixels, clicked and turned', async () => {
  const screens = [
    { what: 'phone', width: 390, height: 844, ratio: 3, touch: true },
    { what: '4K screen', width: 3840, height: 2160, ratio: 1, touch: false },
  ];
  const main = await open('/', { width: 1280, height: 800, ratio: 1 });
  for (const screen of screens) {
    const page = await open('/gauge/Veltrix_Autopilot', screen);
    const shown = await page.evaluate(() => {
      const layer = document.querySelector('#layers .layer');
      const stage = document.querySelector('#stage').getBoundingClientRect();
      return {
        bar: getComputedStyle(document.getElementById('bar')).display,
        layers: document.querySelectorAll('#layers .layer').length,
        module: layer.dataset.module,
        stage: { width: stage.width, height: stage.height },
        picture: { width: layer.at.width, height: layer.at.height },
        shownWidth: layer.getBoundingClientRect().width,
      };
    });
    assert.equal(shown.bar, 'none', `${screen.what}: no bar takes the screen`);
    assert.equal(shown.layers, 1, `${screen.what}: the gauge alone`);
    assert.equal(shown.module, 'Veltrix_Autopilot');
    const filled = Math.max(shown.stage.width / screen.width, shown.stage.height / screen.height);
    assert.ok(filled > 0.99 && filled <= 1.001, `${screen.what}: it fills the screen (${filled})`);
    // Drawn at the screen's pixels: as many picture pixels as the screen shows it on.
    await waitFor(async () => {
      const width = await page.evaluate(() => document.querySelector('#layers .layer').at.width);
      return Math.abs(width - shown.shownWidth * screen.ratio) <= 2;
    }, `${screen.what}: the picture at ${shown.shownWidth * screen.ratio} pixels wide`, 10000);
    await page.screenshot({ path: path.join(artifacts, `gauge-alone-${screen.width}.png`) });

    // A click on HDG is the host's, seen in the window page too.
    const events = () => page.evaluate(() => window.viewer.events.length);
    const before = await events();
    const hdg = await centreOf(page, kHdgButton);
    if (screen.touch) await page.touchscreen.tap(hdg.x, hdg.y);
    else await page.mouse.click(hdg.x, hdg.y);
    await waitFor(async () => (await events()) > before, `${screen.what}: the HDG click's key event`);
    await waitFor(
      () => main.evaluate((n) => window.viewer.events.length >= n, before + 1),
      `${screen.what}: the window page hears of it`);

    // A wheel notch up over the heading knob turns the bug a degree.
    const bug = (await tokens())[kHeadingBug];
    const knob = await centreOf(page, kHeadingBugUp);
    await page.mouse.move(knob.x, knob.y);
    await page.mouse.wheel(0, -100);
    await waitFor(async () => (await tokens())[kHeadingBug] === (bug + 1) % 360, `${screen.what}: HDG up a degree`);
    await page.context().close();
  }
  await main.context().close();
});

test('the window page lists every window\'s and every gauge\'s address, each one served', async () => {
  const page = await open('/', { width: 1280, height: 800, ratio: 1 });
  const panel = await page.evaluate(() => window.viewer.panel);
  await page.click('#toggle-screens');
  const listed = await page.$$eval('#screen-list a', (links) => links.map((a) => a.getAttribute('href')));
  const placed = panel.windows.filter((w) => !w.gauge).reduce((n, w) => n + w.layers.length, 0);
  assert.equal(listed.length, 1 + placed, 'the window and each of its gauges');
  assert.deepEqual(new Set(listed), new Set(panel.windows.map((w) => w.address)));
  assert.ok(listed.includes('/gauge/Veltrix_HSI'));
  await page.screenshot({ path: path.join(artifacts, 'screens-list.png') });
  for (const address of listed) assert.equal((await fetch(new URL(address, base))).status, 200, address);
  for (const address of ['/gauge/Veltrix_NoSuch', '/gauge/Veltrix_HSI?window=1', '/window/1'])
    assert.equal((await fetch(new URL(address, base))).status, 404, address);
  await page.context().close();
});

// What the bar shows of the phase at each width: the font size of its
// texts, whether the phase keeps to one line (cut, if at all, with an
// ellipsis), the bar's height, and whether any control is pushed off the
// screen.
async function barAt(page) {
  const phases = await page.evaluate(() => window.viewer.panel.flight.phases.map((p) => p.name));
  const texts = [...phases, 'FlightGear 192.168.100.200:5401: connecting', 'FlightGear 192.168.100.200:5401: lost'];
  return page.evaluate((all) => {
    const phase = document.getElementById('phase');
    const out = [];
    for (const text of all) {
      // Read before the next frame writes the phase again.
      phase.textContent = text;
      phase.dataset.feed = text.startsWith('FlightGear') ? text.split(': ').pop() : '';
      const box = phase.getBoundingClientRect();
      const wrapped = phase.scrollHeight > phase.clientHeight + 1;
      const cut = phase.scrollWidth > phase.clientWidth + 1;
      const ellipsis = getComputedStyle(phase).textOverflow === 'ellipsis';
      const bar = document.getElementById('bar').getBoundingClientRect().height;
      const off = [...document.querySelectorAll('#bar button, #bar select, #bar .phase, #bar .clock')]
        .filter((e) => e.getClientRects().length)
        .filter((e) => { const r = e.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth + 0.5; })
        .map((e) => e.id || e.textContent);
      const sizes = ['phase', 'clock'].map((id) => parseFloat(getComputedStyle(document.getElementById(id)).fontSize));
      out.push({ text, wrapped, cut, ellipsis, bar, off, smallest: Math.min(...sizes), width: box.width });
    }
    return out;
  }, texts);
}

test('the bar reads at every width on both layouts: no phase text under 11 px, wrapped or cut unmarked, one height', async () => {
  const layouts = [
    { file: '../../panels/default.cfg', pages: ['/'] },
    { file: '../../panels/two_screens.cfg', pages: ['/', '/window/1'] },
  ];
  for (const layout of layouts) {
    const { url, child } = await startServer(['--panel', layout.file]);
    try {
      for (const width of [390, 1280, 1920, 3840]) {
        for (const address of layout.pages) {
          const context = await browser.newContext({ viewport: { width, height: width > 2000 ? 2160 : 800 } });
          const page = await context.newPage();
          await page.goto(new URL(address, url).href);
          await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 0);
          const where = `${path.basename(layout.file)} ${address} at ${width} px`;
          const shown = await barAt(page);
          for (const r of shown) {
            assert.ok(r.smallest >= 11, `${where}: "${r.text}" at ${r.smallest} px`);
            assert.ok(!r.wrapped, `${where}: "${r.text}" on one line`);
            assert.ok(!r.cut || r.ellipsis, `${where}: "${r.text}" cut short without an ellipsis (${r.width} px wide)`);
            assert.equal(r.bar, shown[0].bar, `${where}: "${r.text}": the bar as high as with "${shown[0].text}"`);
            assert.deepEqual(r.off, [], `${where}: "${r.text}": the bar's controls on the screen`);
          }
          // The next frame writes the phase again, with the whole text in its tooltip.
          await waitFor(
            () => page.evaluate(() => {
              const phase = document.getElementById('phase');
              return phase.textContent === (window.viewer.state.phase || '—') && phase.title.startsWith(`${phase.textContent}\n`);
            }),
            `${where}: the phase's whole text in its tooltip`);
          const legend = () => page.evaluate(() => getComputedStyle(document.getElementById('overlay-legend')).display);
          assert.equal(await legend(), 'none', `${where}: no legend without the overlay`);
          await page.screenshot({ path: path.join(artifacts, `bar-${path.basename(layout.file, '.cfg')}-${address.replace(/\//g, '_')}-${width}.png`), clip: { x: 0, y: 0, width, height: 140 } });
          await context.close();
        }
      }
    } finally {
      child.kill('SIGTERM');
    }
  }
});
