// Drawing per element kind: the table of kinds, where each places its
// picture for its values, how it is drawn there and what it can touch.
#include "host/drawing/element_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/element_kind.h"
#include "host/drawing/bitmap_cache.h"
#include "host/drawing/renderer_internal.h"
#include "host/drawing/turned_sampler.h"
#include "host/drawing/upright_resampling.h"
#include "support/bitmaps/geometry.h"

namespace host {

namespace {

art::NeedleScale needle_scale(const Element& e) {
  art::NeedleScale scale{static_cast<double>(e.position.x), static_cast<double>(e.position.y), {}};
  const uint32_t points = std::min<uint32_t>(e.needle.points, kMaxNeedlePoints);
  for (uint32_t i = 0; i < points; ++i) {
    const NeedlePoint& p = e.needle.table[i];
    scale.table.push_back({static_cast<double>(p.x), static_cast<double>(p.y), p.value});
  }
  return scale;
}

}  // namespace

// Where a needle's bitmap lies at `angle`: its pivot pixel on the gauge's
// pivot pixel, turned about it.
static cairo_matrix_t needle_place(const Element& e, double angle) {
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, e.position.x + 0.5, e.position.y + 0.5);
  cairo_matrix_rotate(&place, angle * std::numbers::pi / 180.0);
  cairo_matrix_translate(&place, -(e.offset.x + 0.5), -(e.offset.y + 0.5));
  return place;
}

// Where a sprite's texture lies. Its centre lies on the texture-centre point
// (position plus offset); the texture is shifted from there by the x and y
// values and the whole is turned about that fixed point, so the shift runs
// along the turned texture's own axes. Sprites live in one y-up frame: a
// positive y shift moves the picture up and a positive rotation turns it
// anticlockwise on the screen (the screen's y runs down, hence the sign of
// the y shift). Only this frame lays the HSI's bar along its course arrow
// on every course and moves it to the side the localizer pointer moves to.
static cairo_matrix_t sprite_place(const ElementState& state, const Bitmap& texture) {
  const Element& e = *state.element;
  const SpriteParams& s = e.sprite;
  const double shift_x = finite(finite(state.x) * s.scale_x);
  const double shift_y = finite(finite(state.y) * s.scale_y);
  const double turn = std::fmod(finite(state.rot, 1e12) * s.scale_rot, 360.0);
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, e.position.x + e.offset.x + 0.5, e.position.y + e.offset.y + 0.5);
  cairo_matrix_rotate(&place, -(std::isfinite(turn) ? turn : 0.0) * std::numbers::pi / 180.0);
  cairo_matrix_translate(&place, shift_x, -shift_y);
  // The texture scale (1 in every definition) stretches the texture about its centre.
  auto stretch = [](float f) { return std::isfinite(f) && f > 0.0F && f <= 64.0F ? double(f) : 1.0; };
  cairo_matrix_scale(&place, stretch(s.texture_scale_x), stretch(s.texture_scale_y));
  cairo_matrix_translate(&place, -texture.width / 2.0, -texture.height / 2.0);
  return place;
}

static void draw_through_window(const ElementDrawing& d, cairo_t* cr, const ElementState& state,
                                const cairo_matrix_t& place, bool smooth) {
  const Element& e = *state.element;
  const Bitmap& moving = d.prepared.bitmap(e.bitmap);
  const Bitmap& window = d.prepared.bitmap(e.bitmap + 1);
  const double wx = e.position.x, wy = e.position.y;
  // One pass: the moving picture, placed by its own pattern matrix, painted
  // through the window's glass mask, then the window's markings over it.
  // Only the window's area is touched.
  cairo_rectangle(cr, wx, wy, window.width, window.height);
  cairo_clip(cr);
  cairo_save(cr);
  cairo_transform(cr, &place);
  const cairo_filter_t filter = smooth ? CAIRO_FILTER_GOOD : upright_filter(cr);
  cairo_restore(cr);
  cairo_matrix_t to_picture = place;
  if (cairo_matrix_invert(&to_picture) != CAIRO_STATUS_SUCCESS) return;  // a texture squeezed to nothing
  // A moving image at a scale that is no whole number: its strip's copy at
  // the drawing's pixels through its glass's copy, where both are kept.
  if (!smooth && upright_filter(cr) != CAIRO_FILTER_NEAREST && place.xx == 1 && place.yy == 1 &&
      place.xy == 0 && place.yx == 0) {
    const std::optional<GridCopy> strip = d.grid.copy(cr, moving.image, place.x0, place.y0);
    const std::optional<GridCopy> glass = strip ? d.grid.copy(cr, window.glass, wx, wy) : std::nullopt;
    if (glass) {
      cairo_pattern_t* source = device_pattern(*strip);
      cairo_pattern_t* mask = device_pattern(*glass);
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source(cr, source);
      cairo_mask(cr, mask);
      cairo_restore(cr);
      cairo_pattern_destroy(mask);
      cairo_pattern_destroy(source);
      d.grid.paint(cr, window.marking, window.marking_runs, wx, wy);
      return;
    }
  }
  if (!(smooth && d.turned.through_window(cr, moving, window, wx, wy, place))) {
    cairo_pattern_t* picture_source = cairo_pattern_create_for_surface(moving.image);
    cairo_pattern_set_matrix(picture_source, &to_picture);
    cairo_pattern_set_filter(picture_source, filter);
    cairo_set_source(cr, picture_source);
    cairo_pattern_destroy(picture_source);
    if (const std::optional<GridCopy> glass_copy = d.grid.copy(cr, window.glass, wx, wy)) {
      cairo_pattern_t* glass = device_pattern(*glass_copy);
      cairo_save(cr);
      cairo_identity_matrix(cr);  // the source keeps the place it was set at
      cairo_mask(cr, glass);
      cairo_restore(cr);
      cairo_pattern_destroy(glass);
    } else {
      cairo_pattern_t* glass = cairo_pattern_create_for_surface(window.glass);
      cairo_matrix_t at_window;
      cairo_matrix_init_translate(&at_window, -wx, -wy);
      cairo_pattern_set_matrix(glass, &at_window);
      cairo_pattern_set_filter(glass, upright_filter(cr));
      cairo_mask(cr, glass);
      cairo_pattern_destroy(glass);
    }
  }
  d.grid.paint(cr, window.marking, window.marking_runs, wx, wy);
}

// --- Drawing per element kind ------------------------------------------------------
//
// Each kind places its picture for the values the last cycle left, once, and
// both drawing and the element's box read that placement.

namespace {

cairo_matrix_t upright_at(double x, double y) {
  cairo_matrix_t place;
  cairo_matrix_init_translate(&place, x, y);
  return place;
}

Extent upright_extent(const Bitmap& p, double x, double y) { return {x, y, x + p.width, y + p.height}; }

// Where a turned picture lands; empty when nowhere.
Extent turned_extent(const Bitmap& p, const cairo_matrix_t& place) {
  int x = 0, y = 0, width = 0, height = 0;
  if (!turned_bounds(p, place, &x, &y, &width, &height)) return {};
  return {double(x), double(y), double(x) + width, double(y) + height};
}

Extent picture_extent(const ElementState& /*state*/, const BitmapPlace& at, bool /*moving_part*/) {
  return at.bitmap != nullptr ? upright_extent(*at.bitmap, at.place.x0, at.place.y0) : Extent{};
}

Extent needle_extent(const ElementState& /*state*/, const BitmapPlace& at, bool /*moving_part*/) {
  if (!std::isfinite(at.angle)) return {.anywhere = true};
  return turned_extent(*at.bitmap, at.place);
}

Extent window_extent(const ElementState& state, const BitmapPlace& at, bool /*moving_part*/) {
  return upright_extent(*at.window, state.element->position.x, state.element->position.y);
}

Extent sprite_extent(const ElementState& state, const BitmapPlace& at, bool moving_part) {
  const Extent window = window_extent(state, at, moving_part);
  if (!moving_part) return window;
  // Only where the turned texture's content meets the window.
  const Extent texture = turned_extent(*at.bitmap, at.place);
  if (texture.right <= texture.left || texture.bottom <= texture.top) return {};
  return {std::max(texture.left, window.left), std::max(texture.top, window.top),
          std::min(texture.right, window.right), std::min(texture.bottom, window.bottom)};
}

Extent string_extent(const ElementState& state, const BitmapPlace& /*at*/, bool /*moving_part*/) {
  const Element& e = *state.element;
  const double x = e.position.x, y = e.position.y;
  return {x, y, x + std::max(0, e.string.box.width), y + std::max(0, e.string.box.height)};
}

void image_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, i == 1 ? "background" : "image"});
}
void needle_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "needle"});
}
void slider_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "image"});
}
void icon_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  for (uint32_t f = 0; f < std::max<uint32_t>(1, e.icon.frames); ++f)
    uses->push_back({e.bitmap + f, i, "frame", f > 0});
}
void moving_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "strip"});
  uses->push_back({e.bitmap + 1, i, "window"});
}
void sprite_bitmaps(const Element& e, int i, std::vector<BitmapUse>* uses) {
  uses->push_back({e.bitmap, i, "texture"});
  uses->push_back({e.bitmap + 1, i, "window"});
}
void no_bitmaps(const Element& /*e*/, int /*i*/, std::vector<BitmapUse>* /*uses*/) {}

BitmapPlace place_image(const PreparedGauge& g, const ElementState& state) {
  const Element& e = *state.element;
  return {.bitmap = &g.bitmap(e.bitmap), .place = upright_at(e.position.x, e.position.y)};
}

BitmapPlace place_slider(const PreparedGauge& g, const ElementState& state) {
  const Element& e = *state.element;
  const int dx = art::whole_pixels(finite(state.x) * e.slider.scale_x);
  const int dy = art::whole_pixels(finite(state.y) * e.slider.scale_y);
  return {.bitmap = &g.bitmap(e.bitmap),
          .place = upright_at(double(e.position.x) + dx, double(e.position.y) + dy)};
}

BitmapPlace place_icon(const PreparedGauge& g, const ElementState& state) {
  const Element& e = *state.element;
  const uint32_t frame = art::icon_frame(state.value, std::max<uint32_t>(1, e.icon.frames));
  // A frame left out shows nothing.
  return {.bitmap = frame == 0 ? &g.bitmap(e.bitmap) : g.optional_frame(e.bitmap + frame),
          .place = upright_at(e.position.x, e.position.y)};
}

BitmapPlace place_needle(const PreparedGauge& g, const ElementState& state) {
  const Element& e = *state.element;
  BitmapPlace at{.bitmap = &g.bitmap(e.bitmap), .angle = needle_scale(e).angle(state.value)};
  if (std::isfinite(at.angle)) at.place = needle_place(e, at.angle);
  return at;
}

BitmapPlace place_moving(const PreparedGauge& g, const ElementState& state) {
  const Element& e = *state.element;
  const Bitmap& strip = g.bitmap(e.bitmap);
  const Bitmap& window = g.bitmap(e.bitmap + 1);
  const MovingParams& m = e.moving;
  const int dx =
      art::whole_pixels(art::strip_offset(state.x, m.range_x[0], m.range_x[1], strip.width, window.width));
  const int dy =
      art::whole_pixels(art::strip_offset(state.y, m.range_y[0], m.range_y[1], strip.height, window.height));
  return {.bitmap = &strip,
          .place = upright_at(double(e.position.x) + dx, double(e.position.y) + dy),
          .window = &window};
}

BitmapPlace place_sprite(const PreparedGauge& g, const ElementState& state) {
  const Element& e = *state.element;
  const Bitmap& texture = g.bitmap(e.bitmap);
  return {.bitmap = &texture, .place = sprite_place(state, texture), .window = &g.bitmap(e.bitmap + 1)};
}

BitmapPlace place_nothing(const PreparedGauge& /*g*/, const ElementState& /*state*/) { return {}; }

void draw_upright(const ElementDrawing& d, cairo_t* cr, const ElementState& /*state*/,
                  const BitmapPlace& at) {
  if (at.bitmap != nullptr)
    d.grid.paint(cr, at.bitmap->image, at.bitmap->image_runs, at.place.x0, at.place.y0);
}

void draw_needle(const ElementDrawing& d, cairo_t* cr, const ElementState& state, const BitmapPlace& at) {
  const Element& e = *state.element;
  if (std::isfinite(at.angle) && d.turned.needle(cr, *at.bitmap, at.place)) return;
  cairo_translate(cr, e.position.x + 0.5, e.position.y + 0.5);
  cairo_rotate(cr, at.angle * std::numbers::pi / 180.0);
  cairo_set_source_surface(cr, at.bitmap->image, -(e.offset.x + 0.5), -(e.offset.y + 0.5));
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);  // bilinear; box-filtered when small
  cairo_paint(cr);
}

void draw_moving(const ElementDrawing& d, cairo_t* cr, const ElementState& state, const BitmapPlace& at) {
  // At a scale that is no whole number the strip stands at whole pixels
  // of the drawing, as it does at whole-number scales.
  cairo_matrix_t place = at.place;
  if (upright_filter(cr) != CAIRO_FILTER_NEAREST) {
    double left = place.x0, top = place.y0;
    cairo_user_to_device(cr, &left, &top);
    left = std::round(finite(left)), top = std::round(finite(top));
    cairo_device_to_user(cr, &left, &top);
    cairo_matrix_init_translate(&place, left, top);
  }
  draw_through_window(d, cr, state, place, false);
}

void draw_sprite(const ElementDrawing& d, cairo_t* cr, const ElementState& state, const BitmapPlace& at) {
  draw_through_window(d, cr, state, at.place, true);
}

void draw_text(const ElementDrawing& d, cairo_t* cr, const ElementState& state, const BitmapPlace& /*at*/) {
  const auto at = static_cast<size_t>(state.index - 1);
  TextBox* box = d.fast && at < d.prepared.texts.size() ? d.prepared.texts[at].get() : nullptr;
  if (box != nullptr)
    box->draw(cr, d.gauge, state);
  else
    draw_string(cr, d.gauge, state);
}

}  // namespace

const KindDrawing& KindDrawing::of(const Element& e) {
  // In the order of the kinds' numbers: bitmaps, placement, drawing, box,
  // upright bitmap, moving part less than the whole.
  static constexpr KindDrawing kKinds[] = {
      {image_bitmaps, place_image, draw_upright, picture_extent, 0, false},      // static
      {needle_bitmaps, place_needle, draw_needle, needle_extent, kNone, false},  // needle
      {no_bitmaps, place_nothing, draw_text, string_extent, kNone, false},       // string
      {slider_bitmaps, place_slider, draw_upright, picture_extent, 0, false},    // slider
      {icon_bitmaps, place_icon, draw_upright, picture_extent, 0, false},        // icon
      {moving_bitmaps, place_moving, draw_moving, window_extent, 1, false},      // moving
      {sprite_bitmaps, place_sprite, draw_sprite, sprite_extent, 1, true},       // sprite
  };
  static_assert(std::size(kKinds) == kSprite + 1);
  return kKinds[e.kind];  // the loader admits no other kind
}

std::vector<BitmapUse> bitmaps_needed(const Gauge& gauge) {
  std::vector<BitmapUse> uses;
  for (const ElementState& state : gauge.elements)
    KindDrawing::of(*state.element).bitmaps(*state.element, state.index, &uses);
  return uses;
}

}  // namespace host
