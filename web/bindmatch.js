// Bindings of keys and gamepad controls as data (bindings.js applies them):
// which bindings a key or a gamepad's change sets off, and the line a
// learned binding is written as. No page needed, so Node tests them.

const kAxisOn = 0.5;   // an axis pushed this far past its centre is pressed
const kAxisOff = 0.3;  // and let go once back within this

// The bindings of key `code` (a KeyboardEvent code), with their numbers
// in the file (from 1; learned ones have none).
export function keyBindings(bindings, code) {
  return bindings.filter((b) => b.key === code);
}

const isPressed = (button) => Boolean(button && (typeof button === 'object' ? button.pressed : button > 0.5));

// Reads the pads as the Gamepad API gives them (navigator.getGamepads())
// poll by poll and tells what changed: a button pressed or let go, an axis
// pushed past kAxisOn one way or let back.
export class GamepadChanges {
  constructor() {
    this.was = new Map();  // `${pad} b${n}` / `${pad} a${n}` -> the direction held (1, -1) or true
  }

  // The changes since the last poll: [{ gamepad, button, down } | { gamepad, axis, direction, down }].
  poll(pads) {
    const changes = [];
    const seen = new Set();
    for (const pad of pads || []) {
      if (!pad) continue;
      (pad.buttons || []).forEach((button, n) => {
        const name = `${pad.index} b${n}`;
        seen.add(name);
        const down = isPressed(button);
        if (down !== Boolean(this.was.get(name))) changes.push({ gamepad: pad.index, button: n, down });
        this.was.set(name, down);
      });
      (pad.axes || []).forEach((value, n) => {
        const name = `${pad.index} a${n}`;
        seen.add(name);
        const held = this.was.get(name) || 0;
        let now = held;
        if (held && (Math.abs(value) < kAxisOff || Math.sign(value) !== held)) now = 0;
        if (!now && Math.abs(value) >= kAxisOn) now = Math.sign(value);
        if (now !== held) {
          if (held) changes.push({ gamepad: pad.index, axis: n, direction: held, down: false });
          if (now) changes.push({ gamepad: pad.index, axis: n, direction: now, down: true });
        }
        this.was.set(name, now);
      });
    }
    // A pad unplugged lets go of what it held.
    for (const [name, held] of this.was) {
      if (seen.has(name) || !held) continue;
      const [pad, which] = name.split(' ');
      const n = Number(which.slice(1));
      if (which[0] === 'b')
        changes.push({ gamepad: Number(pad), button: n, down: false });
      else
        changes.push({ gamepad: Number(pad), axis: n, direction: held, down: false });
      this.was.delete(name);
    }
    return changes;
  }
}

// The bindings a gamepad change sets off (or lets go of).
export function gamepadBindings(bindings, change) {
  return bindings.filter(
      (b) => (b.gamepad === undefined || b.gamepad === change.gamepad) &&
          (change.button !== undefined ? b.button === change.button :
                                         b.axis === change.axis && b.direction === change.direction),
  );
}

// The control of a key press or a gamepad change, in the file's words.
export function controlOf(input) {
  if (input.code !== undefined) return { key: input.code };
  if (input.button !== undefined) return { gamepad: input.gamepad, button: input.button };
  return { gamepad: input.gamepad, axis: input.axis, direction: input.direction };
}

// The control a binding is set off by, as controlOf gives it.
export const controlOfBinding = (b) => Object.fromEntries(
    ['key', 'gamepad', 'button', 'axis', 'direction'].filter((k) => k in b).map((k) => [k, b[k]]));

// The binding of `control` to what a click at rectangle `rect` (from 1) of
// `module` does: a step of the knob it is a half of, up or down as the half
// turns it, or a click there.
export function bindingFor(control, module, rect, knobs = []) {
  const knob = knobs.find((k) => k.increase === rect || k.decrease === rect);
  if (knob) return {...control, knob: module, rect, steps: knob.increase === rect ? 1 : -1 };
  return {...control, click: module, rect };
}

// A binding as one line of the file.
export const bindingLine = (binding) => JSON.stringify(binding).replace(/":/g, '": ').replace(/,"/g, ', "');
