// Browser tests of the live panel: the system's Chromium, driven by
// Playwright, against `panel serve` started here on a free loopback port.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test viewer.test.mjs
//
// Screenshots of each test are written to ARTIFACTS_DIR.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { artifacts, launchChromium, sleep, startServer, waitFor } from './panel_serve.mjs';

let server;
let base;
let browser;
let page;
let panel;

async function control(body) {
  const response = await fetch(`${base}api/control`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  assert.equal(response.status, 200, await response.text());
}

const layerOf = (module) => panel.windows[0].layers.find((l) => l.module === module && !l.problem);

// A digest of a layer's pixels, and how many of them are drawn (not transparent).
function pixels(module) {
  return page.evaluate((name) => {
    const box = document.querySelector(`#layers .layer[data-module="${name}"]`);
    const canvas = window.viewer.layerPicture(box.dataset.layer);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 2166136261;
    let drawn = 0;
    let light = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] > 0) drawn++;
      light += (data[i] + data[i + 1] + data[i + 2]) * data[i + 3];
      hash = Math.imul(hash ^ (data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16) ^ (data[i + 3] << 24)), 16777619);
    }
    return { hash: hash >>> 0, drawn, light };
  }, module);
}

// Page coordinates of a window point.
async function pageAt(x, y) {
  const box = await page.locator('#stage').boundingBox();
  const scale = box.width / panel.windows[0].width;
  return { x: box.x + x * scale, y: box.y + y * scale };
}

const centre = (rect) => ({ x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 });

async function shot(name) {
  await page.screenshot({ path: path.join(artifacts, `${name}.png`) });
}

before(async () => {
  ({ url: base, child: server } = await startServer());
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await page.goto(base);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
  panel = await page.evaluate(() => window.viewer.panel);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('the page loads and the panel picture changes over time', async () => {
  await control({ action: 'resume' });
  const first = await pixels('Veltrix_Clock');  // the seconds count on
  assert.ok(first.drawn > 0, 'the clock layer is drawn');
  await shot('loaded');
  await waitFor(async () => (await pixels('Veltrix_Clock')).hash !== first.hash, 'the clock to change', 4000);
  const fps = await page.evaluate(async () => {
    const start = window.viewer.frames;
    await new Promise((resolve) => setTimeout(resolve, 2000));
    return (window.viewer.frames - start) / 2;
  });
  assert.ok(fps >= 15, `at least 15 frames a second, got ${fps}`);
});

// Every layer's digest on a page.
function digests(on) {
  return on.evaluate(() =>
    [...document.querySelectorAll('#layers .layer')].map((box) => {
      const canvas = window.viewer.layerPicture(box.dataset.layer);
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let hash = 2166136261;
      for (let i = 0; i < data.length; ++i) hash = Math.imul(hash ^ data[i], 16777619);
      return `${box.dataset.module} ${hash >>> 0}`;
    }).join('\n'));
}

test('a page kept up to date by patches shows what a page opened afresh shows', async () => {
  await control({ action: 'resume' });
  const patched = await page.evaluate(() => window.viewer.patchesDrawn);
  // The built-in flight starts at rest on the water: until the engine starts
  // at 8 s only the clock moves, so the patches may take that long to come.
  await waitFor(async () => (await page.evaluate(() => window.viewer.patchesDrawn)) > patched + 30, 'patches', 15000);
  await control({ action: 'pause' });
  const fresh = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await fresh.goto(base);
  await fresh.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
  await waitFor(async () => (await digests(page)) === (await digests(fresh)), 'both pages to show the same panel');
  await fresh.close();
  await control({ action: 'resume' });
});

test('clicking the parking brake changes its frame', async () => {
  await control({ action: 'pause' });  // the flight moves no switch while paused
  const brake = layerOf('Veltrix_parkbrake');
  const before = await pixels('Veltrix_parkbrake');
  const at = await pageAt(centre(brake.rects[0]).x, centre(brake.rects[0]).y);
  await page.mouse.click(at.x, at.y);
  await waitFor(async () => (await pixels('Veltrix_parkbrake')).hash !== before.hash, 'the handle to move');
  await shot('parking-brake');
  // The key event log names the event and the simulator's answer.
  await page.click('#toggle-events');
  await waitFor(() => page.locator('#events tr', { hasText: '65752' }).count(), 'the event in the log');
  assert.match(await page.locator('#events tr').first().textContent(), /65752.*parking brake handle/);
  await page.click('#toggle-events');
  await page.mouse.click(at.x, at.y);
  await waitFor(async () => (await pixels('Veltrix_parkbrake')).hash === before.hash, 'the handle to move back');
});

test('a held trim knob stays deflected and springs back when released', async () => {
  await control({ action: 'pause' });
  const trim = layerOf('Veltrix_trimpanel');
  const centred = await pixels('Veltrix_trimpanel');
  const knob = trim.rects[1];  // RUD knob, right half (repeats while held)
  assert.ok(knob.repeat, 'the knob half repeats while held');
  const at = await pageAt(centre(knob).x, centre(knob).y);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await waitFor(async () => (await pixels('Veltrix_trimpanel')).hash !== centred.hash, 'the knob to turn');
  // Ten clock counts end a single press; held, the repeats keep it turned.
  await sleep(1500);
  const held = await pixels('Veltrix_trimpanel');
  assert.notEqual(held.hash, centred.hash, 'still turned while held');
  await shot('trim-held');
  await page.mouse.up();
  await waitFor(async () => (await pixels('Veltrix_trimpanel')).hash === centred.hash, 'the knob to spring back');
  const sent = await page.evaluate(() => window.viewer.events.filter((e) => e.id === 66279).length);
  assert.ok(sent >= 3, `the held knob sent its event repeatedly (${sent} times)`);
});

test('the NAV/GPS button flips the HSI legends', async (t) => {
  const hsi = layerOf('Veltrix_HSI');
  if (!hsi) {
    t.skip('Veltrix_HSI is not built yet, so its legends cannot be checked');
    return;
  }
  await control({ action: 'pause' });
  const report = async () => (await fetch(`${base}api/inspect?module=Veltrix_HSI`)).json();
  // Elements 28 and 29: the ADF and GPS TRK legends of the yellow pointer.
  const legends = async () => {
    const r = await report();
    return { adf: !r.elements[27].hidden, gps: !r.elements[28].hidden };
  };
  const before = await legends();
  assert.notEqual(before.adf, before.gps, 'one legend shows');
  const utils = layerOf('Veltrix_utils');
  const button = utils ? utils.rects[0] : hsi.rects[0];  // VOR 1 INPUT, or the HSI's own source switch
  const picture = await pixels('Veltrix_HSI');
  const at = await pageAt(centre(button).x, centre(button).y);
  await page.mouse.click(at.x, at.y);
  await waitFor(async () => (await legends()).gps === before.adf, 'the legends to flip');
  await waitFor(async () => (await pixels('Veltrix_HSI')).hash !== picture.hash, 'the HSI picture to follow');
  await shot('hsi-source-flipped');
  await page.mouse.click(at.x, at.y);
  await waitFor(async () => (await legends()).gps === before.gps, 'the legends to flip back');
});

test('the PNG button saves a snapshot of the panel', async () => {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#snapshot')]);
  const file = path.join(artifacts, 'snapshot.png');
  await download.saveAs(file);
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
  assert.equal(bytes.readUInt32BE(16), panel.windows[0].width);  // the whole window, at panel size
});

test('the inspector shows a gauge live', async () => {
  await page.click('#toggle-inspector');
  await page.selectOption('#inspect-module', 'Veltrix_Clock');
  await waitFor(() => page.locator('#inspect-elements tbody tr').count(), 'the element table');
  assert.equal(await page.locator('#inspect-elements tbody tr').count(), 10);
  assert.match(await page.locator('#inspect-elements tbody tr').nth(1).textContent(), /string.*L \d\d/);
  assert.match(await page.locator('#inspect-variables').textContent(), /769/);
  await shot('inspector');
  await page.click('#toggle-inspector');
});

test('the inspector shows the names and texts a module gives as text, never as markup', async () => {
  // A module chooses its strings and the names of its variables: here the
  // host's report of the clock is replaced by one with markup in each.
  const markup = (n) => `<img src="/no-such-picture" onerror="window.injected = ${n}">`;
  const report = {
    elements: [{ i: 1, kind: markup(1), hidden: false, bright: true, text: markup(2) }],
    variables: [{ token: markup(3), value: 1.5, named: markup(4) }],
    events: [{ id: 65752, value: 1, role: markup(5) }],
    named: { [markup(6)]: 7 },
    clicks: {},
  };
  await page.route('**/api/inspect?*', (route) =>
    route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(report) }));
  try {
    await page.click('#toggle-inspector');
    await page.selectOption('#inspect-module', 'Veltrix_Clock');
    await waitFor(async () => (await page.locator('#inspector').textContent()).includes(markup(6)),
      'the replaced report');
    const text = await page.locator('#inspector').textContent();
    for (let n = 1; n <= 6; ++n) assert.ok(text.includes(markup(n)), `text ${n} shown as it is`);
    assert.equal(await page.locator('#inspector img').count(), 0, 'no element made of a module\'s text');
    assert.equal(await page.evaluate(() => window.injected), undefined);
    await page.click('#toggle-inspector');
  } finally {
    await page.unroute('**/api/inspect?*');
  }
});

// The shortest turn from one heading to another, in (-180, 180].
const turnBetween = (from, to) => {
  const d = (((to - from) % 360) + 540) % 360 - 180;
  return d === -180 ? 180 : d;
};

test('in the cruise with HDG engaged, the heading bug turned by clicks turns the aircraft and the HSI card to it', async (t) => {
  const autopilot = layerOf('Veltrix_Autopilot');
  const hsi = layerOf('Veltrix_HSI');
  if (!autopilot || !hsi) {
    t.skip('the autopilot panel and the HSI are not both built');
    return;
  }
  const tokens = async () => (await (await fetch(`${base}api/tokens`)).json()).tokens;
  const hsiReport = async () => (await fetch(`${base}api/inspect?module=Veltrix_HSI`)).json();
  // Fast forward the built-in flight to the cruise: HDG and ALT engaged.
  await control({ action: 'restart' });
  await control({ speed: 32 });
  await control({ action: 'resume' });
  await waitFor(async () => (await page.evaluate(() => window.viewer.state.time)) >= 225, 'the cruise', 30000);
  await control({ speed: 2 });
  const before = await tokens();
  assert.equal(before['106'], 1, 'HDG engaged');
  // The card's value is 360 - heading; the report comes once asked for.
  const cardBefore = (
    await waitFor(async () => {
      const r = await hsiReport();
      return r.elements && Math.abs(turnBetween(r.elements[1].value, 360 - before['84'])) < 1 ? r : null;
    }, 'the HSI report')
  ).elements[1].value;
  // The heading knob's right half, 40 clicks: the bug 40 degrees to the right.
  const knob = autopilot.rects[12];
  const at = await pageAt(centre(knob).x, centre(knob).y);
  const bug = (before['107'] + 40) % 360;
  for (let i = 0; i < 40; ++i) await page.mouse.click(at.x, at.y);
  await waitFor(async () => (await tokens())['107'] === bug, 'the bug to move 40 degrees');
  // The aircraft banks right (bank positive left wing down) and turns to the bug.
  await waitFor(async () => (await tokens())['80'] < -15, 'a right bank', 10000);
  await shot('heading-bug-turning');
  await waitFor(async () => {
    const now = await tokens();
    return Math.abs(turnBetween(now['84'], bug)) < 2 && Math.abs(now['80']) < 1;
  }, 'the roll-out on the bug', 30000);
  // The HSI card turned with it (its report follows a few updates behind):
  // the bug at the lubber line, the card 40 degrees on.
  const report = await waitFor(async () => {
    const r = await hsiReport();
    return Math.abs(turnBetween(0, r.elements[2].value)) < 2 ? r : null;
  }, 'the HSI to show the bug at the top');
  const cardTurned = turnBetween(cardBefore, report.elements[1].value);
  assert.ok(Math.abs(cardTurned + 40) < 3, `the card turned 40 degrees left, not ${cardTurned}`);
  await shot('heading-bug-rolled-out');
  await control({ speed: 1 });
  await control({ action: 'restart' });
});

// The colour of the overlay canvas of `module` at window point (x, y), as [r, g, b, a].
function overlayPixel(module, x, y) {
  return page.evaluate(([name, wx, wy]) => {
    const layer = window.viewer.panel.windows[0].layers.find((l) => l.module === name);
    const canvas = document.querySelector(`canvas.overlay[data-layer="${layer.id}"]`);
    const per = canvas.width / parseFloat(canvas.style.width);
    const px = Math.floor((wx - parseFloat(canvas.style.left)) * per);
    const py = Math.floor((wy - parseFloat(canvas.style.top)) * per);
    return [...canvas.getContext('2d').getImageData(px, py, 1, 1).data];
  }, [module, x, y]);
}

test('the overlay shows each gauge\'s rectangles over the panel and names the one under the pointer', async () => {
  const drawnLayers = panel.windows[0].layers.filter((l) => !l.problem).length;
  assert.equal(await page.locator('canvas.overlay:visible').count(), 0, 'no overlay until asked for');
  assert.equal(await page.locator('#overlay-legend').isVisible(), false, 'no legend until asked for');
  await page.locator('#stage').focus();
  await page.keyboard.press('o');
  await waitFor(async () => (await page.locator('canvas.overlay:visible').count()) === drawnLayers,
    'an overlay over every drawn layer');
  assert.ok(await page.locator('#overlay-legend').isVisible(), 'the legend shows with it');

  // The autopilot's FD button: its left edge red, two pixels wide, its middle untouched.
  const autopilot = layerOf('Veltrix_Autopilot');
  const fd = autopilot.rects[0];
  const fdScale = await page.evaluate(() => window.viewer.wanted);
  const edge = [];
  for (let y = fd.y + 12; y < fd.y + fd.height - 12; y += 4) edge.push(await overlayPixel('Veltrix_Autopilot', fd.x + 0.5 / fdScale, y));
  const red = edge.filter(([r, g, b, a]) => a === 255 && r > 220 && g < 90 && b < 90);
  assert.ok(red.length >= edge.length - 1, `the rectangle's left edge is red: ${JSON.stringify(edge)}`);
  assert.equal((await overlayPixel('Veltrix_Autopilot', fd.x + fd.width / 2, fd.y + fd.height / 2))[3], 0,
    'the overlay does not fill a rectangle');

  // Hovering names the gauge, the rectangle and what it sends; a click shows what it sent.
  const at = await pageAt(centre(fd).x, centre(fd).y);
  await page.mouse.move(at.x, at.y);
  const info = page.locator('#rect-info');
  await waitFor(async () => /not clicked yet/.test(await info.textContent()), 'the hover to name the rectangle');
  const text = await info.textContent();
  assert.match(text, /Veltrix_Autopilot · rectangle 1/);
  assert.match(text, /cursor hand · flags 0x20000000 \(click: once per press\)/);
  assert.match(text, /its click handler decides what it sends/);
  await page.mouse.down();
  await page.mouse.up();
  await waitFor(async () => /last sent 66288 \(0x102F0\)/.test(await info.textContent()),
    'the hover to name the event the click sent');
  await shot('overlay');

  await page.click('#toggle-overlay');
  assert.equal(await page.locator('canvas.overlay:visible').count(), 0, 'the button hides the overlay again');
  assert.equal(await page.locator('#overlay-legend').isVisible(), false, 'and its legend');
  assert.ok(await info.isHidden(), 'and the rectangle\'s description');
});

test('switching the avionics off darkens the displays', async () => {
  await control({ action: 'pause' });
  const on = await pixels('Veltrix_EICAS');
  assert.ok(on.drawn > 1000, 'the powered engine display shows its dials');
  await page.click('#power');
  await waitFor(async () => (await pixels('Veltrix_EICAS')).light < on.light / 4, 'the engine display to go dark');
  await waitFor(async () => !(await page.evaluate(() => window.viewer.state.power)), 'the switch to show off');
  await shot('power-off');
  await page.click('#power');
  await waitFor(async () => (await pixels('Veltrix_EICAS')).light > on.light / 2, 'the display to light again');
  await control({ action: 'resume' });
});

test('every window of a layout has its own page, driven in step', async () => {
  const { url, child: second } = await startServer(['--panel', path.join('..', '..', 'panels', 'two_screens.cfg')]);
  try {
    const engine = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    const flight = await browser.newPage({ viewport: { width: 900, height: 1100 } });
    await engine.goto(`${url}window/1`);
    await flight.goto(url);
    for (const p of [engine, flight]) await p.waitForFunction(() => window.viewer && window.viewer.frames > 3);
    assert.equal(await engine.locator('#windows a.current').textContent(), 'Engine display');
    assert.equal(await engine.locator('#layers .layer[data-module="Veltrix_EICAS"]').count(), 1);
    assert.equal(await flight.locator('#layers .layer[data-module="Veltrix_Attitude"]').count(), 1);
    assert.equal(await flight.locator('#layers .layer[data-module="Veltrix_EICAS"]').count(), 0);
    // One host: both pages show the same flight time.
    const times = await Promise.all([engine, flight].map((p) => p.evaluate(() => window.viewer.state.time)));
    assert.ok(Math.abs(times[0] - times[1]) < 0.5, `in step: ${times}`);
    await engine.screenshot({ path: path.join(artifacts, 'window-1-engine.png') });
    await flight.screenshot({ path: path.join(artifacts, 'window-0-flight.png') });
    await engine.close();
    await flight.close();
  } finally {
    second.kill('SIGTERM');
  }
});

// What a page shows: its scale, and each layer's picture against the
// screen pixels its canvas covers.
function sharpness(on) {
  return on.evaluate(() => {
    const ratio = window.devicePixelRatio;
    const stage = document.getElementById('stage').getBoundingClientRect();
    // The scale the page asks for, and whether it is the one it shows the window at.
    const shown = window.viewer.wanted;
    const fits = Math.abs(shown - (stage.width * ratio) / window.viewer.panel.windows[0].width) < 1e-3;
    const layers = [...document.querySelectorAll('#layers .layer')].map((layer) => {
      const box = layer.getBoundingClientRect();
      return { module: layer.dataset.module, scale: window.viewer.scales[layer.dataset.layer],
        across: layer.at.width / (box.width * ratio), down: layer.at.height / (box.height * ratio) };
    });
    return { shown, fits, layers };
  });
}

test('each page is drawn at the scale it shows the panel at, a picture pixel on each screen pixel', async () => {
  await control({ action: 'resume' });
  const sharp = await browser.newPage({ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 2 });
  await sharp.goto(base);
  await sharp.waitForFunction(() => window.viewer && window.viewer.frames > 3);
  const want = (await sharpness(sharp)).shown;
  assert.ok(want > 1.1 && want < 1.3, `1280 wide at twice the pixels shows the panel at ${want}`);
  // The page at 1600 x 900 shows it smaller: both are drawn at the larger scale.
  const check = async (on, scale, ratio) => {
    await waitFor(async () => (await sharpness(on)).layers.every((l) => Math.abs(l.scale - scale) < 1e-9),
      `the layers at ${scale}`);
    const seen = await sharpness(on);
    assert.ok(seen.fits, `the page shows the panel at the scale it asks for (${seen.shown})`);
    assert.ok(seen.layers.length >= 10, 'every drawn gauge has its layer');
    for (const l of seen.layers) {
      assert.ok(Math.abs(l.across - ratio) < 0.01 && Math.abs(l.down - ratio) < 0.01,
        `${l.module}: ${l.across} x ${l.down} picture pixels a screen pixel`);
    }
  };
  await check(sharp, want, 1);
  const own = (await sharpness(page)).shown;
  await check(page, want, want / own);
  await sharp.screenshot({ path: path.join(artifacts, 'sharp-1280-ratio-2.png') });
  // The large page gone, the other is drawn at its own scale again.
  await sharp.close();
  await check(page, own, 1);
});

const barControls = '#bar button, #bar select, #bar a';

test('on a phone the bar wraps and every control on it can be reached', async () => {
  for (const [width, height] of [[390, 844], [1280, 800], [1920, 1080], [3840, 2160]]) {
    const phone = await browser.newPage({ viewport: { width, height } });
    await phone.goto(base);
    await phone.waitForFunction(() => window.viewer && window.viewer.frames > 3);
    const controls = await phone.evaluate((selector) =>
      [...document.querySelectorAll(selector)].map((control) => {
        const box = control.getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        return { name: control.id || control.textContent.trim(), left: box.left, right: box.right,
          top: box.top, bottom: box.bottom, shown: box.width > 0 && box.height > 0,
          reached: hit !== null && (hit === control || control.contains(hit)) };
      }), barControls);
    assert.ok(controls.length >= 7, `the bar's controls: ${controls.map((c) => c.name)}`);
    for (const c of controls) {
      assert.ok(c.shown && c.left >= 0 && c.right <= width && c.top >= 0 && c.bottom <= height,
        `${width} wide: ${c.name} lies inside the screen (${c.left}..${c.right}, ${c.top}..${c.bottom})`);
      assert.ok(c.reached, `${width} wide: a click on ${c.name} reaches it`);
    }
    // The panel still gets the room under the bar.
    const stage = await phone.locator('#stage').boundingBox();
    const bar = await phone.locator('#bar').boundingBox();
    assert.ok(stage.y >= bar.y + bar.height - 1 && stage.width > 0, 'the panel lies under the bar');
    await phone.screenshot({ path: path.join(artifacts, `bar-${width}.png`) });
    if (width === 390) {
      // And it works: the pause button pauses.
      await phone.click('#pause');
      await waitFor(() => phone.evaluate(() => window.viewer.state.paused), 'the flight to pause');
      await phone.click('#pause');
    }
    await phone.close();
  }
});
