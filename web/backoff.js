// Waits between attempts to open something that refused or broke: half a
// second at first, doubling to thirty, each lengthened or shortened by up to
// a tenth at random so that pages turned away together do not come back
// together; back to the first once it works again.
export class Backoff {
  constructor({ first = 500, most = 30000, jitter = 0.1, random = Math.random } = {}) {
    Object.assign(this, { first, most, jitter, random });
    this.wait = first;  // before the jitter
  }

  // Milliseconds to wait before the next attempt.
  next() {
    const wait = this.wait;
    this.wait = Math.min(this.most, wait * 2);
    return wait * (1 + this.jitter * (2 * this.random() - 1));
  }

  reset() {
    this.wait = this.first;
  }
}
