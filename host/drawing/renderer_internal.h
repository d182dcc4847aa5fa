// What the renderer's own files share: the records of a prepared gauge (its
// bitmaps and string boxes), where an element's bitmap stands, the table of
// element kinds, and the few helpers of placement and sampling that more
// than one of those files uses. Nothing outside the renderer includes it.
#pragma once

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/drawing/render.h"

namespace host {

struct Renderer::Bitmap {
  int width = 0;
  int height = 0;
  int bits = 0;
  cairo_surface_t* image = nullptr;    // black transparent
  cairo_surface_t* glass = nullptr;    // alpha mask: 1 where the glass colour is
  cairo_surface_t* marking = nullptr;  // the window's own marks: neither black nor glass
  // The smallest box holding every pixel that is not black (transparent):
  // a turned picture is sampled only where its content can land.
  int content_x = 0, content_y = 0, content_width = 0, content_height = 0;
  // For each 2 x 2 block of texels (by its top left texel, width - 1 blocks
  // a row): 0 where its four texels differ, else how far the run of blocks of
  // that one colour reaches round it, the blocks within reach - 1 of it
  // (either way) all being of its colour (at most 255). The turned sampler
  // fills such a run without weighing each pixel. Made at the picture's
  // first turned draw (flat_reach()); the renderer draws on one thread.
  mutable std::vector<unsigned char> flat_reach_;
  const std::vector<unsigned char>& flat_reach() const;

  ~Bitmap() {
    for (cairo_surface_t* s : {image, glass, marking}) {
      if (s) cairo_surface_destroy(s);
    }
  }
};

// A string's box as last drawn: its background and text at one pixel per
// unit, painted again as it stands while the text and the drawing's
// placement on the pixel grid allow.
struct TextBox {
  std::string text;
  bool drawn = false;
  cairo_surface_t* image = nullptr;
  // The drawing's scale and the fraction of a pixel the box's corner fell
  // at when drawn: the image holds for any place on the grid with the same.
  double scale_x = 0, scale_y = 0, fraction_x = 0, fraction_y = 0;
  TextBox() = default;
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;
  ~TextBox() {
    if (image) cairo_surface_destroy(image);
  }
};

// A prepared gauge: the definition it was prepared for, its bitmap list and
// bitmaps by id (null: an optional frame the module left out), and
// one text box per string element.
struct Renderer::Prepared {
  const GaugeHeader* header = nullptr;
  std::string path;
  size_t element_count = 0;
  std::shared_ptr<const ListFile> list;
  std::map<uint32_t, std::shared_ptr<const Bitmap>> bitmaps;
  std::vector<std::unique_ptr<TextBox>> texts;  // by chain position - 1; null for other kinds
  Size background{0, 0};
};

// A resampled copy keeps a reference to the picture it was made from, so
// that no other picture can come to the same address while the copy is
// kept (the cache is keyed by the picture's address).
struct Renderer::Resampled {
  cairo_surface_t* image = nullptr;
  cairo_surface_t* source = nullptr;
  double pixels = 0;  // as counted against kMaxResampledPixels
  Resampled(cairo_surface_t* copy, cairo_surface_t* from, double counted)
      : image(copy), source(cairo_surface_reference(from)), pixels(counted) {}
  Resampled(const Resampled&) = delete;
  Resampled& operator=(const Resampled&) = delete;
  ~Resampled() {
    cairo_surface_destroy(image);
    cairo_surface_destroy(source);
  }
  // Only this copy still holds its picture: the renderer let the picture go.
  bool orphaned() const { return cairo_surface_get_reference_count(source) == 1; }
};

// Where an element's bitmap stands: the bitmap (null when nothing shows:
// an icon frame left out, a string), the matrix from its pixels to gauge
// pixels and, for moving images and sprites, the window it shows through,
// which stands upright at the element's position.
struct BitmapPlace {
  const Renderer::Bitmap* bitmap = nullptr;
  cairo_matrix_t place{1, 0, 0, 1, 0, 0};
  const Renderer::Bitmap* window = nullptr;
  double angle = 0;  // a needle's turn in degrees; not finite when its value gives none
};

// What an element can touch, in user space; `anywhere` when its values give
// it no place.
struct Extent {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool anywhere = false;
};

// How one element kind is drawn: the bitmaps it needs, where its picture
// stands for its values, how it is drawn there and what it can touch.
struct Renderer::Kind {
  void (*bitmaps)(const Element& e, int element, std::vector<BitmapUse>* uses);
  BitmapPlace (*place)(Renderer& r, const Gauge& gauge, const ElementState& state);
  void (*draw)(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
               const BitmapPlace& at);
  Extent (*extent)(const ElementState& state, const BitmapPlace& at, bool moving_part);
  // The bitmap standing upright at the element's position whatever its
  // values, as a step past the element's own id; kNone for none.
  int upright;
  static constexpr int kNone = -1;
  bool moving_part;  // its moving part is less than the whole: a sprite's texture inside its window

  static const Kind& of(const Element& e);

  static BitmapPlace place_image(Renderer& r, const Gauge& gauge, const ElementState& state);
  static BitmapPlace place_slider(Renderer& r, const Gauge& gauge, const ElementState& state);
  static BitmapPlace place_icon(Renderer& r, const Gauge& gauge, const ElementState& state);
  static BitmapPlace place_needle(Renderer& r, const Gauge& gauge, const ElementState& state);
  static BitmapPlace place_moving(Renderer& r, const Gauge& gauge, const ElementState& state);
  static BitmapPlace place_sprite(Renderer& r, const Gauge& gauge, const ElementState& state);
  static BitmapPlace place_nothing(Renderer& r, const Gauge& gauge, const ElementState& state);

  static void draw_upright(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                           const BitmapPlace& at);
  static void draw_needle(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                          const BitmapPlace& at);
  static void draw_moving(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                          const BitmapPlace& at);
  static void draw_sprite(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                          const BitmapPlace& at);
  static void draw_text(Renderer& r, cairo_t* cr, const Gauge& gauge, const ElementState& state,
                        const BitmapPlace& at);
};

// Finite and bounded, so that no transformation goes wild.
inline double finite(double value, double limit = 1e6) {
  if (std::isnan(value)) return 0.0;
  return std::fmax(-limit, std::fmin(limit, value));
}

inline std::string gauge_label(const Gauge& gauge) {
  return gauge.name.empty() ? std::string("gauge") : gauge.name;
}

// A new picture of `width` x `height` units at `scale`; throws RenderError
// unless it fits (check_picture).
cairo_surface_t* new_picture(double width, double height, double scale);

// Whether the drawing stands upright: shifted and scaled, neither turned nor sheared.
inline bool upright(const cairo_matrix_t& m) { return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0; }

// How bitmaps drawn upright are sampled: pixel for pixel where the drawing
// stands at a whole-number scale (1, 2, 3 ...), filtered at any other scale
// (a panel drawn at 0.5, a gauge placed at another size) so that thin lines
// and small legends do not drop out.
cairo_filter_t upright_filter(cairo_t* cr);

// A resampled copy as a pattern of device space, copied pixel for pixel.
cairo_pattern_t* device_pattern(const Renderer::GridCopy& copy);

// The box of user space where the content of `p`, placed by `place`, can
// land: its corners turned, widened a pixel for the filter. False when it
// is empty or beyond any drawing.
bool turned_bounds(const Renderer::Bitmap& p, const cairo_matrix_t& place, int* x0, int* y0, int* w, int* h);

}  // namespace host
