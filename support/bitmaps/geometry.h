// How the host reads an element's parameters, shared by the renderer and by
// the art programs that draw the bitmaps, so that a mark drawn for a value
// sits exactly where the host puts the needle, tape or icon for that value.
#pragma once

#include <cstdint>
#include <vector>

namespace art {

// Angles are degrees on the screen, measured from the +x axis and growing
// clockwise (y points down).

// One needle table entry: the gauge pixel (x, y) the needle points at for
// `value`.
struct NeedleMark {
  double x;
  double y;
  double value;
};

// A needle's reading: the pivot on the gauge and its table in ascending
// value. Between two successive entries the direction turns clockwise from
// the first point's direction to the next one's, linear in the value; two
// entries in the same direction make one full turn. Beyond the table ends the
// angle continues along the nearest segment, so full-turn tables wrap
// (360 reads as 0, -340 as 20).
struct NeedleScale {
  double pivot_x;
  double pivot_y;
  std::vector<NeedleMark> table;  // 2 or 3 entries

  // The needle's direction for `value`, in [0, 360). A NaN points at the
  // first entry; an infinity at the table end on its side.
  double angle(double value) const;
  // The point `radius` pixels from the pivot in the direction of `value`.
  void point(double value, double radius, double* x, double* y) const;
};

// Where a moving image's strip stands in its window along one axis: the
// strip's near edge (top or left) relative to the window's, in pixels. At the
// first bound the edges meet, at the second bound the far edges meet, linear
// in between; beyond the range the strip stays at the nearer bound. A range
// with equal bounds or a NaN value keeps the strip at the first bound.
double strip_offset(double value, double first, double second, int strip_size, int window_size);

// The strip row (or column) that lies on window row `window_row` when the
// callback returns `value`: what an art program uses to place the mark of a
// value under the window's pointer.
double strip_row_under(double value, double window_row, double first, double second, int strip_size,
                       int window_size);

// The frame an icon shows for a callback value: truncated toward zero and
// limited to [0, frames - 1]; NaN gives frame 0.
uint32_t icon_frame(double value, uint32_t frames);

// A translation in whole gauge pixels: the value rounded to the nearest
// pixel, 0 for NaN, and limited to +-1e6 pixels.
int whole_pixels(double value);

}  // namespace art
