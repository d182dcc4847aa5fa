// How large a picture may be: each one drawn, and a panel's placed gauges
// together.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/drawing/renderer_internal.h"
#include "support/text/excerpt.h"

namespace host {

// A new picture of `width` x `height` units at `scale`.
cairo_surface_t* new_picture(double width, double height, double scale) {
  // The check rounds each side and raises it to one pixel just as the next lines do, so the
  // picture made has the size that was checked, and sides of at most 32767 fit the casts to int.
  check_picture(width, height, scale);
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::max(1.0, std::round(width * scale))),
                                    int(std::max(1.0, std::round(height * scale))));
}

bool picture_fits(double width, double height, double scale, double most_pixels) {
  // Sides are rounded before they are compared: 5 units at scale 1/16 are 0.3125, which rounds to
  // 0 and is raised to 1 pixel.
  const double w = std::max(1.0, std::round(width * scale)), h = std::max(1.0, std::round(height * scale));
  return w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= most_pixels;  // false for NaN
}

void check_picture(double width, double height, double scale, double most_pixels) {
  if (picture_fits(width, height, scale, most_pixels)) return;
  // A side far out of range can print to more digits than fit here; snprintf then cuts the text at
  // 63 characters.
  char size[64];
  std::snprintf(size, sizeof size, "%.0fx%.0f", std::max(1.0, std::round(width * scale)),
                std::max(1.0, std::round(height * scale)));
  throw RenderError(std::string("the picture would be ") + size + " pixels; at most " +
                    std::to_string(kMaxPictureSide) + " a side and " +
                    std::to_string(static_cast<int64_t>(most_pixels)) +
                    " pixels in all (choose a smaller size or scale)");
}

void check_scale(double scale) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(scale >= kMinScale && scale <= kMaxScale))
    throw RenderError("the scale must be from 1/16 (0.0625) to 16");
}

void PictureBudget::take(double width, double height) {
  const double pixels = width * height;
  // The sum is tested before it is stored, so a refused picture leaves taken_ as it was and a
  // smaller one can still be taken. Reaching the limit exactly is allowed.
  if (taken_ + pixels > kMaxPanelPixels)
    throw RenderError("the panel's gauges would be " + std::to_string(static_cast<int64_t>(taken_ + pixels)) +
                      " pixels in all with this one; at most " +
                      std::to_string(static_cast<int64_t>(kMaxPanelPixels)) + " (place them smaller)");
  taken_ += pixels;
}

Size placed_size(Renderer& renderer, const Placement& p, Gauge& gauge, PictureBudget& budget) {
  // drawn_size prepares the gauge, and must come first: background_size gives 0 x 0 for a gauge
  // not yet prepared.
  const Size size = renderer.drawn_size(gauge);
  const PlacedScale scale = placed_scale(p, renderer.background_size(gauge));
  // Up to whole pixels, past the rounding of the scale (91 * (100 / 91) is a little over 100).
  auto whole = [](double v) { return std::ceil(v - 1e-9); };
  const double width = whole(size.width * scale.x), height = whole(size.height * scale.y);
  // The size is already scaled, hence scale 1. Checking before the budget means an oversized
  // picture takes nothing from it, and that both sides fit an int below.
  check_picture(width, height, 1, kMaxPanelPixels);
  budget.take(width, height);
  return {static_cast<int>(width), static_cast<int>(height)};
}

void check_window(const std::string& file, const PanelWindow& window, double width, double height,
                  double scale) {
  try {
    check_picture(width, height, scale);
    // The limit at scale 1 holds whatever the scale: a 5000x4000 window at 0.5 is only 5 million
    // pixels and passes the first check, but its 20 million at scale 1 are refused here.
    check_picture(width, height, 1, kMaxPanelPixels);
  } catch (const RenderError& e) {
    const std::string title = window.title == window.section ? "" : " \"" + excerpt(window.title, 40) + "\"";
    throw RenderError(file + ": [" + window.section + "]" + title + ": " + e.what());
  }
}

}  // namespace host
