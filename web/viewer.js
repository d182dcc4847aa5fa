// The live panel page: stacks one picture layer per placed gauge in panel
// order, keeps them current from the server's picture stream, and sends the
// mouse to the host (press, hold while the button is down, release); knobs
// turn with the wheel, a touch drag and keys too. Page addresses: / is the
// panel's first window, /window/N window N, /gauge/NAME one placed gauge
// alone, filling the screen.
//
// This module wires the parts together; each keeps its own state.
import { hear, startAudio } from './audio.js';
import {startBindings} from './bindings.js';
import { countFrame, showFlight, showState, startControls } from './controls.js';
import { $ } from './dom.js';
import { listGauges, startInspector } from './inspector.js';
import { startKnobs } from './knobs.js';
import { addEvent, showNotice, startLog } from './log.js';
import { refreshOverlay, startOverlay } from './overlay.js';
import { startPointer } from './pointer.js';
import { keyed } from './requests.js';
import { build, drawLayer, onScale, onWholePicture } from './stage.js';
import { followLayout, setState, showWindow, viewer } from './state.js';
import { askScale, startStream } from './stream.js';

window.viewer = viewer;  // read by the browser tests

// The window this page's address names: a window of the layout, or a
// placed gauge's own (/gauge/NAME, ?window=N and &copy=K where the module
// is placed more than once), as the server checked it.
function windowOf(panel) {
  const gauge = location.pathname.match(/^\/gauge\/([^/]+)$/);
  if (!gauge) {
    const match = location.pathname.match(/^\/window\/(\d+)/);
    return match ? Number(match[1]) : 0;
  }
  const asked = new URLSearchParams(location.search);
  const fits = (w) => w.gauge && w.gauge.module === gauge[1] &&
    (!asked.has('window') || w.gauge.window === Number(asked.get('window'))) &&
    (!asked.has('copy') || w.gauge.copy === Number(asked.get('copy')));
  const found = panel.windows.find(fits);
  return found ? found.index : 0;
}

function onFrame(data) {
  setState(data.state);
  hear(data.state.audio);
  viewer.frames++;
  for (const layer of data.layers) drawLayer(layer);
  for (const e of data.events) addEvent(e);
  for (const n of data.notices || []) showNotice(n);
  followLayout(data.state.layout);
  showState();
  countFrame();
}

startPointer();
startAudio();
startKnobs();
startLog();
startControls();
startInspector();
startOverlay();
onScale(askScale);
onWholePicture(refreshOverlay);

const response = await fetch('/api/panel', { headers: keyed() });
if (response.status === 403) {
  // Without the key nothing moves: no stream, no buttons.
  $('locked').hidden = false;
} else {
  const described = await response.json();
  showWindow(described, windowOf(described));
  build();
  listGauges();
  showFlight();
  startStream(onFrame);
  startBindings();
  viewer.ready = true;
}
