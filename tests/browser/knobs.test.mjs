// Knobs in the system's Chromium: the mouse wheel, touch drags and keys turn
// the knobs of the live panel (the autopilot's, the radio stack's, the
// transponder's digits) by the right number of steps in the right direction,
// as the host reports them: the key events it logs and the token values the
// sim model changes. Real input: Playwright's wheel and keyboard, touches
// through the Chrome DevTools protocol in a touch-enabled page.
//
//   PANEL_BINARY=build/bin/panel ARTIFACTS_DIR=build/browser-artifacts node --test knobs.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { artifacts, launchChromium, sleep, startServer, waitFor } from './panel_serve.mjs';

let server;
let base;
let browser;
let page;
let cdp;
let panel;
let stage;  // the stage's box on the page, measured once: the bar above it keeps its height

// Key events of the knobs used here (down, up), as the gauges send them.
const heading = { module: 'Veltrix_Autopilot', down: 12, up: 13, events: [65880, 65879], token: 107 };
const altitude = { module: 'Veltrix_Autopilot', down: 7, up: 8, events: [65893, 65892], token: 109 };
const verticalSpeed = { module: 'Veltrix_Autopilot', down: 9, up: 10, events: [65895, 65894], token: 120 };
// "+" on the left of "-".
const com1Megahertz = { module: 'Brimhaven_Radiostack', down: 16, up: 15, events: [65636, 65637] };
// "+" above the digit, "-" below it.
const transponderDigit4 = { module: 'Brimhaven_Radiostack', down: 30, up: 29, events: [66458, 65654] };

const layerOf = (module) => panel.windows[0].layers.find((l) => l.module === module && !l.problem);

// Page coordinates of the centre of rectangle `number` (1-based) of a module.
function centreOf(module, number) {
  const rect = layerOf(module).rects[number - 1];
  const scale = stage.width / panel.windows[0].width;
  return { x: stage.x + (rect.x + rect.width / 2) * scale, y: stage.y + (rect.y + rect.height / 2) * scale };
}

async function tokens() {
  return (await (await fetch(`${base}api/tokens`)).json()).tokens;
}

// The sequence number of the last key event the page has heard of.
const lastEvent = () => page.evaluate(() => (window.viewer.events.length ? window.viewer.events[0].seq : 0));

// The key events the host logged after `mark`, as ids, once `count` of
// them have come and no more come in the time a lost release would take to
// start the host's repeats (a third of a second).
async function eventsAfter(mark, count) {
  const ids = () =>
    page.evaluate((m) => window.viewer.events.filter((e) => e.seq > m).map((e) => e.id).reverse(), mark);
  await waitFor(async () => (await ids()).length >= count, `${count} key events`);
  await sleep(700);
  return ids();
}

// How many times each of a knob's events is in `ids`.
const steps = (knob, ids) => ({
  down: ids.filter((id) => id === knob.events[0]).length,
  up: ids.filter((id) => id === knob.events[1]).length,
});

before(async () => {
  ({ url: base, child: server } = await startServer());
  browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 }, hasTouch: true });
  page = await context.newPage();
  cdp = await context.newCDPSession(page);
  await page.goto(base);
  await page.waitForFunction(() => window.viewer && window.viewer.ready && window.viewer.frames > 3);
  panel = await page.evaluate(() => window.viewer.panel);
  stage = await page.locator('#stage').boundingBox();
  // Paused, the flight sets no target or frequency while the knobs turn.
  const paused = await fetch(`${base}api/control`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ action: 'pause' }),
  });
  assert.equal(paused.status, 200);
  // Whether the page kept the wheel and the touches to itself (the stage's
  // listeners run before these).
  await page.evaluate(() => {
    window.kept = { wheel: [], touch: [] };
    window.addEventListener('wheel', (e) => window.kept.wheel.push(e.defaultPrevented), { passive: true });
    for (const type of ['touchstart', 'touchmove'])
      window.addEventListener(type, (e) => window.kept.touch.push(e.defaultPrevented), { passive: true });
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('the host tells the page which rectangles make a knob', () => {
  const autopilot = layerOf('Veltrix_Autopilot');
  assert.deepEqual(autopilot.knobs.find((k) => k.increase === heading.up), { decrease: 12, increase: 13, axis: 'x' });
  assert.deepEqual(layerOf('Brimhaven_Radiostack').knobs.find((k) => k.increase === transponderDigit4.up),
    { decrease: 30, increase: 29, axis: 'y' });
  assert.deepEqual(layerOf('Veltrix_parkbrake').knobs, []);
});

test('a wheel notch turns the knob under the mouse a step: up turns it up, over either half', async () => {
  const before = (await tokens())[heading.token];
  const mark = await lastEvent();
  const onDownHalf = centreOf(heading.module, heading.down);
  await page.mouse.move(onDownHalf.x, onDownHalf.y);
  await page.evaluate(() => (window.kept.wheel = []));
  for (let i = 0; i < 3; ++i) await page.mouse.wheel(0, -100);
  for (let i = 0; i < 2; ++i) await page.mouse.wheel(0, 100);
  assert.deepEqual(steps(heading, await eventsAfter(mark, 5)), { down: 2, up: 3 });
  assert.equal((await tokens())[heading.token], (before + 1) % 360, 'the heading bug one degree on');
  assert.deepEqual(await page.evaluate(() => window.kept.wheel), [true, true, true, true, true],
    'the page neither scrolls nor zooms');
  await page.screenshot({ path: path.join(artifacts, 'knob-wheel.png') });

  // The HDG button beside it is no knob: the wheel passes it by.
  const button = centreOf('Veltrix_Autopilot', 14);
  await page.mouse.move(button.x, button.y);
  const quiet = await lastEvent();
  await page.mouse.wheel(0, -100);
  await sleep(700);
  assert.equal(await lastEvent(), quiet, 'no key event from a wheel over a button');
  assert.equal(await page.evaluate(() => window.kept.wheel.at(-1)), false);
});

test('a fast wheel over a slow link turns the knob by every notch, none dropped', async () => {
  const before = (await tokens())[verticalSpeed.token];
  const mark = await lastEvent();
  const at = centreOf(verticalSpeed.module, verticalSpeed.up);
  await page.mouse.move(at.x, at.y);
  // Each click request 40 ms on its way: the notches come faster than their
  // steps reach the host and wait their turn.
  const slow = async (route) => {
    await sleep(40);
    await route.continue();
  };
  await page.route('**/api/mouse', slow);
  await Promise.all(Array.from({ length: 15 }, () => page.mouse.wheel(0, -100)));
  assert.deepEqual(steps(verticalSpeed, await eventsAfter(mark, 15)), { down: 0, up: 15 });
  await page.unroute('**/api/mouse', slow);
  assert.equal((await tokens())[verticalSpeed.token], before + 1500);
  assert.equal(await page.evaluate(() => window.viewer.knobs.failed), 0);
});

test('steps the panel does not answer are said on the page', async () => {
  const at = centreOf(verticalSpeed.module, verticalSpeed.up);
  await page.mouse.move(at.x, at.y);
  const failed = await page.evaluate(() => window.viewer.knobs.failed);
  const refuse = (route) => route.abort();
  await page.route('**/api/mouse', refuse);
  for (let i = 0; i < 3; ++i) await page.mouse.wheel(0, -100);
  await waitFor(() => page.evaluate((f) => window.viewer.knobs.failed === f + 3, failed), 'three steps counted lost');
  assert.equal(await page.locator('#knob-notice').textContent(), '3 knob steps not sent: the panel did not answer');
  assert.ok(await page.locator('#knob-notice').isVisible());
  await page.screenshot({ path: path.join(artifacts, 'knob-not-sent.png') });
  await page.unroute('**/api/mouse', refuse);
});

// A drag from the centre of one half, in small moves, by `dx`, `dy` pixels of the screen.
async function drag(knob, half, dx, dy) {
  const from = centreOf(knob.module, half);
  const point = (f) => [{ x: from.x + dx * f, y: from.y + dy * f, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(0) });
  const moves = 16;
  for (let i = 1; i <= moves; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(i / moves) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('a touch drag turns a knob a step every 12 pixels, towards its up half up', async () => {
  // 64 pixels: five steps. Side by side the drag runs across, stacked up
  // and down; its sense follows where the knob's up half lies.
  const cases = [
    { what: 'altitude knob, right (its up half)', knob: altitude, dx: 64, dy: 0, want: { down: 0, up: 5 },
      target: 500 },
    { what: 'altitude knob, left', knob: altitude, dx: -64, dy: 0, want: { down: 5, up: 0 } },
    { what: 'COM 1 MHz, left (its "+")', knob: com1Megahertz, dx: -64, dy: 0, want: { down: 0, up: 5 } },
    { what: 'COM 1 MHz, right', knob: com1Megahertz, dx: 64, dy: 0, want: { down: 5, up: 0 } },
    { what: 'transponder digit, up (its "+")', knob: transponderDigit4, dx: 0, dy: -64, want: { down: 0, up: 5 } },
    { what: 'transponder digit, down', knob: transponderDigit4, dx: 0, dy: 64, want: { down: 5, up: 0 } },
    { what: 'altitude knob, down: across its axis', knob: altitude, dx: 4, dy: 64, want: { down: 0, up: 0 } },
  ];
  const start = (await tokens())[altitude.token];
  const scroll = () => page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
  const still = await scroll();
  for (const c of cases) {
    const mark = await lastEvent();
    await page.evaluate(() => (window.kept.touch = []));
    // Both halves work as the place to start from.
    await drag(c.knob, c.dx + c.dy > 0 ? c.knob.down : c.knob.up, c.dx, c.dy);
    const ids = await eventsAfter(mark, c.want.down + c.want.up);
    assert.deepEqual(steps(c.knob, ids), c.want, c.what);
    assert.ok((await page.evaluate(() => window.kept.touch)).every((kept) => kept), `${c.what}: the page kept still`);
    assert.deepEqual(await scroll(), still, `${c.what}: no scroll, no zoom`);
    if (c.target) assert.equal((await tokens())[altitude.token], start + c.target, 'the altitude target 500 ft up');
  }
  assert.equal((await tokens())[altitude.token], start, 'and back');
  await page.screenshot({ path: path.join(artifacts, 'knob-touch.png') });
});

// Page coordinates of the line between a knob's halves, half way along it.
function centreLineOf(layer, knob) {
  const [a, b] = [layer.rects[knob.decrease - 1], layer.rects[knob.increase - 1]];
  const [first, second] = (knob.axis === 'y' ? a.y <= b.y : a.x <= b.x) ? [a, b] : [b, a];
  const line = knob.axis === 'y'
    ? { x: first.x + first.width / 2, y: (first.y + first.height + second.y) / 2 }
    : { x: (first.x + first.width + second.x) / 2, y: first.y + first.height / 2 };
  const scale = stage.width / panel.windows[0].width;
  return { x: stage.x + line.x * scale, y: stage.y + line.y * scale };
}

test('a touch on the line between a knob\'s halves turns it: a drag by its direction, a tap', async () => {
  const autopilot = layerOf('Veltrix_Autopilot');
  assert.equal(autopilot.knobs.length, 5, 'CRS, HDG, IAS, ALT and VS');
  for (const knob of autopilot.knobs) {
    const at = centreLineOf(autopilot, knob);
    const what = `the knob of rectangles ${knob.decrease} and ${knob.increase}`;
    const sense = knob.axis === 'y' ? { dx: 0, dy: 1 } : { dx: 1, dy: 0 };
    const sent = [];
    for (const way of [1, -1]) {
      const mark = await lastEvent();
      const point = (f) => [{ x: at.x + sense.dx * way * 64 * f, y: at.y + sense.dy * way * 64 * f, id: 1 }];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(0) });
      for (let i = 1; i <= 16; ++i)
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(i / 16) });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      const ids = await eventsAfter(mark, 5);
      assert.equal(ids.length, 5, `${what}: five steps`);
      assert.equal(new Set(ids).size, 1, `${what}: all one way`);
      sent.push(ids[0]);
    }
    assert.notEqual(sent[0], sent[1], `${what}: the other way back`);
    const mark = await lastEvent();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...at, id: 1 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const tapped = await eventsAfter(mark, 1);
    assert.equal(tapped.length, 1, `${what}: a tap is one step`);
    assert.ok(sent.includes(tapped[0]), `${what}: a step of the knob`);
  }
});

test('a tap on a knob half is one click, a touch held still a held click', async () => {
  const at = centreOf(heading.module, heading.up);
  const touch = (type) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ ...at, id: 1 }] });
  let mark = await lastEvent();
  await touch('touchStart');
  await touch('touchEnd');
  assert.deepEqual(steps(heading, await eventsAfter(mark, 1)), { down: 0, up: 1 });

  mark = await lastEvent();
  await touch('touchStart');
  await sleep(1500);
  await touch('touchEnd');
  const held = steps(heading, await eventsAfter(mark, 3));
  assert.ok(held.up >= 3 && held.down === 0, `the held half repeats (${held.up} steps)`);
  const after = await lastEvent();
  await sleep(700);
  assert.equal(await lastEvent(), after, 'and stops when the finger lifts');
});

test('keys turn the knob the mouse rests on, and no other', async () => {
  const before = (await tokens())[verticalSpeed.token];
  const at = centreOf(verticalSpeed.module, verticalSpeed.down);
  await page.mouse.move(at.x, at.y);
  const mark = await lastEvent();
  for (const key of ['ArrowUp', 'ArrowRight', '+', 'ArrowDown', '-']) await page.keyboard.press(key);
  assert.deepEqual(steps(verticalSpeed, await eventsAfter(mark, 5)), { down: 2, up: 3 });
  assert.equal((await tokens())[verticalSpeed.token], before + 100);

  // Off the knobs (a button), the keys turn nothing.
  const button = centreOf('Veltrix_Autopilot', 14);
  await page.mouse.move(button.x, button.y);
  const quiet = await lastEvent();
  await page.keyboard.press('ArrowUp');
  await sleep(700);
  assert.equal(await lastEvent(), quiet);
});

// Every tap above aimed where the stage was measured before the first test:
// the phases the flight went through meanwhile left the bar's height alone.
test('the panel stays where it was measured', async () => {
  assert.deepEqual(await page.locator('#stage').boundingBox(), stage);
});
