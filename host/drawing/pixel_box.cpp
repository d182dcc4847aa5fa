// The pixel-box algebra the drawing's partial redraws are made of.
#include "host/drawing/pixel_box.h"

#include <cairo.h>

#include <algorithm>

namespace host {

// Boxes that lie apart would give a negative side, which is raised to 0: x from 0 to 4 and from 6
// to 10 give x 6, width 0.
PixelBox meet(const PixelBox& a, const PixelBox& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelBox join(const PixelBox& a, const PixelBox& b) {
  // Without these two returns, an empty box at (0, 0) would stretch the result to the origin.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

void disjoint(const std::vector<PixelBox>& boxes, std::vector<PixelBox>* out) {
  // A Cairo region counts a pixel once however many boxes hold it: boxes over columns 0 to 4 and 2
  // to 6 of the same rows come back as one box, 0 to 6.
  cairo_region_t* region = cairo_region_create();
  for (const PixelBox& box : boxes) {
    if (box.empty()) continue;
    const cairo_rectangle_int_t r{box.x, box.y, box.width, box.height};
    cairo_region_union_rectangle(region, &r);
  }
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    out->push_back({r.x, r.y, r.width, r.height});
  }
  cairo_region_destroy(region);
}

}  // namespace host
