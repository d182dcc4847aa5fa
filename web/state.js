// What the page knows of the panel: its description (/api/panel), the
// window this page shows with its layers in drawing order, and the flight's
// last state from the stream. The other parts read these bindings; only
// this module changes them.
import { keyed } from './requests.js';

export let panel = null;
export let win = null;
export let layers = [];
export let state = null;

// What the browser tests read (window.viewer); each part keeps its figures
// here. scales: by layer id, the scale of the picture each canvas holds.
export const viewer = { frames: 0, layersDrawn: 0, patchesDrawn: 0, ready: false, events: [], state: null, scales: {} };

// Whether every layer shows a picture drawn at the scale the page asks for:
// what the browser tests and the bench wait for before they look.
viewer.atScale = () => {
  const ids = [...document.querySelectorAll('#layers .layer')].map((l) => l.dataset.layer);
  return viewer.wanted > 0 && ids.length > 0 && ids.every((id) => viewer.scales[id] === viewer.wanted);
};

// Shows window `index` of panel description `described` (the first when it
// has no such window).
export function showWindow(described, index) {
  panel = described;
  win = panel.windows[index] || panel.windows[0];
  layers = win.layers;
  layoutShown = panel.layout;
  viewer.panel = panel;
}

export function setState(fresh) {
  state = fresh;
  viewer.state = fresh;
}

// A reloaded module may bring another size, other rectangles or another
// tooltip: when the layout's number changes the layers are read again (the
// pictures come whole with the stream, each placed as it comes).
let layoutShown = 0;
export async function followLayout(layout) {
  if (layout === layoutShown) return;
  layoutShown = layout;  // one request at a time
  try {
    const response = await fetch('/api/panel', { headers: keyed() });
    if (!response.ok) return;
    const fresh = await response.json();
    layoutShown = fresh.layout;
    for (const layer of fresh.windows[win.index].layers) {
      const i = layers.findIndex((l) => l.id === layer.id);
      if (i >= 0) layers[i] = layer;
    }
    viewer.layout = fresh.layout;
  } catch {
    layoutShown = 0;  // read again at the next frame
  }
}
