// The pixels of a drawing's target, for the renderer's own loops to write
// where Cairo's compositing would give the same bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/drawing/pixel_box.h"

namespace host {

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
