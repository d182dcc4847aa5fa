// Window geometry: what lies under a point of the window, and where the
// window and its pictures sit on the screen. Window points are in window
// pixels, the panel's own units.

const inside = (box, p) => box.x <= p.x && p.x < box.x + box.width && box.y <= p.y && p.y < box.y + box.height;

// The top-most gauge with a rectangle at point `p`, as the host finds it:
// { layer, rect }, or null.
export function rectAt(layers, p) {
  for (let i = layers.length - 1; i >= 0; --i) {
    const layer = layers[i];
    if (layer.problem) continue;
    const rect = layer.rects.find((r) => inside(r, p));
    if (rect) return { layer, rect };
  }
  return null;
}

// The top-most placed gauge at point `p`, or null.
export function layerAt(layers, p) {
  for (let i = layers.length - 1; i >= 0; --i) if (!layers[i].problem && inside(layers[i], p)) return layers[i];
  return null;
}

// The knob of the top-most gauge at point `p` whose halves lie on either
// side of it: the pixel or two between a knob's halves, where no rectangle
// is, belong to the knob. { layer, knob }, or null.
export function knobBetween(layers, p) {
  const layer = layerAt(layers, p);
  if (!layer || !layer.knobs) return null;
  for (const knob of layer.knobs) {
    const a = layer.rects[knob.decrease - 1], b = layer.rects[knob.increase - 1];
    if (!a || !b) continue;
    const x = Math.min(a.x, b.x), y = Math.min(a.y, b.y);
    const span = {
      x, y,
      width: Math.max(a.x + a.width, b.x + b.width) - x,
      height: Math.max(a.y + a.height, b.y + b.height) - y,
    };
    if (inside(span, p)) return { layer, knob };
  }
  return null;
}

// The half of `knob` (its rectangle's number in `layer`) whose centre is
// nearer point `p`; the up half when both are as near.
export function nearerHalf(layer, knob, p) {
  const from = (half) => {
    const c = rectCentre(layer.rects[half - 1]);
    return Math.hypot(c.x - p.x, c.y - p.y);
  };
  return from(knob.decrease) < from(knob.increase) ? knob.decrease : knob.increase;
}

export const rectCentre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });

// A window of `size` in a viewport of `room` (both { width, height }, CSS
// pixels) on a screen of `ratio` device pixels a CSS pixel: as large as fits
// with its proportions kept, centred, its corner on a device pixel.
export function fitWindow(room, size, ratio) {
  const scale = Math.min(room.width / size.width, room.height / size.height);
  const onPixel = (v) => Math.round(Math.max(0, v) * ratio) / ratio;
  return {
    scale,
    left: onPixel((room.width - size.width * scale) / 2),
    top: onPixel((room.height - size.height * scale) / 2),
  };
}

// Where a picture of `width` × `height` drawn at `at.scale`, its corner at
// (`at.left`, `at.top`) of the window drawn at that scale, lies in window
// pixels.
export function placement(at, width, height) {
  return { left: at.left / at.scale, top: at.top / at.scale, width: width / at.scale, height: height / at.scale };
}
