// The panel flying with a real FlightGear: fgfs headless (Xvfb, its own
// D-Bus session, a temporary FG_HOME, a free HTTP port), `panel serve --feed`
// on a free port, and the system's Chromium driven by Playwright for the
// clicks and the screenshot.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/flightgear-artifacts node --test flightgear.test.mjs
//
// It stops everything it started, also when a check fails.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, startServer } from './panel_serve.mjs';

const artifacts = process.env.ARTIFACTS_DIR || 'build/flightgear-artifacts';
const fgfs = process.env.FGFS || '/usr/games/fgfs';
mkdirSync(artifacts, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(condition, what, ms) {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
    } catch {
      // not up yet
    }
    if (Date.now() > end) assert.fail(`timed out after ${ms / 1000} s waiting for ${what}`);
    await sleep(250);
  }
}

let fgHome;
let flightgear;  // the process group of dbus-run-session, xvfb-run, Xvfb and fgfs
let fgLog = '';
let fgPort;
let panel;
let base;
let browser;
let page;
let layout;

// FlightGear's property tree over its HTTP interface.
async function property(name) {
  const response = await fetch(`http://127.0.0.1:${fgPort}/json${name}`, { signal: AbortSignal.timeout(10000) });
  const node = await response.json();
  return typeof node.value === 'boolean' ? Number(node.value) : node.value;
}

async function setProperty(name, value) {
  const response = await fetch(`http://127.0.0.1:${fgPort}/json${name}`, {
    method: 'POST',
    body: JSON.stringify({ value }),
    signal: AbortSignal.timeout(10000),
  });
  assert.equal(response.status, 200);
}

const tokens = async () => (await fetch(`${base}api/tokens`)).json();

function stopFlightGear() {
  if (flightgear && flightgear.exitCode === null && flightgear.signalCode === null) {
    try {
      process.kill(-flightgear.pid, 'SIGKILL');
    } catch {
      // gone already
    }
  }
}

// Page coordinates of the centre of a gauge's child rectangle.
async function rectangleCentre(module, index) {
  const layer = layout.windows[0].layers.find((l) => l.module === module && !l.problem);
  assert.ok(layer, `${module} is on the panel`);
  const rect = layer.rects[index];
  const box = await page.locator('#stage').boundingBox();
  const scale = box.width / layout.windows[0].width;
  return { x: box.x + (rect.x + rect.width / 2) * scale, y: box.y + (rect.y + rect.height / 2) * scale };
}

before(async () => {
  fgHome = mkdtempSync(path.join(os.tmpdir(), 'panel-fg-home-'));
  fgPort = await freePort();
  // Software rendering: the shader effects off (Mesa's llvmpipe fails on
  // some of them) and a small window, so that FlightGear keeps a few frames
  // a second on a shared machine.
  const args = [
    '-a', '-s', '-screen 0 800x600x24', fgfs,
    '--aircraft=c172p', '--in-air', '--altitude=3000', '--vc=100', `--httpd=${fgPort}`, '--disable-sound',
    '--disable-splash-screen', '--geometry=640x480', '--prop:/sim/rendering/shaders/quality-level=0',
    '--prop:/sim/rendering/shader-effects=false',
  ];
  flightgear = spawn('dbus-run-session', ['--', 'xvfb-run', ...args], {
    detached: true,  // its own process group, stopped as a whole
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, FG_HOME: fgHome },
  });
  const keep = (chunk) => (fgLog = (fgLog + chunk).slice(-20000));
  flightgear.stdout.on('data', keep);
  flightgear.stderr.on('data', keep);
  const started = Date.now();
  for (;;) {
    if (flightgear.exitCode !== null || flightgear.signalCode !== null)
      assert.fail(`fgfs stopped before it answered: ${fgLog.slice(-3000)}`);
    if (Date.now() - started > 240000) assert.fail(`FlightGear did not answer on its HTTP port in 240 s: ${fgLog.slice(-3000)}`);
    try {
      // Answering, and its flight model set up: the aircraft is in the air.
      if ((await property('/sim/time/elapsed-sec')) > 0 && (await property('/sim/fdm-initialized')) === 1) break;
    } catch {
      // not up yet
    }
    await sleep(1000);
  }

  ({ url: base, child: panel } = await startServer(['--feed', `flightgear:127.0.0.1:${fgPort}`]));
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await page.goto(base);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
  layout = await page.evaluate(() => window.viewer.panel);
});

after(async () => {
  if (browser) await browser.close().catch(() => {});
  if (panel) panel.kill('SIGTERM');
  stopFlightGear();
  writeFileSync(path.join(artifacts, 'fgfs.log'), fgLog);
  if (fgHome) rmSync(fgHome, { recursive: true, force: true });
});

test('the feed goes live and the page shows it', async () => {
  await waitFor(async () => (await tokens()).feed === 'live', 'the feed to go live', 60000);
  await waitFor(async () => (await page.locator('#phase').textContent()).includes('live'), 'the page to say live', 10000);
});

test('attitude, heading, airspeed and altitude follow FlightGear after the conversions', async () => {
  // With the simulation's time standing still FlightGear's values hold (its
  // Nasal timers, the feed's included, run on), so the tokens must match them.
  await setProperty('/sim/speed-up', 0);
  try {
    // Each token as FlightGear's property times the conversion's factor:
    // FlightGear's roll is right wing down positive and its pitch nose up
    // positive, the tokens' bank left wing down and pitch nose down.
    const rows = [
      [80, '/orientation/roll-deg', -1],
      [78, '/orientation/pitch-deg', -1],
      [84, '/orientation/heading-magnetic-deg', 1],
      [61, '/instrumentation/airspeed-indicator/indicated-speed-kt', 1],
      [74, '/instrumentation/altimeter/indicated-altitude-ft', 1],
      [832, '/velocities/groundspeed-kt', 0.514444],
      [64, '/velocities/mach', 20480],
    ];
    let last;
    await waitFor(async () => {
      const want = {};
      for (const [token, name] of rows) want[token] = await property(name);
      const got = (await tokens()).tokens;
      last = { want, got: Object.fromEntries(rows.map(([token]) => [token, got[token]])) };
      // FlightGear's JSON prints some values with six or seven digits only.
      return rows.every(([token, , factor]) =>
        Math.abs(got[token] / factor - want[token]) <= 1e-6 * Math.max(1, Math.abs(want[token])));
    }, 'the tokens to match FlightGear', 20000).catch((e) => {
      throw new Error(`${e.message}: ${JSON.stringify(last)}`);
    });
    assert.ok(last.want[74] > 500, `the aircraft is in the air: ${last.want[74]} ft`);
  } finally {
    await setProperty('/sim/speed-up', 1);
  }
  // Unfrozen, the aircraft flies on and the tokens move with it.
  const first = (await tokens()).tokens;
  await waitFor(async () => {
    const now = (await tokens()).tokens;
    return now[74] !== first[74] && now[80] !== first[80];
  }, 'altitude and bank to move', 20000);
});

test('clicks on the parking brake and the elevator trim act in FlightGear', async () => {
  // The Cessna's parking brake handle, which sets its brake. Until the
  // aircraft's start-up script has run, the handle may not exist yet or
  // differ from the brake; the click goes from what the panel shows (the
  // brake, token 323) to its opposite either way.
  const handle = '/sim/model/c172p/brake-parking';
  await waitFor(async () => typeof (await property(handle)) === 'number', 'the parking brake handle to exist', 60000);
  const brake = await waitFor(async () => {
    const shown = (await tokens()).tokens[323];
    const inFlightGear = await property('/controls/gear/brake-parking');
    return shown === inFlightGear * 32767 ? { set: inFlightGear !== 0 } : null;
  }, 'the panel to show FlightGear\'s parking brake', 15000);
  const at = await rectangleCentre('Veltrix_parkbrake', 0);
  await page.mouse.click(at.x, at.y);
  const want = brake.set ? 0 : 1;
  await waitFor(async () => (await property(handle)) === want, 'the parking brake handle to move', 15000);
  await waitFor(async () => (await property('/controls/gear/brake-parking')) === want, 'the parking brake to follow', 15000);
  await waitFor(async () => (await tokens()).tokens[323] === want * 32767, 'token 323 to follow', 15000);

  const trim = await property('/controls/flight/elevator-trim');
  const up = await rectangleCentre('Veltrix_trimpanel', 4);  // the rocker switch's upper half: trim up
  await page.mouse.click(up.x, up.y);
  await waitFor(async () => (await property('/controls/flight/elevator-trim')) > trim, 'the elevator trim to move up', 15000);
  await page.screenshot({ path: path.join(artifacts, 'flightgear-flying.png') });
});

test('with FlightGear gone the panel keeps serving and shows the feed lost', async () => {
  stopFlightGear();
  await waitFor(async () => (await tokens()).feed === 'lost', 'the feed to be lost', 30000);
  await waitFor(async () => (await page.locator('#phase').textContent()).includes('lost'), 'the page to say lost', 10000);
  const frame = (await (await fetch(`${base}api/state`)).json()).frame;
  await waitFor(async () => (await (await fetch(`${base}api/state`)).json()).frame > frame, 'the cycle to go on', 5000);
  assert.equal((await fetch(base)).status, 200);
  await page.screenshot({ path: path.join(artifacts, 'flightgear-lost.png') });
});
