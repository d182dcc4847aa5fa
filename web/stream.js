// The event stream: frames of the window's pictures, events and state.
// It asks for the window at the scale the page shows it at; when that
// changes (the page resized, moved to another screen), a new stream asks
// again, a moment after the last change. A stream the server refuses (too
// many viewers) or that breaks is opened again after a wait that grows
// while it keeps failing and starts small again once frames flow.
import { Backoff } from './backoff.js';
import { $ } from './dom.js';
import { streamUrl } from './requests.js';
import { viewer, win } from './state.js';

const kRescaleQuietMs = 300;  // the scale holds this long before a new stream asks for it

let source = null;
let onFrame = null;
let asked = 0;    // the scale the open stream asked for
let wanted = 1;   // the scale the page shows the window at
let askTimer = 0;
let retryTimer = 0;
const retry = new Backoff();
viewer.stream = { failures: 0 };  // refused or broken streams, read by the browser tests

// Opens the stream, handing each frame's message to `handler`.
export function startStream(handler) {
  onFrame = handler;
  open();
}

function open() {
  clearTimeout(askTimer);
  clearTimeout(retryTimer);
  if (source) source.close();
  asked = wanted;
  const stream = new EventSource(streamUrl(win.index, asked));
  source = stream;
  stream.onmessage = (message) => {
    $('offline').hidden = true;
    retry.reset();
    onFrame(JSON.parse(message.data));
  };
  // The browser would give up on a refused stream and try a broken one
  // again at its own pace: the page waits its own time for both.
  stream.onerror = () => {
    $('offline').hidden = false;
    stream.close();
    viewer.stream.failures++;
    clearTimeout(retryTimer);
    retryTimer = setTimeout(open, retry.next());
  };
}

export function askScale(scale) {
  wanted = scale;
  viewer.wanted = scale;
  if (!onFrame || wanted === asked) return;
  clearTimeout(askTimer);
  askTimer = setTimeout(open, kRescaleQuietMs);
}
