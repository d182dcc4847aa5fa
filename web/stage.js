// The stage: one layer a placed gauge, stacked in panel order (a box
// naming the gauge where its module could not be placed), fitted to the
// viewport, each layer holding the last picture the stream sent for it.
// The stage is scaled to window pixels and takes the pointer; the layers
// lie apart from it, unscaled, each placed and sized in the screen's own
// pixels, so that a picture drawn at the scale the page shows reaches the
// screen pixel for pixel.
//
// A layer is a box of tiles side by side, each a canvas that shows a
// bitmap of the tile's pixels, kept apart. The browser hands every 2D
// canvas of the page to its compositor again whole at every frame, changed
// or not; a canvas showing a bitmap costs nothing until it is given
// another. So a patch costs the tiles it touches, once a frame however many
// patches came for them, and the rest of the panel costs nothing.
import { $, el } from './dom.js';
import { minutes } from './format.js';
import { fitWindow, placement } from './geometry.js';
import { layers, panel, state, viewer, win } from './state.js';

export const stage = $('stage');
const layerBox = $('layers');
const viewport = $('viewport');
const boxes = new Map();     // layer id -> its box of tiles
const drawn = new Map();     // layer id -> the promise of its last picture or patch drawn
let scale = 1;               // CSS pixels a window pixel
let ratio = 1;               // device pixels a CSS pixel
let scaleWanted = () => {};
let pictureReplaced = () => {};
const kTile = 256;  // device pixels a tile's side, near enough

// `fn(scale)` is told the scale the page shows the window at on the
// screen's pixels, whenever the stage is fitted.
export const onScale = (fn) => (scaleWanted = fn);
// `fn(layer id)` is told when a layer's whole picture has been drawn.
export const onWholePicture = (fn) => (pictureReplaced = fn);

// A canvas shows a picture of `width` × `height` drawn at `at.scale` with
// its corner at (`at.left`, `at.top`) of the window drawn at that scale.
export function place(canvas, at, width, height) {
  const box = placement(at, width, height);
  canvas.width = width;
  canvas.height = height;
  canvas.style.left = `${box.left}px`;
  canvas.style.top = `${box.top}px`;
  canvas.style.width = `${box.width}px`;
  canvas.style.height = `${box.height}px`;
}

// A layer shows a picture of `width` × `height` drawn at `at.scale` with its
// corner at (`at.left`, `at.top`) of the window drawn at that scale: at the
// screen's pixels, one picture pixel each where the page shows the window
// at that scale, its corner on a device pixel. Its tiles cut the picture at
// whole CSS pixels, for the browser rounds a canvas's CSS size to whole CSS
// pixels (and would stretch the picture to it); the last tile of a row or
// column is made as many device pixels larger as make its CSS size whole,
// the picture in its top left corner.
function placeLayer(box, at, width, height) {
  box.at = {scale: at.scale, left: at.left, top: at.top, width, height};
  const side = wholeCss(kTile);
  const tiles = [];
  for (let y = 0; y < height; y += side) {
    for (let x = 0; x < width; x += side) {
      const across = Math.min(side, width - x), down = Math.min(side, height - y);
      const canvas = el('canvas', {width: wholeCss(across), height: wholeCss(down)});
      const pixels = new OffscreenCanvas(canvas.width, canvas.height);
      tiles.push({box, canvas, pixels, x, y, width: across, height: down, asked: 0, shown: 0});
    }
  }
  box.tiles = tiles;  // in place of the tiles shown once they show their pixels
  showLayer(box);
}

// The fewest device pixels from `pixels` on that make whole CSS pixels.
function wholeCss(pixels) {
  for (let n = pixels; n < pixels + 64; ++n) {
    const css = n / ratio;
    if (Math.abs(css - Math.round(css)) < 1e-9) return n;
  }
  return pixels;
}

function showLayer(box) {
  const at = box.at;
  const k = (scale * ratio) / at.scale;  // device pixels a picture pixel
  // Translations rather than left and top, which the browser rounds to whole CSS pixels.
  box.style.transform =
      `translate(${Math.round(at.left * k) / ratio}px, ${Math.round(at.top * k) / ratio}px)`;
  box.style.width = `${(at.width * k) / ratio}px`;
  box.style.height = `${(at.height * k) / ratio}px`;
  for (const tile of box.tiles) {
    const style = tile.canvas.style;
    style.transform = `translate(${(tile.x * k) / ratio}px, ${(tile.y * k) / ratio}px)`;
    style.width = `${(tile.canvas.width * k) / ratio}px`;
    style.height = `${(tile.canvas.height * k) / ratio}px`;
  }
}

// The picture layer `id` shows, as one canvas of its size (null for a layer
// the page does not show): its tiles laid side by side, pixel for pixel.
export function layerPicture(id) {
  const box = boxes.get(Number(id));
  if (!box) return null;
  const picture = el('canvas', {width: box.at.width, height: box.at.height});
  const g = picture.getContext('2d');
  for (const tile of box.tiles) g.drawImage(tile.canvas, tile.x, tile.y);
  return picture;
}
viewer.layerPicture = layerPicture;

// Window pixels of a pointer event.
export function panelPoint(event) {
  const box = stage.getBoundingClientRect();
  return { x: (event.clientX - box.left) / scale, y: (event.clientY - box.top) / scale };
}

function missingBox(layer) {
  const why = layer.problem.includes('not built') ? 'not built yet: its place is empty' : layer.problem;
  const box = el('div', { className: 'missing', title: layer.problem }, el('strong', {}, layer.module),
    el('small', {}, why));
  box.dataset.module = layer.module;
  box.style.left = `${layer.x}px`;
  box.style.top = `${layer.y}px`;
  return box;
}

function layerTiles(layer) {
  const box = el('div', {className: 'layer'});
  placeLayer(
      box, {scale: 1, left: layer.x, top: layer.y}, Math.max(1, layer.width), Math.max(1, layer.height));
  box.dataset.module = layer.module;
  box.dataset.layer = layer.id;
  return box;
}

// The links to the layout's windows, and the list of every page: each
// window's and each placed gauge's alone.
function listScreens() {
  const nav = $('windows');
  nav.replaceChildren();
  const windows = panel.windows.filter((w) => !w.gauge);
  if (windows.length > 1) {
    $('title').hidden = true;  // the window links name this one
    for (const w of windows) {
      const link = el('a', { href: w.address, textContent: w.title });
      if (w.index === win.index) link.className = 'current';
      nav.append(link);
    }
  }
  const list = $('screen-list');
  list.replaceChildren();
  const toggle = $('toggle-screens');
  toggle.onclick = () => {
    list.hidden = !list.hidden;
    toggle.setAttribute('aria-expanded', String(!list.hidden));
  };
  for (const w of windows) {
    list.append(el('h3', {}, el('a', { href: w.address, textContent: w.title })));
    const gauges = panel.windows.filter((g) => g.gauge && g.gauge.window === w.index);
    const links = gauges.map((g) => el('li', {}, el('a', { href: g.address, textContent: g.address })));
    list.append(el('ul', {}, ...links));
  }
}

// The window's title, the links to the other windows and pages, and its
// layers. A gauge's own page is the gauge alone: no bar takes its screen.
export function build() {
  document.title = `${win.title} · Amphibian panel`;
  $('title').textContent = win.title;
  document.body.classList.toggle('one-gauge', Boolean(win.gauge));
  listScreens();
  stage.style.width = `${win.width}px`;
  stage.style.height = `${win.height}px`;
  layerBox.style.background = `rgb(${win.background.join(',')})`;
  for (const layer of layers) {
    if (layer.problem) {
      stage.append(missingBox(layer));
      continue;
    }
    const box = layerTiles(layer);
    layerBox.append(box);
    boxes.set(layer.id, box);
  }
  showProblems();
  fit();
  window.addEventListener('resize', fit);
}

function showProblems() {
  const missing = layers.filter((l) => l.problem);
  const box = $('problems');
  if (!missing.length) return;
  const close = el('button', { className: 'small', textContent: 'Hide', onclick: () => (box.hidden = true) });
  const names = missing.map((l) => l.module).join(', ');
  box.title = missing.map((l) => `${l.module}: ${l.problem}`).join('\n');
  box.replaceChildren(close,
    `${missing.length} of ${layers.length} gauges are not on this panel (places left empty): ${names}`);
  box.hidden = false;
}

// The window fits the viewport, keeping its proportions, its corner on a
// pixel of the screen. The server draws the layers at the scale the page
// shows them at on the screen's own pixels (the fit times the device's
// pixel ratio), so that each picture pixel is one pixel of the screen.
export function fit() {
  if (!win) return;
  ratio = window.devicePixelRatio || 1;
  const at = fitWindow({ width: viewport.clientWidth, height: viewport.clientHeight }, win, ratio);
  scale = at.scale;
  stage.style.transform = `translate(${at.left}px, ${at.top}px) scale(${scale})`;
  layerBox.style.transform = `translate(${at.left}px, ${at.top}px)`;
  layerBox.style.width = `${Math.round(win.width * scale * ratio) / ratio}px`;
  layerBox.style.height = `${Math.round(win.height * scale * ratio) / ratio}px`;
  for (const box of boxes.values()) showLayer(box);
  scaleWanted(scale * ratio);
}

export function base64Blob(text) {
  const bytes = atob(text);
  const array = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) array[i] = bytes.charCodeAt(i);
  return new Blob([array], { type: 'image/png' });
}

// A layer's picture from the stream: its straight RGBA pixels, raw-deflated,
// written to the inflater as one piece (its faults come out of the reading).
async function decodePicture(layer) {
  const inflater = new DecompressionStream('deflate-raw');
  const writer = inflater.writable.getWriter();
  writer.write(layer.data).catch(() => {});
  writer.close().catch(() => {});
  const pixels = new Uint8ClampedArray(await new Response(inflater.readable).arrayBuffer());
  return new ImageData(pixels, layer.width, layer.height);
}

// The pixels of `picture` from (`fromX`, `fromY`) on, `width` × `height`,
// put at (`x`, `y`) of a layer: into each tile the rectangle touches, shown
// at the next frame.
function putPiece(box, picture, x, y, width, height, fromX, fromY) {
  for (const tile of box.tiles) {
    const left = Math.max(x, tile.x), right = Math.min(x + width, tile.x + tile.width);
    const top = Math.max(y, tile.y), bottom = Math.min(y + height, tile.y + tile.height);
    if (left >= right || top >= bottom) continue;
    tile.pixels.getContext('2d').putImageData(
        picture, x - fromX - tile.x, y - fromY - tile.y, fromX + left - x, fromY + top - y, right - left,
        bottom - top);
    changedTiles.add(tile);
  }
  if (!frameAsked) frameAsked = requestAnimationFrame(showChanged);
}

const changedTiles = new Set();  // tiles whose pixels changed since they were last shown
let frameAsked = 0;
let drawnUnshown = 0;  // pictures and patches put into tiles not shown yet

// Each changed tile shows a bitmap of its pixels as they are now; a bitmap
// that comes after a newer one of its tile is dropped. A layer's new tiles
// take the place of its old ones once they show their pixels. The pictures
// and patches count as drawn once they show.
function showChanged() {
  frameAsked = 0;
  const drawnNow = drawnUnshown;
  drawnUnshown = 0;
  const shown = [...changedTiles].map((tile) => {
    const asked = ++tile.asked;
    return createImageBitmap(tile.pixels).then((bitmap) => {
      if (asked < tile.shown) return bitmap.close();
      tile.shown = asked;
      tile.canvas.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
    });
  });
  const touched = new Set([...changedTiles].map((tile) => tile.box));
  changedTiles.clear();
  Promise.allSettled(shown).then(() => {
    for (const box of touched) {
      if (box.shownTiles === box.tiles) continue;
      box.replaceChildren(...box.tiles.map((tile) => tile.canvas));  // the old tiles go with their pixels
      box.shownTiles = box.tiles;
    }
    viewer.layersDrawn += drawnNow;
  });
}

// Pictures and patches of one layer are drawn in the order they came: a
// patch builds on the picture before. Its picture holds the pieces that
// changed side by side; each piece (x, y, width, height in the layer, then
// x, y in the patch's picture) replaces the pixels at its place.
export function drawLayer(layer) {
  const id = layer.id;
  const box = boxes.get(id);
  if (!box) return;
  const decoding = decodePicture(layer);
  decoding.catch(() => {});  // a picture that cannot be decoded is skipped below
  const previous = drawn.get(id) || Promise.resolve();
  drawn.set(
      id,
      previous.then(() => decoding)
          .then((picture) => {
            const pieces = layer.pieces;
            if (pieces) {
              for (let i = 0; i + 5 < pieces.length; i += 6)
                putPiece(box, picture, ...pieces.slice(i, i + 6));
              viewer.patchesDrawn++;
            } else {
              placeLayer(box, layer, picture.width, picture.height);  // new tiles, empty
              putPiece(box, picture, 0, 0, picture.width, picture.height, 0, 0);
              viewer.scales[id] = layer.scale;
              pictureReplaced(id);
            }
            drawnUnshown++;
          })
          .catch(() => {}));
}

// The snapshot: every layer over the window's background, saved as one PNG
// file.
export function saveSnapshot() {
  const picture = el('canvas', { width: win.width, height: win.height });
  const g = picture.getContext('2d');
  g.fillStyle = `rgb(${win.background.join(',')})`;
  g.fillRect(0, 0, win.width, win.height);
  for (const layer of layers) {
    const shown = layerPicture(layer.id);
    if (!shown) continue;
    const at = boxes.get(layer.id).at;
    const box = placement(at, at.width, at.height);  // in window pixels
    g.drawImage(shown, 0, 0, at.width, at.height, box.left, box.top, box.width, box.height);
  }
  picture.toBlob((blob) => {
    const link = el('a', { href: URL.createObjectURL(blob) });
    link.download = `panel-${win.index}-${minutes(state ? state.time : 0).replace(':', '')}.png`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 5000);
  }, 'image/png');
}
