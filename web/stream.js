// The picture stream: binary frames (frames.js) of the window's pictures,
// events and state, read with fetch as they come. It asks for the window
// at the scale the page shows it at; when that changes (the page resized,
// moved to another screen), a new stream asks again, a moment after the
// last change. A stream the server refuses (too many viewers) or that
// breaks or ends is opened again after a wait that grows while it keeps
// failing and starts small again once frames flow.
import { Backoff } from './backoff.js';
import { $ } from './dom.js';
import { FrameReader } from './frames.js';
import { keyed, streamUrl } from './requests.js';
import { viewer, win } from './state.js';

const kRescaleQuietMs = 300;  // the scale holds this long before a new stream asks for it

let current = null;  // the open stream's AbortController
let onFrame = null;
let asked = 0;    // the scale the open stream asked for
let wanted = 1;   // the scale the page shows the window at
let askTimer = 0;
let retryTimer = 0;
const retry = new Backoff();
viewer.stream = { failures: 0 };  // refused, broken or ended streams, read by the browser tests

// Opens the stream, handing each frame's head to `handler`, its layers
// holding their picture bytes.
export function startStream(handler) {
  onFrame = handler;
  open();
}

// `rescaled`: the page had a stream until now, and opens it again at
// another scale; it goes on with the key events after the newest it has.
function open(rescaled = false) {
  clearTimeout(askTimer);
  clearTimeout(retryTimer);
  if (current) current.abort();
  asked = wanted;
  const own = new AbortController();
  current = own;
  read(streamUrl(win.index, asked, rescaled && viewer.events.length ? viewer.events[0].seq : 0), own.signal).catch(() => {}).finally(() => {
    if (current !== own) return;  // replaced by a stream at another scale
    current = null;
    $('offline').hidden = false;
    viewer.stream.failures++;
    retryTimer = setTimeout(open, retry.next());
  });
}

async function read(url, signal) {
  const response = await fetch(url, { signal, cache: 'no-store', headers: keyed() });
  if (!response.ok || !response.body) throw new Error(`the stream was refused (${response.status})`);
  const frames = new FrameReader();
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return;
    for (const head of frames.push(value)) {
      if (!head) continue;  // the stream is idle
      $('offline').hidden = true;
      retry.reset();
      onFrame(head);
    }
  }
}

export function askScale(scale) {
  wanted = scale;
  viewer.wanted = scale;
  if (!onFrame || wanted === asked) return;
  clearTimeout(askTimer);
  askTimer = setTimeout(() => open(true), kRescaleQuietMs);
}
