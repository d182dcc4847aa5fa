// Bindings as data (web/bindmatch.js), run by Node:
//
//   node --test bindings_parts.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindingFor, bindingLine, controlOf, GamepadChanges, gamepadBindings, keyBindings } from '../../web/bindmatch.js';

const pad = (index, buttons, axes = []) => ({ index, buttons: buttons.map((pressed) => ({ pressed })), axes });

test('gamepad buttons are told once as they go down and once as they come up', () => {
  const changes = new GamepadChanges();
  assert.deepEqual(changes.poll([pad(0, [false, false])]), []);
  assert.deepEqual(changes.poll([pad(0, [false, true])]), [{ gamepad: 0, button: 1, down: true }]);
  assert.deepEqual(changes.poll([pad(0, [false, true])]), []);  // held: not again
  assert.deepEqual(changes.poll([null, pad(1, [true])]), [  // pad 0 gone: its held button let go
    { gamepad: 1, button: 0, down: true },
    { gamepad: 0, button: 1, down: false },
  ]);
  assert.deepEqual(changes.poll([{ index: 1, buttons: [0.9], axes: [] }]), []);  // a plain value, still pressed
});

test('an axis presses past half way, lets go back within a third, and can swing across', () => {
  const changes = new GamepadChanges();
  const at = (value) => changes.poll([pad(0, [], [value])]).map((c) => `${c.direction > 0 ? '+' : '-'}${c.down ? 'down' : 'up'}`);
  assert.deepEqual(at(0.45), []);
  assert.deepEqual(at(0.6), ['+down']);
  assert.deepEqual(at(0.35), []);  // within the dead band: still held
  assert.deepEqual(at(0.1), ['+up']);
  assert.deepEqual(at(0.9), ['+down']);
  assert.deepEqual(at(-0.8), ['+up', '-down']);
  assert.deepEqual(at(0), ['-up']);
});

test('which bindings a key or a gamepad change sets off', () => {
  const bindings = [
    { key: 'KeyH', knob: 'pointer', steps: 1 },
    { button: 2, knob: 'pointer', steps: -1 },
    { gamepad: 1, button: 2, event: 65791 },
    { axis: 0, direction: -1, knob: 'pointer', steps: -1 },
  ];
  assert.deepEqual(keyBindings(bindings, 'KeyH'), [bindings[0]]);
  assert.deepEqual(keyBindings(bindings, 'KeyJ'), []);
  assert.deepEqual(gamepadBindings(bindings, { gamepad: 0, button: 2, down: true }), [bindings[1]]);
  assert.deepEqual(gamepadBindings(bindings, { gamepad: 1, button: 2, down: true }), [bindings[1], bindings[2]]);
  assert.deepEqual(gamepadBindings(bindings, { gamepad: 0, axis: 0, direction: -1, down: true }), [bindings[3]]);
  assert.deepEqual(gamepadBindings(bindings, { gamepad: 0, axis: 0, direction: 1, down: true }), []);
});

test('a learned binding: a knob half turns its knob its way, any other rectangle is clicked', () => {
  const knobs = [{ decrease: 12, increase: 13, axis: 'x' }];
  const key = controlOf({ code: 'KeyJ' });
  assert.equal(bindingLine(bindingFor(key, 'Veltrix_Autopilot', 13, knobs)), '{"key": "KeyJ", "knob": "Veltrix_Autopilot", "rect": 13, "steps": 1}');
  assert.equal(bindingLine(bindingFor(key, 'Veltrix_Autopilot', 12, knobs)), '{"key": "KeyJ", "knob": "Veltrix_Autopilot", "rect": 12, "steps": -1}');
  const axis = controlOf({ gamepad: 0, axis: 1, direction: -1 });
  assert.equal(bindingLine(bindingFor(axis, 'Brimhaven_Radiostack', 8, [])), '{"gamepad": 0, "axis": 1, "direction": -1, "click": "Brimhaven_Radiostack", "rect": 8}');
});
