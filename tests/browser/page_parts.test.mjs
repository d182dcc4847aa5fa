// The page's parts that need no browser, run by Node's test runner against
// the page's own files in web/:
//
//   node --test page_parts.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Backoff } from '../../web/backoff.js';
import { eventNumber, minutes } from '../../web/format.js';
import { FrameReader } from '../../web/frames.js';
import { fitWindow, knobBetween, layerAt, nearerHalf, rectAt } from '../../web/geometry.js';
import { KnobQueue, WheelSteps } from '../../web/knobsteps.js';

test('the stream waits half a second, doubling to thirty, and starts again once frames flow', () => {
  const retry = new Backoff({ random: () => 0.5 });  // the middle of the jitter: none
  const waits = Array.from({ length: 9 }, () => retry.next());
  assert.deepEqual(waits, [500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000]);
  retry.reset();
  assert.equal(retry.next(), 500);
});

test('each wait is lengthened or shortened by at most a tenth', () => {
  for (const [random, first, second] of [[0, 450, 900], [0.999999, 550, 1100], [0.25, 475, 950]]) {
    const retry = new Backoff({ random: () => random });
    assert.ok(Math.abs(retry.next() - first) < 0.01, `random ${random}`);
    assert.ok(Math.abs(retry.next() - second) < 0.01, `random ${random}`);
  }
  const retry = new Backoff();
  for (let i = 0; i < 200; ++i) {
    const wait = retry.next();
    assert.ok(wait >= 450 && wait <= 33000, `wait ${wait}`);
  }
});

test('wheel events become knob steps', () => {
  const cases = [
    // [what, events ([wheelDeltaY, deltaY, deltaMode, knob]), steps of each]
    ['notches, joined or not', [[120, -100, 0, 'a'], [-360, 300, 0, 'a']], [1, -3]],
    ['pixels kept until a step is whole', [[0, -40, 0, 'a'], [0, -40, 0, 'a'], [0, -40, 0, 'a'], [0, -80, 0, 'a']],
      [0, 0, 1, 1]],
    ['a rest is dropped on another knob', [[0, -60, 0, 'a'], [0, -60, 0, 'b'], [0, -60, 0, 'b']], [0, 0, 1]],
    ['lines and pages', [[0, 3, 1, 'a'], [0, -6, 1, 'a'], [0, -1, 2, 'a']], [-1, 2, 1]],
    ['a touchpad\'s wheelDeltaY that is no notch', [[30, -25, 0, 'a'], [30, -75, 0, 'a']], [0, 1]],
    ['an unknown mode counts pixels', [[0, -100, 7, 'a']], [1]],
    // A screen of three device pixels a CSS pixel: a notch in CSS pixels.
    ['notches at a ratio of 3', [[40, -33.33, 0, 'a'], [-80, 66.67, 0, 'a']], [1, -2], 3],
    ['pixels at a ratio of 3', [[0, -20, 0, 'a'], [0, -20, 0, 'a'], [0, -1, 1, 'a'], [0, -2, 1, 'a']],
      [0, 1, 0, 1], 3],
    ['a touchpad at a ratio of 1.5', [[20, -30, 0, 'a'], [20, -40, 0, 'a']], [0, 1], 1.5],
  ];
  for (const [what, events, steps, ratio] of cases) {
    const wheel = new WheelSteps();
    const got = events.map(([wheelDeltaY, deltaY, deltaMode, knob]) =>
      wheel.steps({ wheelDeltaY, deltaY, deltaMode }, knob, ratio));
    assert.deepEqual(got, steps, what);
  }
});

// A queue whose steps are answered when the test says: `answer(ok)` settles
// the step on its way; `sent` lists the steps sent, `lost` the counts told.
function heldQueue() {
  const sent = [];
  const lost = [];
  const pending = [];
  let onWay = 0;
  let mostOnWay = 0;
  const queue = new KnobQueue((step) => {
    sent.push(`${step.layer}:${step.half}`);
    mostOnWay = Math.max(mostOnWay, ++onWay);
    return new Promise((resolve) => pending.push((ok) => {
      --onWay;
      resolve(ok);
    }));
  }, (count) => lost.push(count));
  const answer = async (ok) => {
    await waitUntil(() => pending.length);
    pending.shift()(ok);
    await new Promise((resolve) => setImmediate(resolve));
  };
  return { queue, sent, lost, answer, mostOnWay: () => mostOnWay };
}

async function waitUntil(condition) {
  for (let i = 0; i < 100 && !condition(); ++i) await new Promise((resolve) => setImmediate(resolve));
  assert.ok(condition(), 'a step was sent');
}

test('knob steps go one at a time in the order they came, none dropped', async () => {
  const { queue, sent, lost, answer, mostOnWay } = heldQueue();
  queue.add(3, 1, 2);
  queue.add(3, 1, 1);  // joins the steps before it
  queue.add(5, 2, 1);
  queue.add(3, 1, 1);
  queue.add(3, 2, 0);  // nothing
  assert.equal(queue.pending, 5);
  for (let i = 0; i < 5; ++i) await answer(true);
  assert.deepEqual(sent, ['3:1', '3:1', '3:1', '5:2', '3:1']);
  assert.equal(mostOnWay(), 1);
  assert.equal(queue.pending, 0);
  assert.deepEqual(lost, []);
});

test('a step not answered drops it and every step waiting, and says how many', async () => {
  for (const failing of [false, 'throws']) {
    const sent = [];
    const lost = [];
    let calls = 0;
    const queue = new KnobQueue(async (step) => {
      sent.push(step.half);
      if (++calls === 2) {
        if (failing === 'throws') throw new Error('network');
        return false;
      }
      return true;
    }, (count) => lost.push(count));
    queue.add(1, 1, 3);
    queue.add(1, 2, 2);
    await waitUntil(() => lost.length);
    assert.deepEqual(lost, [4], `${failing}: the failed step and the three waiting`);
    assert.equal(queue.pending, 0);
    queue.add(1, 2, 1);  // the queue goes on afterwards
    await waitUntil(() => sent.length === 3);
    assert.deepEqual(sent, [1, 1, 2]);
  }
});

test('the top-most gauge under a point, its rectangles\' far edges excluded', () => {
  const rect = (x, y, width, height) => ({ x, y, width, height });
  const below = { id: 1, ...rect(0, 0, 100, 100), rects: [rect(10, 10, 20, 20)] };
  const above = { id: 2, ...rect(20, 20, 50, 50), rects: [rect(20, 20, 5, 5)] };
  const missing = { id: 3, ...rect(0, 0, 200, 200), problem: 'not built', rects: [rect(0, 0, 200, 200)] };
  const layers = [below, above, missing];
  const cases = [
    // [point, layer of the rectangle, layer]
    [{ x: 10, y: 10 }, 1, 1],
    [{ x: 22, y: 22 }, 2, 2],  // both rectangles: the later layer's
    [{ x: 26, y: 26 }, 1, 2],  // outside the upper layer's rectangle, inside the lower's
    [{ x: 30, y: 15 }, null, 1],  // the far edge of a rectangle is outside it
    [{ x: 99.5, y: 5 }, null, 1],
    [{ x: 100, y: 5 }, null, null],  // the missing gauge takes no place
  ];
  for (const [p, rectLayer, layer] of cases) {
    const hit = rectAt(layers, p);
    assert.equal(hit ? hit.layer.id : null, rectLayer, `rectangle at ${p.x},${p.y}`);
    if (hit) assert.ok(hit.layer.rects.includes(hit.rect));
    const found = layerAt(layers, p);
    assert.equal(found ? found.id : null, layer, `layer at ${p.x},${p.y}`);
  }
});

test('the line between a knob\'s halves belongs to the knob, pressed on its nearer half', () => {
  const rect = (x, y, width, height) => ({ x, y, width, height });
  // Halves side by side with two pixels between them, and stacked ones
  // touching; a gauge above covers part of the lower one.
  const knobs = {
    id: 1, ...rect(0, 0, 100, 100),
    rects: [rect(10, 10, 20, 10), rect(32, 10, 20, 10), rect(60, 10, 10, 8), rect(60, 18, 10, 8)],
    knobs: [{ decrease: 1, increase: 2, axis: 'x' }, { decrease: 4, increase: 3, axis: 'y' }],
  };
  const above = { id: 2, ...rect(0, 40, 100, 60), rects: [] };
  const layers = [knobs, above];
  const cases = [
    // [point, the knob's decrease half or null, the nearer half]
    [{ x: 30.4, y: 15 }, 1, 1],
    [{ x: 31.6, y: 15 }, 1, 2],
    [{ x: 31, y: 15 }, 1, 2],  // as near to both: up
    [{ x: 31, y: 9.5 }, null],  // above the knob
    [{ x: 31, y: 20 }, null],  // below it: its far edge is outside
    [{ x: 65, y: 17.5 }, 4, 3],  // stacked halves that touch
    [{ x: 65, y: 18.5 }, 4, 4],
    [{ x: 55, y: 15 }, null],  // beyond the knob's halves
  ];
  for (const [p, decrease, half] of cases) {
    const found = knobBetween(layers, p);
    assert.equal(found ? found.knob.decrease : null, decrease, `knob at ${p.x},${p.y}`);
    if (found) assert.equal(nearerHalf(found.layer, found.knob, p), half, `half at ${p.x},${p.y}`);
  }
  const covered = { ...knobs, rects: [rect(10, 42, 20, 10), rect(32, 42, 20, 10)], knobs: [knobs.knobs[0]] };
  assert.equal(knobBetween([covered, above], { x: 31, y: 45 }), null, 'a gauge above takes the point');
});

test('the window fits the viewport, centred, its corner on a device pixel', () => {
  const cases = [
    // [room, window, ratio, fit]
    [{ width: 1600, height: 900 }, { width: 800, height: 300 }, 1, { scale: 2, left: 0, top: 150 }],
    [{ width: 1000, height: 1000 }, { width: 400, height: 800 }, 1, { scale: 1.25, left: 250, top: 0 }],
    [{ width: 1001, height: 600 }, { width: 600, height: 600 }, 1, { scale: 1, left: 201, top: 0 }],  // 200.5
    [{ width: 1001, height: 600 }, { width: 600, height: 600 }, 2, { scale: 1, left: 200.5, top: 0 }],
    [{ width: 1000, height: 600 }, { width: 600, height: 600 }, 1.5, { scale: 1, left: 200, top: 0 }],
    [{ width: 1000.5, height: 600 }, { width: 600, height: 600 }, 1.5, { scale: 1, left: 600 / 3, top: 0 }],  // 200.25
    [{ width: 1001, height: 600 }, { width: 600, height: 600 }, 1.5, { scale: 1, left: 301 / 1.5, top: 0 }],  // 200.5
    [{ width: 500, height: 600 }, { width: 1000, height: 600 }, 1, { scale: 0.5, left: 0, top: 150 }],
  ];
  for (const [room, size, ratio, fit] of cases) assert.deepEqual(fitWindow(room, size, ratio), fit);
});

test('times and key events as the page writes them', () => {
  assert.equal(minutes(0), '00:00');
  assert.equal(minutes(125.7), '02:05');
  assert.equal(minutes(6000), '100:00');
  assert.equal(eventNumber(65752), '65752 (0x100D8)');
});

// A stream frame as the server writes it: the two lengths, the head, the body.
function frameBytes(head, body) {
  const text = head === null ? new Uint8Array(0) : new TextEncoder().encode(JSON.stringify(head));
  const bytes = new Uint8Array(8 + text.length + body.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, text.length);
  view.setUint32(4, body.length);
  bytes.set(text, 8);
  bytes.set(body, 8 + text.length);
  return bytes;
}

test('stream frames are read whole however the bytes are cut, each layer given its bytes', () => {
  const large = Uint8Array.from({ length: 200000 }, (_, i) => (i * 7) & 0xFF);  // past the first buffer
  const heads = [
    { state: { frame: 1 }, layers: [{ id: 0, bytes: 3 }, { id: 4, bytes: 2 }] },
    null,  // idle
    { state: { frame: 2 }, layers: [{ id: 1, bytes: large.length }] },
    { state: { frame: 3 }, layers: [] },
  ];
  const bodies = [Uint8Array.of(1, 2, 3, 9, 8), new Uint8Array(0), large, new Uint8Array(0)];
  const parts = heads.map((h, i) => frameBytes(h, bodies[i]));
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (all.set(p, at), at + p.length), 0);
  for (const size of [1, 5, 8, 9, 4096, 65536, all.length]) {
    const reader = new FrameReader();
    const read = [];
    for (let at = 0; at < all.length; at += size) read.push(...reader.push(all.subarray(at, at + size)));
    assert.equal(read.length, 4, `cut every ${size}`);
    assert.equal(read[1], null);
    assert.deepEqual([...read[0].layers[0].data], [1, 2, 3]);
    assert.deepEqual([...read[0].layers[1].data], [9, 8]);
    assert.equal(read[2].state.frame, 2);
    assert.deepEqual(read[2].layers[0].data, large);
    assert.deepEqual(read[3].layers, []);
  }
});
