// Knob steps as numbers: how many a wheel event turns, and the queue that
// sends them to the host one after another.

// Wheels with notches say so in wheelDeltaY, 120 a notch (several when the
// browser joins fast notches into one event); for touchpads and browsers
// without it, 100 pixels, 3 lines or a page of scrolling make a step, the
// rest kept for the next event on the same knob. On a screen of more than
// one device pixel a CSS pixel the browser gives both in CSS pixels, a
// notch then being 120 / ratio: they are counted at a ratio of one.
const kWheelStep = [100, 3, 1];  // by deltaMode: pixels, lines, pages

export class WheelSteps {
  constructor() {
    this.knob = null;  // the knob the rest belongs to
    this.rest = 0;     // a part of a step, kept
  }

  // Whole steps of wheel `event` over `knob` on a screen of `ratio` device
  // pixels a CSS pixel, up when positive.
  steps(event, knob, ratio = 1) {
    const notches = (event.wheelDeltaY * ratio) / 120;
    if (event.wheelDeltaY && Math.abs(notches - Math.round(notches)) < 0.01) return Math.round(notches);
    if (this.knob !== knob) Object.assign(this, { knob, rest: 0 });
    const pixels = event.deltaMode ? 1 : ratio;
    this.rest -= (event.deltaY * pixels) / (kWheelStep[event.deltaMode] || 100);
    const steps = Math.trunc(this.rest);
    this.rest -= steps;
    return steps;
  }
}

// Steps go out in the order they came, one at a time: `send({ layer, half })`
// presses and releases the half once and resolves to whether the host
// answered. Steps that come while others are on their way (a fast wheel)
// wait their turn, counted, and are never dropped unsaid: when one is not
// answered, it and every step waiting are dropped and `lost(count)` told.
export class KnobQueue {
  constructor(send, lost) {
    this.send = send;
    this.lost = lost;
    this.waiting = [];  // { layer, half, count }, the first on its way
    this.sending = false;
  }

  // Adds `count` presses of rectangle `half` of layer `layer`.
  add(layer, half, count) {
    if (count <= 0) return;
    const last = this.waiting[this.waiting.length - 1];
    if (last && last.layer === layer && last.half === half) last.count += count;
    else this.waiting.push({ layer, half, count });
    if (!this.sending) this.drain();
  }

  // Steps not sent yet.
  get pending() {
    return this.waiting.reduce((n, s) => n + s.count, 0);
  }

  async drain() {
    this.sending = true;
    while (this.waiting.length) {
      const step = this.waiting[0];
      let answered = false;
      try {
        answered = await this.send({ layer: step.layer, half: step.half });
      } catch {
        // not answered
      }
      if (!answered) {
        const lost = this.pending;
        this.waiting.length = 0;
        this.lost(lost);
        break;
      }
      if (--step.count === 0) this.waiting.shift();
    }
    this.sending = false;
  }
}
