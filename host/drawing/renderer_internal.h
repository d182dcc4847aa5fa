// What the renderer's own files share: the record of a prepared gauge and
// the few helpers of placement that more than one of them uses. Nothing
// outside the renderer includes it.
#pragma once

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/drawing/bitmap_cache.h"
#include "host/drawing/render.h"
#include "host/drawing/text_drawing.h"
#include "support/bitmaps/bmp.h"

namespace host {

inline std::string gauge_label(const Gauge& gauge) {
  return gauge.name.empty() ? std::string("gauge") : gauge.name;
}

// A prepared gauge: the definition it was prepared for, its bitmap list and
// bitmaps by id (null: an optional frame the module left out), and one text
// box per string element.
struct PreparedGauge {
  const GaugeHeader* header = nullptr;
  std::string path;
  std::string label;
  size_t element_count = 0;
  std::shared_ptr<const BitmapListFile> list;
  std::map<uint32_t, std::shared_ptr<const Bitmap>> bitmaps;
  std::vector<std::unique_ptr<TextBox>> texts;  // by chain position - 1; null for other kinds
  Size background{0, 0};

  // A bitmap of the gauge; throws RenderError when it was not prepared.
  const Bitmap& bitmap(uint32_t id) const {
    auto found = bitmaps.find(id);
    if (found == bitmaps.end() || found->second == nullptr)
      throw RenderError(label + ": " + art::bitmap_file_name(id) + " was not prepared");
    return *found->second;
  }
  // An icon frame past the first, or null when the module left it out.
  const Bitmap* optional_frame(uint32_t id) const {
    auto found = bitmaps.find(id);
    return found != bitmaps.end() ? found->second.get() : &bitmap(id);
  }
};

// Finite and bounded, so that no transformation goes wild.
inline double finite(double value, double limit = 1e6) {
  if (std::isnan(value)) return 0.0;
  return std::fmax(-limit, std::fmin(limit, value));
}

// A new picture of `width` x `height` units at `scale`; throws RenderError
// unless it fits (check_picture).
cairo_surface_t* new_picture(double width, double height, double scale);

// Whether the drawing stands upright: shifted and scaled, neither turned nor sheared.
inline bool upright(const cairo_matrix_t& m) { return m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0; }

}  // namespace host
