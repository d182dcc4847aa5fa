// A gauge's picture kept in an image of its own from draw to draw. The first
// draw draws every element; after that only where an element changed (a
// value, an image flag or a text) is the image cleared and drawn again,
// every element that reaches there drawn over it in chain order, so that the
// image is the one a whole new drawing gives. A gauge whose needles swing
// and numbers count up draws only those parts; an attitude indicator whose
// horizon turns draws it all.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/render.h"

namespace host {

class GaugeLayer {
 public:
  // An image of `width` x `height` pixels holding the gauge placed with its
  // top left corner at (`x`, `y`) and scaled by `scale_x`, `scale_y`. The
  // gauge must be prepared (Renderer::prepare).
  GaugeLayer(Renderer& renderer, Gauge& gauge, int width, int height, double x = 0, double y = 0,
             double scale_x = 1, double scale_y = 1);
  ~GaugeLayer();
  GaugeLayer(const GaugeLayer&) = delete;
  GaugeLayer& operator=(const GaugeLayer&) = delete;

  // Brings the image up to date with the gauge as it stands and returns the
  // boxes of it drawn again, which do not overlap: the whole image the first
  // time and with `everything`, none when nothing drawn changed. Throws
  // RenderError.
  const std::vector<PixelBox>& update(bool everything = false);

  cairo_surface_t* image() const { return image_; }

 private:
  // An element as it was last drawn, and the pixels it reached.
  struct Drawn {
    double value = 0, x = 0, y = 0, rot = 0;
    uint32_t flags = 0;
    std::string text;
    bool shown = false;
    PixelBox moving;  // what its values move
    PixelBox whole;   // all it draws
  };
  cairo_t* begin();  // a context on the image, at the gauge's placement
  void draw_all();
  void redraw(cairo_t* cr);
  void keep(cairo_t* cr, const ElementState& state, Drawn& drawn);

  Renderer& renderer_;
  Gauge& gauge_;
  double x_, y_, scale_x_, scale_y_;
  cairo_surface_t* image_ = nullptr;
  std::vector<Drawn> drawn_;  // by chain position - 1
  bool first_ = true;
  std::vector<PixelBox> changed_;  // where elements were and are, overlapping
  std::vector<PixelBox> damage_;
};

}  // namespace host
