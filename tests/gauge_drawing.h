// A gauge as the renderer draws it, for the module tests that look at the
// picture.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/render.h"
#include "support/bitmaps/bmp.h"

namespace gauge_test {

// A gauge as drawn: its pixels, premultiplied ARGB, black where nothing is drawn.
struct Drawn {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  art::Rgb at(int x, int y) const {
    const uint32_t p = argb.at(static_cast<size_t>(y) * width + x);
    return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
  }
};

// The gauge as `renderer` draws it after the last cycle, at `scale`.
inline Drawn draw(host::Renderer& renderer, host::Gauge& gauge, double scale = 1.0) {
  cairo_surface_t* s = renderer.draw_gauge(gauge, scale);
  cairo_surface_flush(s);
  Drawn d{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), {}};
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < d.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    d.argb.insert(d.argb.end(), row, row + d.width);
  }
  cairo_surface_destroy(s);
  return d;
}

}  // namespace gauge_test
