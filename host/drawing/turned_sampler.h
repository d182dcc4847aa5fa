// The renderer's own bilinear sampler for turned needles and sprites.
#pragma once

#include <cairo.h>

#include <vector>

#include "host/drawing/pixel_box.h"

namespace host {

struct Bitmap;
class GridResampler;

// The box of user space where the content of `p`, placed by `place`, can
// land: its corners turned, widened a pixel for the filter. False when it
// is empty or beyond any drawing.
bool turned_bounds(const Bitmap& p, const cairo_matrix_t& place, int* x0, int* y0, int* w, int* h);

// For each 2 x 2 block of texels of the bitmap's picture (by its top left
// texel, width - 1 blocks a row): 0 where its four texels differ, else how
// far the run of blocks of that one colour reaches round it, the blocks
// within reach - 1 of it (either way) all being of its colour (at most 255).
// Made at the first call and kept in the bitmap.
const std::vector<unsigned char>& flat_reach(const Bitmap& bitmap);

class TurnedSampler {
 public:
  // `fast`: turned pictures are sampled here where that gives Cairo's own
  // pixels; else never (every call answers false). Glass seen at a scale
  // that is no whole number is taken from `grid`'s copies.
  TurnedSampler(bool fast, GridResampler& grid) : fast_(fast), grid_(grid) {}
  ~TurnedSampler();
  TurnedSampler(const TurnedSampler&) = delete;
  TurnedSampler& operator=(const TurnedSampler&) = delete;

  // The picture `moving`, placed by `place`, through the glass of `window`
  // standing upright at (wx, wy), `cr` already clipped to the window: true
  // when drawn here, false when Cairo's general path must draw it.
  bool through_window(cairo_t* cr, const Bitmap& moving, const Bitmap& window, double wx, double wy,
                      const cairo_matrix_t& place);
  // A needle's picture placed (turned about its pivot) by `place`: true when drawn here.
  bool needle(cairo_t* cr, const Bitmap& p, const cairo_matrix_t& place);

 private:
  // A window's glass at whole pixels: its A8 rows, its top left in device pixels.
  struct Glass {
    const unsigned char* data = nullptr;  // none: no glass
    int stride = 0, left = 0, top = 0;
  };
  void blend_sampled(cairo_t* cr, const Bitmap& p, const cairo_matrix_t& to_picture, int origin,
                     const PixelBox& reach, const Glass& glass);
  struct IntoScratch;  // the scratch image as sample_turned writes it (turned_sampler.cpp)
  IntoScratch into_scratch(int width, int height);
  void paint_scratch(cairo_t* cr, int x, int y, const PixelBox& part);

  bool fast_;
  GridResampler& grid_;
  cairo_surface_t* scratch_ = nullptr;  // kept from frame to frame
};

}  // namespace host
