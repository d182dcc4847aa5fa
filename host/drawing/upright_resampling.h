// Upright pictures drawn at a scale that is no whole number (a panel shown
// at the size of a screen), sampled once for each place on the pixel grid
// they land on and copied from then on.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "host/drawing/pixel_target.h"

namespace host {

// How bitmaps drawn upright are sampled: pixel for pixel where the drawing
// stands at a whole-number scale (1, 2, 3 ...), filtered at any other scale
// (a panel drawn at 0.5, a gauge placed at another size) so that thin lines
// and small legends do not drop out.
cairo_filter_t upright_filter(cairo_t* cr);

// An upright picture's copy sampled for one place on the pixel grid, and
// where it lies.
struct GridCopy {
  cairo_surface_t* image;
  int left, top;  // device pixels
};

// A copy as a pattern of device space, copied pixel for pixel.
cairo_pattern_t* device_pattern(const GridCopy& copy);

class GridResampler {
 public:
  // `fast`: copies are made and used; else every picture is filtered where
  // it is drawn (the reference the copies are held to).
  explicit GridResampler(bool fast) : fast_(fast) {}
  GridResampler(const GridResampler&) = delete;
  GridResampler& operator=(const GridResampler&) = delete;

  // The copy of `image` with its top left corner at user point (x, y) of
  // `cr`, made now or kept; none where the drawing stands at a whole-number
  // scale or is not upright, or past the bounds on what is kept.
  std::optional<GridCopy> copy(cairo_t* cr, cairo_surface_t* image, double x, double y);

  // Paints `image` upright with its top left corner at (x, y): from its copy
  // where there is one, else filtered as upright_filter says.
  void paint(cairo_t* cr, cairo_surface_t* image, double x, double y);
  // Paints so an image whose pixels are opaque or transparent, `runs` its
  // shown ones (a bitmap's picture or marks): at whole pixels of a plain
  // target only those are copied.
  void paint(cairo_t* cr, cairo_surface_t* image, const ShownRuns& runs, double x, double y);

  // Drops the copies of pictures no one else holds any more (the pictures of
  // gone gauges and changed files).
  void forget_orphaned();

 private:
  // A copy keeps a reference to the picture it was made from, so that no
  // other picture can come to the same address while the copy is kept (the
  // copies are found by the picture's address).
  struct Copy {
    cairo_surface_t* image = nullptr;
    cairo_surface_t* source = nullptr;
    double pixels = 0;  // as counted against the bound on what is kept
    Copy(cairo_surface_t* copy, cairo_surface_t* from, double counted)
        : image(copy), source(cairo_surface_reference(from)), pixels(counted) {}
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    ~Copy() {
      cairo_surface_destroy(image);
      cairo_surface_destroy(source);
    }
    // Only this copy still holds its picture.
    bool orphaned() const { return cairo_surface_get_reference_count(source) == 1; }
  };
  bool fast_;
  // By picture, scale across and down and the fraction of a pixel its corner falls at.
  std::map<std::tuple<cairo_surface_t*, double, double, double, double>, std::unique_ptr<Copy>> copies_;
  std::map<cairo_surface_t*, int> places_;  // by picture: how many places are kept
  double pixels_ = 0;
};

}  // namespace host
