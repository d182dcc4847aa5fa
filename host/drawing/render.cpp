// The renderer's face: drawing a prepared gauge whole or one element at a
// time, and a gauge alone in a picture of its own.
#include "host/drawing/render.h"

#include <algorithm>

#include "host/drawing/renderer_internal.h"

namespace host {

Renderer::Renderer(Paths paths) : fast_(paths == Paths::kFast) {}
Renderer::~Renderer() {
  if (scratch_) cairo_surface_destroy(scratch_);
}

void Renderer::draw(cairo_t* cr, Gauge& gauge) {
  prepare(gauge);
  for (const ElementState& state : gauge.elements) {
    if (state.hidden()) continue;
    cairo_save(cr);
    draw_one(cr, gauge, state);
    cairo_restore(cr);
  }
}

void Renderer::draw_element(cairo_t* cr, Gauge& gauge, const ElementState& state) {
  prepare(gauge);
  cairo_save(cr);
  draw_one(cr, gauge, state);
  cairo_restore(cr);
}

Size Renderer::drawn_size(Gauge& gauge) {
  prepare(gauge);
  // The background, and below and right of it whatever upright bitmap
  // reaches past its edges (a slider at rest, an icon, a window).
  const Size own = background_size(gauge);
  int width = own.width, height = own.height;
  for (const ElementState& state : gauge.elements) {
    const Element& e = *state.element;
    const int upright = Kind::of(e).upright;
    if (upright == Kind::kNone || e.position.x > 16384 || e.position.y > 16384) continue;
    const Bitmap& p = bitmap(gauge, e.bitmap + upright);
    width = std::max(width, e.position.x + p.width);
    height = std::max(height, e.position.y + p.height);
  }
  return {width, height};
}

cairo_surface_t* Renderer::draw_gauge(Gauge& gauge, double scale) {
  check_scale(scale);
  const Size size = drawn_size(gauge);
  cairo_surface_t* surface = new_picture(size.width, size.height, scale);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  try {
    draw(cr, gauge);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  return surface;
}

}  // namespace host
