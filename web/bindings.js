// Encoders and button boxes: the bindings file the host was given (panel
// serve --bindings, read from /api/bindings) and the bindings learned in
// this browser map keys and gamepad controls to a knob's steps, a click on
// a rectangle or a key event (bindmatch.js reads them). A knob's steps go
// the way a wheel notch's do (knobs.js); a click is a press held while the
// control is; a key event is sent by its binding's number in the file, the
// only way the host takes one. Keys reach the page that has the keyboard,
// gamepads the page that has the focus; a binding of a gauge this page
// does not show does nothing here.
//
// Learning: Learn on the bar, then press the control, then click where it
// should act; the binding is kept in this browser (localStorage) and its
// line for the file is shown.
import {bindingFor, bindingLine, controlOf, controlOfBinding, gamepadBindings, GamepadChanges, keyBindings,} from './bindmatch.js';
import {$, el, typingIn} from './dom.js';
import {rectAt, rectCentre} from './geometry.js';
import {knobUnderMouse, turnKnob} from './knobs.js';
import {pageId, press, releasePointer} from './pointer.js';
import {keyed, post} from './requests.js';
import {panelPoint, stage} from './stage.js';
import {layers, viewer} from './state.js';

const kPollMs = 30;  // how often the gamepads are read
const kLearnedKey = 'panel.bindings';
const bindingPointer = pageId * 64 + 62;

let fromFile = [];  // as the host gives them, numbered from 1 in this order
let learned = readLearned();
let learning = null;  // null, { control: null } waiting for a control, { control } waiting for a click
const pads = new GamepadChanges();
viewer.bindings = {
  file: 0,
  learned: learned.length,
  done: 0
};  // read by the browser tests

function readLearned() {
  try {
    const kept = JSON.parse(localStorage.getItem(kLearnedKey) || '[]');
    return Array.isArray(kept) ? kept.filter((b) => b && typeof b === 'object' && !('event' in b)) : [];
  } catch {
    return [];
  }
}

function keepLearned() {
  try {
    localStorage.setItem(kLearnedKey, JSON.stringify(learned));
  } catch {
    // kept for this visit only
  }
  viewer.bindings.learned = learned.length;
}

// Every binding with its number in the file (0 for a learned one); the
// learned ones first, so that one learned again wins over the file's.
const all = () => [...learned.map((b) => ({ b, n: 0 })), ...fromFile.map((b, i) => ({ b, n: i + 1 }))];

// The layer of this page showing `module`, and its knob with rectangle `rect` as a half.
function target(module, rect) {
  const layer = layers.find((l) => l.module === module && !l.problem);
  if (!layer || !layer.rects[rect - 1]) return null;
  const knob = (layer.knobs || []).find((k) => k.decrease === rect || k.increase === rect);
  return { layer, knob };
}

// Runs binding `b` (number `n` in the file) as its control goes down or up.
function run({ b, n }, down) {
  if ('knob' in b) {
    if (!down) return;
    const found = b.knob === 'pointer' ? knobUnderMouse() : target(b.knob, b.rect);
    if (!found || !found.knob) return;
    turnKnob(found.layer, found.knob, b.steps);
  } else if ('click' in b) {
    releasePointer(bindingPointer);
    const found = target(b.click, b.rect);
    if (!down || !found) return;
    press(rectCentre(found.layer.rects[b.rect - 1]), bindingPointer);
  } else if ('event' in b) {
    if (!down || !n) return;
    post('/api/event', { binding: n });
  }
  viewer.bindings.done++;
}

function learnControl(input) {
  learning = { control: controlOf(input) };
  say(`Now click where ${bindingLine(learning.control)} should act on the panel (Esc: stop).`);
}

function onKey(event) {
  if (event.ctrlKey || event.metaKey || event.altKey || typingIn(event)) return;
  if (learning && event.type === 'keydown') {
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.code === 'Escape') return stopLearning();
    if (!learning.control) learnControl({ code: event.code });
    return;
  }
  const found = keyBindings(all().map((x) => x.b), event.code);
  if (!found.length) return;
  event.preventDefault();  // nor the page's own keys
  event.stopImmediatePropagation();
  // A held key repeats a knob's steps; a click stays held, an event goes once.
  for (const x of all())
    if (found.includes(x.b) && (!event.repeat || 'knob' in x.b)) run(x, event.type === 'keydown');
}

function pollPads() {
  if (!navigator.getGamepads) return;
  const changes = pads.poll([...navigator.getGamepads()]);
  if (!document.hasFocus()) return;  // the page the pilot is at, not every page of the panel
  for (const change of changes) {
    if (learning && !learning.control && change.down) {
      learnControl(change);
      continue;
    }
    const found = gamepadBindings(all().map((x) => x.b), change);
    for (const x of all())
      if (found.includes(x.b)) run(x, change.down);
  }
}

// While learning, the click that says where a control acts goes to no gauge.
function learnClick(event) {
  if (!learning) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (!learning.control) return;
  const hit = rectAt(layers, panelPoint(event));
  if (!hit) return say('That is no rectangle of a gauge: click a knob\'s half or a button (Esc: stop).');
  const binding =
      bindingFor(learning.control, hit.layer.module, hit.layer.rects.indexOf(hit.rect) + 1, hit.layer.knobs);
  // Learned again, a control does what it was last shown.
  const same = (b) => bindingLine(controlOfBinding(b)) === bindingLine(learning.control);
  learned = [binding, ...learned.filter((b) => !same(b))];
  keepLearned();
  learning = null;
  $('learn').classList.remove('active');
  say('Learned, and kept in this browser. Its line for a bindings file (panel serve --bindings):',
      bindingLine(binding));
}

function say(text, line) {
  const box = $('bindings-box');
  box.replaceChildren(
      el('p', {}, text),
      ...(line ? [el('code', { id: 'learned-line' }, line)] : []),
      el('button',
         { className: 'small', onclick: forget, title: 'Forget the bindings learned in this browser' },
         'Forget learned'),
      el('button', { className: 'small', onclick: stopLearning }, 'Close'),
  );
  box.hidden = false;
}

function forget() {
  learned = [];
  keepLearned();
  say('The learned bindings are forgotten; the file\'s stay.');
}

function stopLearning() {
  learning = null;
  $('learn').classList.remove('active');
  $('bindings-box').hidden = true;
}

export async function startBindings() {
  document.addEventListener('keydown', onKey, { capture: true });
  document.addEventListener('keyup', onKey, { capture: true });
  stage.addEventListener('pointerdown', learnClick, { capture: true });
  $('learn').onclick = () => {
    learning = { control: null };
    $('learn').classList.add('active');
    say('Press the key, the gamepad button or push the axis to bind (Esc: stop).');
  };
  setInterval(pollPads, kPollMs);
  try {
    const response = await fetch('/api/bindings', { headers: keyed() });
    if (response.ok) fromFile = (await response.json()).bindings;
  } catch {
    // none from the host: the learned ones still work
  }
  viewer.bindings.file = fromFile.length;
}
