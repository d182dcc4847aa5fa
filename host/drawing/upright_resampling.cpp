// Upright pictures: how they are filtered, and their copies sampled once for
// a place on the pixel grid.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "host/drawing/render.h"
#include "host/drawing/renderer_internal.h"

namespace host {

// How bitmaps drawn upright are sampled: pixel for pixel where the drawing
// stands at a whole-number scale (1, 2, 3 ...), filtered at any other scale
// (a panel drawn at 0.5, a gauge placed at another size) so that thin lines
// and small legends do not drop out.
cairo_filter_t upright_filter(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  auto whole = [](double f) { return f > 0.5 && std::fabs(f - std::round(f)) < 1e-9; };
  return m.xy == 0 && m.yx == 0 && whole(m.xx) && whole(m.yy) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
}

// --- Upright pictures at a scale that is no whole number ------------------------
//
// A picture drawn upright at such a scale (a panel shown at the size of a
// screen) is filtered wherever it is drawn; a gauge drawn again where it
// changed would filter its background, its windows' glass and their
// markings again and again. Instead each one is sampled once for the place
// on the pixel grid it lands on (the scale and the fraction of a pixel its
// corner falls at), exactly as the filter samples it there, and copied from
// then on. A picture that moves (a slider) lands at a new fraction at each
// step: only a few places are kept for each picture, and no more past a
// bound on the pixels kept; the rest are filtered as they stand. A moving
// image's strip stands at whole pixels of the drawing, so that one copy of
// it serves wherever it moves.

// Drops the copies of pictures the renderer has let go (after a gauge is
// prepared, when the pictures of gone gauges and changed files go).
void Renderer::forget_orphaned_copies() {
  for (auto it = resampled_.begin(); it != resampled_.end();) {
    if (!it->second->orphaned()) {
      ++it;
      continue;
    }
    resampled_pixels_ -= it->second->pixels;
    if (--resampled_places_[std::get<0>(it->first)] == 0) resampled_places_.erase(std::get<0>(it->first));
    it = resampled_.erase(it);
  }
}

namespace {
constexpr int kResampledPlacesPerPicture = 8;
constexpr double kMaxResampledPixels = 32.0 * 1024 * 1024;
constexpr int kResampledMargin = 2;  // device pixels a filter reaches past the picture
}  // namespace

std::optional<Renderer::GridCopy> Renderer::resampled(cairo_t* cr, cairo_surface_t* image, double x,
                                                      double y) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (!fast_ || !upright(m) || upright_filter(cr) == CAIRO_FILTER_NEAREST) return std::nullopt;
  double dx = x, dy = y;
  cairo_user_to_device(cr, &dx, &dy);
  if (!(std::fabs(dx) < 1e6 && std::fabs(dy) < 1e6)) return std::nullopt;
  // A corner that lies on a pixel but for the rounding of the arithmetic lies on it.
  auto on_pixel = [](double v) { return std::fabs(v - std::round(v)) < 1e-9 ? std::round(v) : v; };
  dx = on_pixel(dx), dy = on_pixel(dy);
  const double left = std::floor(dx), top = std::floor(dy);
  const GridCopy at{nullptr, int(left) - kResampledMargin, int(top) - kResampledMargin};
  const auto key = std::make_tuple(image, m.xx, m.yy, dx - left, dy - top);
  if (auto found = resampled_.find(key); found != resampled_.end())
    return GridCopy{found->second->image, at.left, at.top};
  if (resampled_places_[image] >= kResampledPlacesPerPicture) return std::nullopt;
  const double width = cairo_image_surface_get_width(image) * m.xx + (dx - left) + 2 * kResampledMargin;
  const double height = cairo_image_surface_get_height(image) * m.yy + (dy - top) + 2 * kResampledMargin;
  if (width > 32767 || height > 32767 || resampled_pixels_ + width * height > kMaxResampledPixels)
    return std::nullopt;
  cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(image),
                                                     int(std::ceil(width)), int(std::ceil(height)));
  cairo_t* on = cairo_create(copy);
  cairo_translate(on, -at.left, -at.top);
  cairo_transform(on, &m);
  cairo_set_source_surface(on, image, x, y);
  cairo_pattern_set_filter(cairo_get_source(on), upright_filter(cr));
  cairo_paint(on);
  cairo_destroy(on);
  cairo_surface_flush(copy);
  resampled_.emplace(key, std::make_unique<Resampled>(copy, image, width * height));
  ++resampled_places_[image];
  resampled_pixels_ += width * height;
  return GridCopy{copy, at.left, at.top};
}

cairo_pattern_t* device_pattern(const Renderer::GridCopy& copy) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy.image);
  cairo_matrix_t at;
  cairo_matrix_init_translate(&at, -copy.left, -copy.top);
  cairo_pattern_set_matrix(pattern, &at);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

// Paints `image` upright with its top left corner at (x, y).
void Renderer::paint_upright(cairo_t* cr, cairo_surface_t* image, double x, double y) {
  if (const std::optional<GridCopy> copy = resampled(cr, image, x, y)) {
    cairo_pattern_t* pattern = device_pattern(*copy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    return;
  }
  cairo_set_source_surface(cr, image, x, y);
  cairo_pattern_set_filter(cairo_get_source(cr), upright_filter(cr));
  cairo_paint(cr);
}

}  // namespace host
