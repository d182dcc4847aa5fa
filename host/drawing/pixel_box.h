// Boxes of whole pixels, and the algebra the partial redraws are made of.
#pragma once

#include <vector>

namespace host {

// A box of whole pixels of an image.
struct PixelBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The pixels both boxes hold (empty when none), and the smallest box holding
// both (an empty box adds nothing).
PixelBox meet(const PixelBox& a, const PixelBox& b);
PixelBox join(const PixelBox& a, const PixelBox& b);
// The pixels the boxes hold, as boxes that do not overlap (so that none is
// drawn twice), appended to `out`.
void disjoint(const std::vector<PixelBox>& boxes, std::vector<PixelBox>* out);

}  // namespace host
