// A panel window drawn whole, and pictures written as PNG files.
#include <algorithm>

#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/drawing/renderer_internal.h"

namespace host {

// Works in two passes: the first prepares and measures the gauges, so that the picture's size is
// known before the second draws them in panel order. `problems` must not be null, and the caller
// destroys the returned surface.
cairo_surface_t* draw_panel(Renderer& renderer, Host& host, const PanelWindow& window,
                            const std::string& file, double scale, std::vector<std::string>* problems) {
  check_scale(scale);
  struct PlacedGauge {
    const Placement* placement;
    Gauge* gauge;
  };
  std::vector<PlacedGauge> placed;
  // One budget is passed for all the window's gauges, not one for each.
  PictureBudget budget;
  int right = 1, bottom = 1;
  for (const Placement& p : window.gauges) {
    Gauge* gauge = host.gauge_named(p.module);
    if (!gauge) continue;  // reported when it failed to load
    try {
      placed_size(renderer, p, *gauge, budget);
    } catch (const RenderError& e) {
      problems->push_back(file + ":" + std::to_string(p.line) + ": " + p.module + " left out: " + e.what());
      continue;
    }
    placed.push_back({&p, gauge});
    const Size own = renderer.background_size(*gauge);
    // A placement width of 0 means the gauge's own: at x 100 with an own width of 200, `right`
    // becomes at least 300.
    right = std::max(right, p.x + (p.width ? p.width : own.width));
    bottom = std::max(bottom, p.y + (p.height ? p.height : own.height));
  }
  const int w = window.width ? window.width : right;
  const int h = window.height ? window.height : bottom;
  // Throws before the surface exists, so there is nothing to free.
  check_window(file, window, w, h, scale);
  cairo_surface_t* surface = new_picture(w, h, scale);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, window.background[0] / 255.0, window.background[1] / 255.0,
                       window.background[2] / 255.0);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  for (const PlacedGauge& item : placed) {
    const Placement& p = *item.placement;
    cairo_save(cr);
    const PlacedScale scale = placed_scale(p, renderer.background_size(*item.gauge));
    // Moved before it is stretched, so p.x stays in panel pixels: 100 lands at device pixel 200
    // when the panel's scale is 2, whatever the gauge's own stretch.
    cairo_translate(cr, p.x, p.y);
    cairo_scale(cr, scale.x, scale.y);
    try {
      renderer.draw(cr, *item.gauge);
    } catch (const RenderError& e) {
      problems->push_back(file + ":" + std::to_string(p.line) + ": " + p.module + " left out: " + e.what());
    }
    // Reached after a caught RenderError too, so one gauge's placement does not carry over to the
    // next.
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  return surface;
}

void write_png(cairo_surface_t* surface, const std::string& path) {
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    throw RenderError(path + ": cannot write PNG (" + cairo_status_to_string(status) + ")");
}

}  // namespace host
