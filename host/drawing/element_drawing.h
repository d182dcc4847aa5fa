// Drawing per element kind: the table of kinds, each with the bitmaps it
// needs, where its picture stands for its values, how it is drawn there and
// what it can touch.
#pragma once

#include <cairo.h>

#include <vector>

#include "host/core/host.h"
#include "host/drawing/render.h"

namespace host {

struct Bitmap;
struct PreparedGauge;
class GridResampler;
class TurnedSampler;

// Where an element's bitmap stands: the bitmap (null when nothing shows:
// an icon frame left out, a string), the matrix from its pixels to gauge
// pixels and, for moving images and sprites, the window it shows through,
// which stands upright at the element's position.
struct BitmapPlace {
  const Bitmap* bitmap = nullptr;
  cairo_matrix_t place{1, 0, 0, 1, 0, 0};
  const Bitmap* window = nullptr;
  double angle = 0;  // a needle's turn in degrees; not finite when its value gives none
};

// What an element can touch, in user space; `anywhere` when its values give
// it no place.
struct Extent {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool anywhere = false;
};

// What drawing an element of a prepared gauge uses: the gauge's record and
// the renderer's samplers.
struct ElementDrawing {
  const Gauge& gauge;
  const PreparedGauge& prepared;
  GridResampler& grid;
  TurnedSampler& turned;
  bool fast;  // the renderer's own faster paths (strings from their box images)
};

// How one element kind is drawn.
struct KindDrawing {
  void (*bitmaps)(const Element& e, int element, std::vector<BitmapUse>* uses);
  BitmapPlace (*place)(const PreparedGauge& prepared, const ElementState& state);
  void (*draw)(const ElementDrawing& d, cairo_t* cr, const ElementState& state, const BitmapPlace& at);
  Extent (*extent)(const ElementState& state, const BitmapPlace& at, bool moving_part);
  // The bitmap standing upright at the element's position whatever its
  // values, as a step past the element's own id; kNone for none.
  int upright;
  static constexpr int kNone = -1;
  bool moving_part;  // its moving part is less than the whole: a sprite's texture inside its window

  static const KindDrawing& of(const Element& e);
};

}  // namespace host
