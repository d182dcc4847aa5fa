// The pixels of a drawing's target, for the renderer's own loops to write
// where Cairo's compositing would give the same bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/drawing/pixel_box.h"

namespace host {

// A premultiplied pixel `s` over `d` as the image library's OVER operator
// gives it: each channel of `d` times 255 less the alpha of `s`, over 255
// rounded to nearest, plus that channel of `s`, saturated.
inline uint32_t over_pixel(uint32_t s, uint32_t d) {
  constexpr uint32_t kMask = 0x00FF00FFU;
  const uint32_t ia = 255U - (s >> 24);
  auto scaled = [&](uint32_t lanes) {
    const uint32_t t = lanes * ia + 0x00800080U;
    return ((t + ((t >> 8) & kMask)) >> 8) & kMask;
  };
  auto add = [](uint32_t x, uint32_t y) {
    uint32_t t = x + y;
    t |= 0x01000100U - ((t >> 8) & kMask);
    return t & kMask;
  };
  return add(scaled(d & kMask), s & kMask) | (add(scaled((d >> 8) & kMask), (s >> 8) & kMask) << 8);
}

// `s` blended over the pixel at `d`: taken as it is where opaque, leaving
// `d` where clear.
inline void put_over(uint32_t* d, uint32_t s) {
  if (s >= 0xFF000000U) {
    *d = s;
  } else if (s != 0) {
    *d = over_pixel(s, *d);
  }
}

// For each row of an ARGB32 image, the runs of pixels it shows (not
// transparent), as [begin, end) pairs.
using ShownRuns = std::vector<std::vector<int>>;
ShownRuns shown_runs(cairo_surface_t* image);

struct PixelTarget {
  cairo_surface_t* surface = nullptr;
  unsigned char* data = nullptr;
  int stride = 0;
  std::vector<PixelBox> open;  // what the clip leaves open, in device pixels, within the target
  int x = 0, y = 0;            // the device pixel of the point asked for (at_whole_pixels)

  uint32_t* row(int device_y) const {
    return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(device_y) * static_cast<size_t>(stride));
  }
  // Tells Cairo the open pixels were written.
  void done() const;
  // Blends the ARGB32 image over the target with its top left at device
  // pixel (x, y), where the clip leaves open; only its shown pixels (`runs`)
  // are visited, those that are opaque copied. Then done().
  void blend(cairo_surface_t* image, const ShownRuns& runs, int x, int y) const;

  // What the clip leaves open under an upright drawing, as boxes of device
  // pixels; false when the clip is no set of whole device pixels.
  static bool clip_boxes(cairo_t* cr, std::vector<PixelBox>* boxes);
  // The target of an upright drawing (shifted and scaled, not turned) that
  // composes over: an ARGB32 image at no device offset, its clip whole
  // device pixels. None otherwise.
  static std::optional<PixelTarget> upright(cairo_t* cr);
  // The same for a drawing at whole pixels (no scale, no turn) where user
  // point (ux, uy) lands on a pixel's corner, which x and y give.
  static std::optional<PixelTarget> at_whole_pixels(cairo_t* cr, double ux, double uy);
};

}  // namespace host
