// Strings: the text drawn in its box, and the box image kept while the
// text stays.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/pixel_target.h"

namespace host {

// A string's box as last drawn: its background and text at one pixel per
// unit, painted again as it stands while the text and the drawing's
// placement on the pixel grid allow.
class TextBox {
 public:
  TextBox() = default;
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;
  ~TextBox();

  // Draws the string element `state` of `gauge` as its text stands: from
  // the box image where the drawing is upright (drawing the image again when
  // the text or the place on the pixel grid changed), else directly. Throws
  // RenderError.
  void draw(cairo_t* cr, const Gauge& gauge, const ElementState& state);

 private:
  std::string text_;
  bool drawn_ = false;
  cairo_surface_t* image_ = nullptr;
  ShownRuns shown_;  // the image's runs of shown pixels
  // The drawing's scale and the fraction of a pixel the box's corner fell
  // at when drawn: the image holds for any place on the grid with the same.
  double scale_x_ = 0, scale_y_ = 0, fraction_x_ = 0, fraction_y_ = 0;
};

// Draws the string element directly, clipped to its box. Throws RenderError.
void draw_string(cairo_t* cr, const Gauge& gauge, const ElementState& state);

// Throws RenderError unless the fonts of the gauge's strings are installed.
void check_fonts(const Gauge& gauge);

}  // namespace host
