#include "host/drawing/panel_frame.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr int kMargin = 16;  // pixels round what a layer drew when measured

// How a placed gauge's own pixels map to the panel's.
void place(cairo_t* cr, const Placement& p, Size background) {
  const PlacedScale scale = placed_scale(p, background);
  cairo_translate(cr, p.x, p.y);
  cairo_scale(cr, scale.x, scale.y);
}

// Whether the layer drew on one of its edges that is not the panel's own.
bool touches_edge(cairo_surface_t* image, const PixelBox& box, const PixelBox& panel) {
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
  };
  const bool left = box.x > panel.x, top = box.y > panel.y;
  const bool right = box.x + box.width < panel.width, bottom = box.y + box.height < panel.height;
  for (int x = 0; x < box.width; ++x) {
    if ((top && at(x, 0) != 0) || (bottom && at(x, box.height - 1) != 0)) return true;
  }
  for (int y = 0; y < box.height; ++y) {
    if ((left && at(0, y) != 0) || (right && at(box.width - 1, y) != 0)) return true;
  }
  return false;
}

}  // namespace

PanelFrame::PanelFrame(Renderer& renderer, Host& host, const PanelWindow& window, const std::string& file,
                       std::vector<std::string>* problems)
    : renderer_(renderer), window_(window) {
  PictureBudget budget;
  int right = 1, bottom = 1;
  for (const Placement& p : window.gauges) {
    Gauge* gauge = host.gauge_named(p.module);
    if (!gauge) continue;
    try {
      placed_size(renderer, p, *gauge, budget);
    } catch (const RenderError& e) {
      problems->push_back(file + ":" + std::to_string(p.line) + ": " + p.module + " left out: " + e.what());
      continue;
    }
    gauges_.push_back({&p, gauge, {}, nullptr});
    const Size own = renderer.background_size(*gauge);
    right = std::max(right, p.x + (p.width ? p.width : own.width));
    bottom = std::max(bottom, p.y + (p.height ? p.height : own.height));
  }
  const int w = window.width ? window.width : right;
  const int h = window.height ? window.height : bottom;
  check_window(file, window, w, h);
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

PanelFrame::~PanelFrame() { cairo_surface_destroy(surface_); }

// A layer is measured by drawing the gauge over the whole panel window:
// elements may reach past a gauge's edges (a needle's tail, a slider's
// travel). It keeps the pixels the gauge drew on, with a margin; a redraw
// that reaches the margin's edge is measured again, so nothing is cut.
void PanelFrame::measure(PlacedGauge& placed) {
  const PixelBox panel{0, 0, cairo_image_surface_get_width(surface_),
                       cairo_image_surface_get_height(surface_)};
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, panel.width, panel.height);
  cairo_t* cr = cairo_create(probe);
  place(cr, *placed.placement, renderer_.background_size(*placed.gauge));
  try {
    renderer_.draw(cr, *placed.gauge);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(probe);
    throw;
  }
  cairo_destroy(cr);
  cairo_surface_flush(probe);
  // The drawn pixels' bounds, widened by the gauge's own rectangle so that
  // moving parts have room (and checked again at every redraw).
  const Placement& p = *placed.placement;
  const Size own = renderer_.background_size(*placed.gauge);
  PixelBox box{p.x, p.y, p.width ? p.width : own.width, p.height ? p.height : own.height};
  const unsigned char* data = cairo_image_surface_get_data(probe);
  const int stride = cairo_image_surface_get_stride(probe);
  int x0 = panel.width, y0 = panel.height, x1 = -1, y1 = -1;
  for (int y = 0; y < panel.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < panel.width; ++x) {
      if (row[x] == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  cairo_surface_destroy(probe);
  if (x1 >= 0) box = join(box, {x0, y0, x1 - x0 + 1, y1 - y0 + 1});
  // Room for a needle turning or a picture moving past what this cycle
  // shows; a layer measured again keeps at least the room it had.
  box = meet(panel, {box.x - kMargin, box.y - kMargin, box.width + 2 * kMargin, box.height + 2 * kMargin});
  placed.box = join(box, placed.box);
  const PlacedScale scale = placed_scale(p, own);
  placed.layer = std::make_unique<GaugeLayer>(renderer_, *placed.gauge, placed.box.width, placed.box.height,
                                              p.x - placed.box.x, p.y - placed.box.y, scale.x, scale.y);
}

void PanelFrame::draw_layer(PlacedGauge& placed, bool everything, std::vector<PixelBox>* drawn) {
  const PixelBox panel{0, 0, cairo_image_surface_get_width(surface_),
                       cairo_image_surface_get_height(surface_)};
  if (placed.layer == nullptr) measure(placed);
  const std::vector<PixelBox>* boxes = &placed.layer->update(everything);
  if (!boxes->empty() && touches_edge(placed.layer->image(), placed.box, panel)) {
    // Something reached the layer's edge and may go on past it: measured anew.
    measure(placed);
    boxes = &placed.layer->update();
  }
  // A layer measured anew holds the box it had and draws all of it.
  for (const PixelBox& box : *boxes)
    drawn->push_back({box.x + placed.box.x, box.y + placed.box.y, box.width, box.height});
}

void PanelFrame::compose(const PixelBox& box) {
  cairo_t* cr = cairo_create(surface_);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, window_.background[0] / 255.0, window_.background[1] / 255.0,
                       window_.background[2] / 255.0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  for (const PlacedGauge& placed : gauges_) {
    if (placed.layer == nullptr || meet(placed.box, box).empty()) continue;
    cairo_set_source_surface(cr, placed.layer->image(), placed.box.x, placed.box.y);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
}

int PanelFrame::update(bool everything) {
  std::vector<PixelBox> drawn;
  int gauges = 0;
  for (PlacedGauge& placed : gauges_) {
    const size_t boxes = drawn.size();
    try {
      draw_layer(placed, everything || first_, &drawn);
    } catch (const RenderError&) {
      continue;  // reported when the gauge was prepared; the rest still draws
    }
    if (drawn.size() > boxes) ++gauges;
  }
  damage_.clear();
  if (everything || first_) {
    damage_ = {{0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)}};
  } else {
    disjoint(drawn, &damage_);  // no pixel composed twice, none outside them
  }
  for (const PixelBox& box : damage_) compose(box);
  cairo_surface_flush(surface_);
  first_ = false;
  return gauges;
}

}  // namespace host
