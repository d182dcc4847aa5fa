// The mouse on the stage: the cursor each rectangle asks for, the gauge's
// tooltip, and presses sent to the host (press, hold while the button is
// down, release).
import { $ } from './dom.js';
import { layerAt, rectAt } from './geometry.js';
import { pick, picking, pressedOn } from './inspector.js';
import { post } from './requests.js';
import { panelPoint, stage } from './stage.js';
import { layers, win } from './state.js';

const kTooltipMs = 450;  // the pointer rests this long before the tooltip shows
const kHoldMs = 250;     // a held press is said again this often

// Cursors of the mouse rectangles: -1 none, 0 normal, 1 up arrow, 2 down arrow, 5 hand.
const arrow = (points) =>
  `url("data:image/svg+xml,${encodeURIComponent(
    `<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><polygon points='${points}' ` +
      `fill='white' stroke='black' stroke-width='1.5'/></svg>`)}") 12 12, pointer`;
const cursors = {
  '-1': 'default',
  0: 'default',
  1: arrow('12,2 21,13 15,13 15,22 9,22 9,13 3,13'),
  2: arrow('12,22 21,11 15,11 15,2 9,2 9,11 3,11'),
  5: 'pointer',
};

const tooltip = $('tooltip');
let hoverTimer = 0;
let lastMove = null;
const holds = new Map();  // pointer id -> timer of its "hold" messages

// Pointers are told apart across pages too (two screens holding knobs at
// once); the last of a page's 64 is the knobs', the one before it the bindings'.
export const pageId = Math.floor(Math.random() * 0x1000000);
export const pointerOf = (event) => pageId * 64 + (event.pointerId % 62);

// A touch going down that `takeTouch(event, p)` takes (answers true) is
// not pressed here.
let takeTouch = () => false;
export const onTouchDown = (fn) => (takeTouch = fn);

function showTooltip() {
  if (!lastMove) return;
  const layer = layerAt(layers, lastMove.p);
  if (!layer || !layer.tooltip) return;
  tooltip.textContent = layer.tooltip;
  tooltip.style.left = `${lastMove.clientX + 14}px`;
  tooltip.style.top = `${lastMove.clientY + 18}px`;
  tooltip.hidden = false;
}

function moved(event) {
  const p = panelPoint(event);
  const hit = rectAt(layers, p);
  stage.style.cursor = picking ? 'crosshair' : hit ? cursors[hit.rect.cursor] || 'default' : 'default';
  lastMove = { p, clientX: event.clientX, clientY: event.clientY };
  tooltip.hidden = true;
  clearTimeout(hoverTimer);
  hoverTimer = setTimeout(showTooltip, kTooltipMs);
}

function left() {
  clearTimeout(hoverTimer);
  tooltip.hidden = true;
}

function down(event) {
  if (event.button !== 0) return;
  event.preventDefault();
  const p = panelPoint(event);
  tooltip.hidden = true;
  if (picking) return pick(p);
  stage.setPointerCapture(event.pointerId);
  if (takeTouch(event, p)) return;
  press(p, pointerOf(event));
}

// A press at window point `p`, held (the host repeats a repeating
// rectangle) until its pointer's release.
export function press(p, pointer) {
  post('/api/mouse', { window: win.index, x: p.x, y: p.y, action: 'press', pointer });
  pressedOn(rectAt(layers, p));
  const hold = () => post('/api/mouse', { window: win.index, x: p.x, y: p.y, action: 'hold', pointer });
  holds.set(pointer, setInterval(hold, kHoldMs));
}

function release(event) { releasePointer(pointerOf(event)); }

// Lets go of the press of `pointer`, if it holds one.
export function releasePointer(pointer) {
  const timer = holds.get(pointer);
  if (timer === undefined) return;
  clearInterval(timer);
  holds.delete(pointer);
  post('/api/mouse', { window: win.index, x: 0, y: 0, action: 'release', pointer });
}

export function startPointer() {
  stage.addEventListener('pointermove', moved);
  stage.addEventListener('pointerleave', left);
  stage.addEventListener('pointerdown', down);
  stage.addEventListener('pointerup', release);
  stage.addEventListener('pointercancel', release);
  stage.addEventListener('lostpointercapture', release);
}
