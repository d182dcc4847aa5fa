// Knobs: wheel, touch and keys.
//
// The host tells which pairs of a layer's rectangles make one knob (the
// layer's "knobs": the numbers, among its "rects", of the half that turns
// the knob down and the half that turns it up, and the axis they lie
// along). A knob turns a step at a time by a press and release at the
// centre of one of its halves, as a click there, so the gauge's own
// handlers run:
//   - the mouse wheel over a knob: a step a notch, up turns it up;
//   - a touch drag starting on a knob: a step every kDragStep pixels of the
//     screen along the knob's axis, towards its up half turns it up; a tap
//     is a click and a touch held still a held click, as with the mouse;
//   - keys while the mouse rests on a knob: Up, Right, + (or =) turn it
//     up; Down, Left, - turn it down.
import { $, typingIn } from './dom.js';
import { knobBetween, nearerHalf, rectAt, rectCentre } from './geometry.js';
import { KnobQueue, WheelSteps } from './knobsteps.js';
import { onTouchDown, pageId, pointerOf, press } from './pointer.js';
import { post } from './requests.js';
import { panelPoint, stage } from './stage.js';
import { layers, viewer, win } from './state.js';

const kDragStep = 12;        // screen pixels of drag a step
const kTouchSlop = 6;        // screen pixels a tap may wander
const kTouchHoldMs = 400;    // a touch held still this long is a held click
const kNoticeMs = 4000;      // how long the lost steps are told
const kKnobKeys = { ArrowUp: 1, ArrowRight: 1, '+': 1, '=': 1, ArrowDown: -1, ArrowLeft: -1, '-': -1 };
const knobPointer = pageId * 64 + 63;
viewer.knobs = { failed: 0 };  // steps lost, read by the browser tests

const wheel = new WheelSteps();
const knobTouches = new Map();  // touches that began on a knob, by pointer id
let mouseOnStage = null;        // window point of the mouse, while it is over the panel

// The knob at window point `p`: the top-most rectangle there is one of its
// halves, or no rectangle is there and its halves lie on either side (a
// finger on the line between them), and a press at either half's centre
// reaches that half (no other gauge lies over it).
function knobOf(hit) {
  const number = hit.layer.rects.indexOf(hit.rect) + 1;
  const knob = hit.layer.knobs.find((k) => k.decrease === number || k.increase === number);
  return knob ? { layer: hit.layer, knob } : null;
}

export function knobAt(p) {
  const hit = rectAt(layers, p);
  const found = hit ? hit.layer.knobs && knobOf(hit) : knobBetween(layers, p);
  if (!found) return null;
  const { knob } = found;
  for (const half of [knob.decrease, knob.increase]) {
    const rect = found.layer.rects[half - 1];
    const there = rectAt(layers, rectCentre(rect));
    if (!there || there.rect !== rect) return null;
  }
  return found;
}

// Each step is a press, answered before its release goes (two requests
// could overtake one another), so that the host never takes a release for
// one that came first and repeats the press as held.
async function sendStep(step) {
  const layer = layers.find((l) => l.id === step.layer);
  const rect = layer && layer.rects[step.half - 1];
  if (!rect) return false;
  const click = (action, p) => post('/api/mouse', { window: win.index, ...p, action, pointer: knobPointer });
  return (await click('press', rectCentre(rect))) && click('release', { x: 0, y: 0 });
}

// Says how many steps were lost while the notice shows.
let unsent = 0;
let noticeTimer = 0;
function notSent(steps) {
  viewer.knobs.failed += steps;
  unsent += steps;
  const box = $('knob-notice');
  box.textContent = `${unsent} knob step${unsent === 1 ? '' : 's'} not sent: the panel did not answer`;
  box.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => {
    box.hidden = true;
    unsent = 0;
  }, kNoticeMs);
}

const queue = new KnobQueue(sendStep, notSent);

// The knob the mouse rests on, or null.
export const knobUnderMouse = () => (mouseOnStage ? knobAt(mouseOnStage) : null);

// Turns `knob` of `layer` by `steps` (up when positive): the wheel's, a
// drag's, the keys' and the bindings' steps all go this one way.
export function turnKnob(layer, knob, steps) {
  if (steps) queue.add(layer.id, steps > 0 ? knob.increase : knob.decrease, Math.abs(steps));
}

function knobWheel(event) {
  const found = knobAt(panelPoint(event));
  if (!found) return;
  event.preventDefault();  // neither scrolls nor zooms (ctrl + wheel) the page
  turnKnob(found.layer, found.knob, wheel.steps(event, found.knob, window.devicePixelRatio || 1));
}

// A touch going down on a knob becomes the knob's (true): a drag, a tap
// or, held still, a held click.
function knobTouchDown(event, p) {
  if (event.pointerType !== 'touch') return false;
  const found = knobAt(p);
  if (!found) return false;
  const { layer, knob } = found;
  const down = rectCentre(layer.rects[knob.decrease - 1]);
  const up = rectCentre(layer.rects[knob.increase - 1]);
  const axis = knob.axis === 'y' ? 'clientY' : 'clientX';
  const touch = {
    layer, knob, axis, p,
    towardsUp: Math.sign(knob.axis === 'y' ? up.y - down.y : up.x - down.x) || 1,
    startX: event.clientX, startY: event.clientY,
    from: event[axis],  // where the last step was counted from
    dragging: false,
    held: false,
  };
  touch.timer = setTimeout(() => {
    touch.held = true;
    // Held on the line between the halves, the nearer half is held.
    press(rectAt(layers, p) ? p : rectCentre(layer.rects[nearerHalf(layer, knob, p) - 1]), pointerOf(event));
  }, kTouchHoldMs);
  knobTouches.set(event.pointerId, touch);
  return true;
}

function knobTouchMove(event) {
  const touch = knobTouches.get(event.pointerId);
  if (!touch || touch.held) return;
  if (!touch.dragging) {
    if (Math.hypot(event.clientX - touch.startX, event.clientY - touch.startY) < kTouchSlop) return;
    touch.dragging = true;
    clearTimeout(touch.timer);
  }
  const steps = Math.trunc((event[touch.axis] - touch.from) / kDragStep);
  if (!steps) return;
  touch.from += steps * kDragStep;
  turnKnob(touch.layer, touch.knob, steps * touch.towardsUp);
}

// A tap is a click on the half it touched, or the nearer one (a tap on the
// line between them); a held touch is released by the mouse's own release.
function knobTouchUp(event) {
  const touch = knobTouches.get(event.pointerId);
  if (!touch) return;
  knobTouches.delete(event.pointerId);
  clearTimeout(touch.timer);
  if (touch.dragging || touch.held || event.type !== 'pointerup') return;
  const onUpHalf = nearerHalf(touch.layer, touch.knob, touch.p) === touch.knob.increase;
  turnKnob(touch.layer, touch.knob, onUpHalf ? 1 : -1);
}

// While a finger turns a knob the page neither scrolls nor zooms (the
// pointer events of that touch and of any other keep coming).
function holdPageStill(event) {
  if (knobTouches.size) event.preventDefault();
}

// Keys turn the knob the mouse rests on.
function knobKey(event) {
  const steps = kKnobKeys[event.key];
  if (!steps || !mouseOnStage || event.ctrlKey || event.metaKey || event.altKey || typingIn(event)) return;
  const found = knobAt(mouseOnStage);
  if (!found) return;
  event.preventDefault();  // the arrows do not scroll the page
  turnKnob(found.layer, found.knob, steps);
}

export function startKnobs() {
  onTouchDown(knobTouchDown);
  stage.addEventListener('wheel', knobWheel, { passive: false });
  stage.addEventListener('pointermove', knobTouchMove);
  stage.addEventListener('pointerup', knobTouchUp);
  stage.addEventListener('pointercancel', knobTouchUp);
  stage.addEventListener('touchstart', holdPageStill, { passive: false });
  stage.addEventListener('touchmove', holdPageStill, { passive: false });
  stage.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse') mouseOnStage = panelPoint(event);
  });
  stage.addEventListener('pointerleave', () => (mouseOnStage = null));
  document.addEventListener('keydown', knobKey);
}
