// Encoders and button boxes in the system's Chromium: a bindings file given
// to panel serve turns the autopilot's heading knob from a key and from a
// gamepad button (a stand-in for navigator.getGamepads installed before the
// page loads), sends a bound key event, and a binding learned on the page
// works at once and shows its line for the file.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test bindings.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, panelBinary, sleep, startServer, waitFor } from './panel_serve.mjs';

const heading = { module: 'Veltrix_Autopilot', down: 12, up: 13, events: [65880, 65879] };
const kMarkerButtonEvent = 66477;

const folder = mkdtempSync(path.join(tmpdir(), 'bindings-'));
const bindingsFile = path.join(folder, 'bindings.json');
writeFileSync(bindingsFile, JSON.stringify({
  bindings: [
    { key: 'KeyH', knob: heading.module, rect: heading.up, steps: 1 },
    { gamepad: 0, button: 2, knob: heading.module, rect: heading.down, steps: -1 },
    { button: 3, event: kMarkerButtonEvent },
    { key: 'KeyM', click: 'Brimhaven_Radiostack', rect: 8 },
  ],
}));

let server;
let base;
let browser;
let page;

// Runs in the page before its own scripts: one pad of eight buttons and two axes.
function gamepadStandIn() {
  // A page sees the key events from its stream's first frame on, and opens
  // the stream again once it knows the scale it shows the window at: the
  // test presses nothing before that stream's pictures came.
  window.streamSettled = () => window.viewer.frames > 0 && window.viewer.atScale();
  const pad = { index: 0, id: 'test pad', connected: true, buttons: [], axes: [0, 0] };
  for (let i = 0; i < 8; ++i) pad.buttons.push({ pressed: false, value: 0 });
  window.testPad = pad;
  navigator.getGamepads = () => [pad];
}

const lastEvent = () => page.evaluate(() => (window.viewer.events.length ? window.viewer.events[0].seq : 0));

// The key events logged after `mark`, once `count` have come and a moment
// more has shown no others follow.
async function eventsAfter(mark, count) {
  const ids = () => page.evaluate((m) => window.viewer.events.filter((e) => e.seq > m).map((e) => e.id), mark);
  await waitFor(async () => (await ids()).length >= count, `${count} key events`);
  await sleep(700);
  return ids();
}

async function pressButton(n) {
  const done = await page.evaluate(() => window.viewer.bindings.done);
  await page.evaluate((i) => (window.testPad.buttons[i] = { pressed: true, value: 1 }), n);
  await page.waitForFunction((d) => window.viewer.bindings.done > d, done);
  await page.evaluate((i) => (window.testPad.buttons[i] = { pressed: false, value: 0 }), n);
  await sleep(100);  // the poll sees it let go
}

async function centreOf(module, number) {
  const panel = await page.evaluate(() => window.viewer.panel);
  const rect = panel.windows[0].layers.find((l) => l.module === module).rects[number - 1];
  const box = await page.locator('#stage').boundingBox();
  const scale = box.width / panel.windows[0].width;
  return { x: box.x + (rect.x + rect.width / 2) * scale, y: box.y + (rect.y + rect.height / 2) * scale };
}

before(async () => {
  ({ url: base, child: server } = await startServer(['--bindings', bindingsFile]));
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
  await context.addInitScript(gamepadStandIn);
  page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.bindings.file === 4 &&
    streamSettled());
  const paused = await fetch(`${base}api/control`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'pause' }),
  });
  assert.equal(paused.status, 200);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('a key and a gamepad button turn the heading knob, wherever the mouse is', async () => {
  await page.mouse.move(5, 5);  // on the bar, over no knob
  let mark = await lastEvent();
  for (let i = 0; i < 3; ++i) await page.keyboard.press('KeyH');
  assert.deepEqual(await eventsAfter(mark, 3), [heading.events[1], heading.events[1], heading.events[1]]);

  mark = await lastEvent();
  await pressButton(2);
  await pressButton(2);
  assert.deepEqual(await eventsAfter(mark, 2), [heading.events[0], heading.events[0]]);
});

test('a gamepad button sends its key event, a key clicks a button, and only a binding\'s event can be sent', async () => {
  let mark = await lastEvent();
  await pressButton(3);
  assert.deepEqual(await eventsAfter(mark, 1), [kMarkerButtonEvent]);
  mark = await lastEvent();
  await page.keyboard.press('KeyM');  // the radio stack's MKR button, clicked
  assert.deepEqual(await eventsAfter(mark, 1), [kMarkerButtonEvent]);
  const post = (body) =>
    fetch(`${base}api/event`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  for (const body of [{ binding: 1 }, { binding: 4 }, { binding: 5 }, { binding: 0 }, { event: kMarkerButtonEvent }])
    assert.equal((await post(body)).status, 404, JSON.stringify(body));
});

test('a binding learned on the page works at once and shows its line for the file', async () => {
  await page.click('#learn');
  await page.keyboard.press('KeyJ');
  const up = await centreOf(heading.module, heading.up);
  await page.mouse.click(up.x, up.y);  // says where: the heading knob's up half, which it does not press
  assert.equal(await page.textContent('#learned-line'), `{"key": "KeyJ", "knob": "${heading.module}", "rect": 13, "steps": 1}`);
  const mark = await lastEvent();
  await page.mouse.move(5, 5);
  await page.keyboard.press('KeyJ');
  assert.deepEqual(await eventsAfter(mark, 1), [heading.events[1]]);
  await page.reload();
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.bindings.learned === 1 &&
    streamSettled());
});

test('a bindings file at fault stops panel serve with the binding named', () => {
  const bad = path.join(folder, 'bad.json');
  writeFileSync(bad, '{"bindings": [{"key": "KeyA", "knob": "pointer", "steps": 1}, {"key": "KeyB", "knob": "pointer"}]}');
  const run = spawnSync(panelBinary, ['serve', '--port', '0', '--bindings', bad], { encoding: 'utf8', timeout: 20000 });
  assert.notEqual(run.status, 0);
  assert.match(run.stderr, /bad\.json: binding 2: a knob needs "steps"/);
});
