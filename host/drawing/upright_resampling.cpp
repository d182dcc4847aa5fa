// Upright pictures: how they are filtered, their copies sampled once for a
// place on the pixel grid, and their shown pixels copied at whole pixels.
#include "host/drawing/upright_resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "host/drawing/pixel_target.h"
#include "host/drawing/renderer_internal.h"

namespace host {

cairo_filter_t upright_filter(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  auto whole = [](double f) { return f > 0.5 && std::fabs(f - std::round(f)) < 1e-9; };
  return m.xy == 0 && m.yx == 0 && whole(m.xx) && whole(m.yy) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
}

cairo_pattern_t* device_pattern(const GridCopy& copy) {
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy.image);
  cairo_matrix_t at;
  cairo_matrix_init_translate(&at, -copy.left, -copy.top);
  cairo_pattern_set_matrix(pattern, &at);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  return pattern;
}

// --- Copies for a place on the pixel grid ------------------------------------------
//
// A picture drawn upright at a scale that is no whole number is filtered
// wherever it is drawn; a gauge drawn again where it changed would filter
// its background, its windows' glass and their markings again and again.
// Instead each one is sampled once for the place on the pixel grid it lands
// on (the scale and the fraction of a pixel its corner falls at), exactly as
// the filter samples it there, and copied from then on. A picture that moves
// (a slider) lands at a new fraction at each step: only a few places are
// kept for each picture, and no more past a bound on the pixels kept; the
// rest are filtered as they stand. A moving image's strip stands at whole
// pixels of the drawing, so that one copy of it serves wherever it moves.

namespace {
constexpr int kPlacesPerPicture = 8;
constexpr double kMaxCopiedPixels = 32.0 * 1024 * 1024;
constexpr int kCopyMargin = 2;  // device pixels a filter reaches past the picture
}  // namespace

void GridResampler::forget_orphaned() {
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (!it->second->orphaned()) {
      ++it;
      continue;
    }
    pixels_ -= it->second->pixels;
    if (--places_[std::get<0>(it->first)] == 0) places_.erase(std::get<0>(it->first));
    it = copies_.erase(it);
  }
}

std::optional<GridCopy> GridResampler::copy(cairo_t* cr, cairo_surface_t* image, double x, double y) {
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
  const GridCopy at{nullptr, int(left) - kCopyMargin, int(top) - kCopyMargin};
  const auto key = std::make_tuple(image, m.xx, m.yy, dx - left, dy - top);
  if (auto found = copies_.find(key); found != copies_.end())
    return GridCopy{found->second->image, at.left, at.top};
  if (places_[image] >= kPlacesPerPicture) return std::nullopt;
  const double width = cairo_image_surface_get_width(image) * m.xx + (dx - left) + 2 * kCopyMargin;
  const double height = cairo_image_surface_get_height(image) * m.yy + (dy - top) + 2 * kCopyMargin;
  if (width > 32767 || height > 32767 || pixels_ + width * height > kMaxCopiedPixels) return std::nullopt;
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
  copies_.emplace(key, std::make_unique<Copy>(copy, image, width * height));
  ++places_[image];
  pixels_ += width * height;
  return GridCopy{copy, at.left, at.top};
}

void GridResampler::paint(cairo_t* cr, cairo_surface_t* image, double x, double y) {
  if (const std::optional<GridCopy> kept = copy(cr, image, x, y)) {
    cairo_pattern_t* pattern = device_pattern(*kept);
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

// Over any picture, at whole pixels, opaque pixels replace what lies below
// and transparent ones leave it, so copying the runs of shown pixels is the
// whole blend.
void GridResampler::paint(cairo_t* cr, cairo_surface_t* image, const ShownRuns& runs, double x, double y) {
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  std::optional<PixelTarget> target = fast_ ? PixelTarget::at_whole_pixels(cr, x, y) : std::nullopt;
  if (!target || runs.size() != size_t(height)) {
    paint(cr, image, x, y);
    return;
  }
  cairo_surface_flush(image);
  const unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const PixelBox placed{target->x, target->y, width, height};
  for (const PixelBox& open : target->open) {
    const PixelBox part = meet(open, placed);
    for (int row = part.y; row < part.y + part.height; ++row) {
      const int y_in = row - placed.y;
      const auto* from = reinterpret_cast<const uint32_t*>(pixels + size_t(y_in) * size_t(stride));
      uint32_t* to = target->row(row);
      const std::vector<int>& row_runs = runs[size_t(y_in)];
      for (size_t r = 0; r + 1 < row_runs.size(); r += 2) {
        const int begin = std::max(row_runs[r] + placed.x, part.x);
        const int end = std::min(row_runs[r + 1] + placed.x, part.x + part.width);
        if (begin < end)
          std::memcpy(to + begin, from + (begin - placed.x), size_t(end - begin) * sizeof(uint32_t));
      }
    }
  }
  target->done();
}

}  // namespace host
