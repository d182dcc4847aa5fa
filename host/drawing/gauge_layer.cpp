/*
 * Compares each element's state with what drawn_ recorded when it was last drawn, and repaints
 * only the boxes that differ. update gathers old and new boxes in changed_, splits them into
 * damage_ without overlaps and hands over to redraw; draw_all does the whole image instead while
 * first_ is set or on request. keep has to run for every changed element before redraw, which
 * picks elements by the boxes in drawn_.
 */
#include "host/drawing/gauge_layer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

namespace host {

namespace {

// Exact comparison: a NaN that stays a NaN is no change, -0 after 0 is one.
bool same_number(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

}  // namespace

// drawn_ gets its length here and is later indexed by chain position, so the gauge must not gain
// elements while the layer lives. A width or height below 1 becomes 1.
GaugeLayer::GaugeLayer(Renderer& renderer, Gauge& gauge, int width, int height, double x, double y,
                       double scale_x, double scale_y)
    : renderer_(renderer),
      gauge_(gauge),
      x_(x),
      y_(y),
      scale_x_(scale_x),
      scale_y_(scale_y),
      image_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height))),
      drawn_(gauge.elements.size()) {}

// This drops the layer's own reference, so a caller that uses image() for longer needs one of its
// own.
GaugeLayer::~GaugeLayer() { cairo_surface_destroy(image_); }

cairo_t* GaugeLayer::begin() {
  cairo_t* cr = cairo_create(image_);
  cairo_translate(cr, x_, y_);
  // Scaling after the translation leaves x_ and y_ in image pixels: with x_ 10 and scale_x_ 2,
  // gauge x 3 lands at 16.
  if (scale_x_ != 1 || scale_y_ != 1) cairo_scale(cr, scale_x_, scale_y_);
  return cr;
}

void GaugeLayer::keep(cairo_t* cr, const ElementState& state, Drawn& drawn) {
  drawn.value = state.value;
  drawn.x = state.x;
  drawn.y = state.y;
  drawn.rot = state.rot;
  drawn.flags = state.element->image_flags;
  drawn.text = state.text;
  drawn.shown = !state.hidden();
  drawn.whole = renderer_.element_box(cr, gauge_, state);
  drawn.moving =
      Renderer::moves_within(*state.element) ? renderer_.element_box(cr, gauge_, state, true) : drawn.whole;
}

void GaugeLayer::draw_all() {
  const Context cr(begin());
  cairo_save(cr.get());
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr.get());
  cairo_restore(cr.get());
  for (size_t i = 0; i < gauge_.elements.size(); ++i) {
    const ElementState& state = gauge_.elements[i];
    if (!state.hidden()) renderer_.draw_element(cr.get(), gauge_, state);
    // Hidden elements are recorded too, so that a later update can tell when one appears.
    keep(cr.get(), state, drawn_[i]);
  }
  cairo_surface_flush(image_);
  damage_ = {{0, 0, cairo_image_surface_get_width(image_), cairo_image_surface_get_height(image_)}};
}

const std::vector<PixelBox>& GaugeLayer::update(bool everything) {
  damage_.clear();
  // Until this update is through, a failure leaves the next to draw it all.
  const bool whole = first_ || everything;
  first_ = true;
  if (whole) {
    draw_all();
    first_ = false;
    return damage_;
  }
  const Context cr(begin());
  changed_.clear();
  for (size_t i = 0; i < gauge_.elements.size(); ++i) {
    const ElementState& state = gauge_.elements[i];
    Drawn& drawn = drawn_[i];
    if (same_number(state.value, drawn.value) && same_number(state.x, drawn.x) &&
        same_number(state.y, drawn.y) && same_number(state.rot, drawn.rot) &&
        state.element->image_flags == drawn.flags && state.text == drawn.text)
      continue;
    // Shown or hidden: all it drew and draws; moved: where it was and is.
    const bool shown = !state.hidden(), appears = shown != drawn.shown;
    // The old box has to be taken before keep overwrites it. A needle that moves adds two boxes,
    // the one to clear and the one to fill.
    if (drawn.shown) changed_.push_back(appears ? drawn.whole : drawn.moving);
    keep(cr.get(), state, drawn);
    if (shown) changed_.push_back(appears ? drawn.whole : drawn.moving);
  }
  disjoint(changed_, &damage_);
  if (!damage_.empty()) redraw(cr.get());
  first_ = false;
  return damage_;
}

// Clears the damaged boxes and draws every shown element that reaches them,
// clipped to them, in chain order.
void GaugeLayer::redraw(cairo_t* cr) {
  cairo_matrix_t placement;
  cairo_get_matrix(cr, &placement);
  cairo_identity_matrix(cr);  // the boxes are image pixels
  for (const PixelBox& box : damage_) cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The clip stays where it was laid in image pixels when the gauge's matrix comes back.
  cairo_set_matrix(cr, &placement);
  for (size_t i = 0; i < gauge_.elements.size(); ++i) {
    const ElementState& state = gauge_.elements[i];
    if (state.hidden()) continue;
    // The test uses the whole box, not the moving one, because clearing also wipes the still parts
    // of elements and those that did not change.
    const bool reaches = std::any_of(damage_.begin(), damage_.end(), [&](const PixelBox& box) {
      return !meet(box, drawn_[i].whole).empty();
    });
    if (reaches) renderer_.draw_element(cr, gauge_, state);
  }
  cairo_surface_flush(image_);
}

}  // namespace host
