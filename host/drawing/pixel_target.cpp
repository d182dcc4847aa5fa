/*
 * Gives drawing loops direct access to the memory of a Cairo image, and blends prepared images
 * into it. A target comes from upright or at_whole_pixels, which return none unless the context's
 * operator, surface, matrix and clip allow plain pixel writes. It carries the clip as boxes cut to
 * the surface, and writers must stay inside them. shown_runs lists once where an image has
 * anything to show, so that blend can skip its clear pixels. Cairo is flushed before memory is
 * touched and told of the written boxes afterwards through done.
 */
#include "host/drawing/pixel_target.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// A device coordinate that is a whole number but for the rounding of the arithmetic.
bool whole(double v, int* out) {
  // The negated test also refuses NaN and infinities, and keeps the value small enough for the
  // cast to int.
  if (!(std::fabs(v) < 1e6)) return false;
  const double r = std::round(v);
  // 99.9999999 counts as 100 while 99.5 is refused, leaving `out` untouched.
  if (std::fabs(v - r) > 1e-6) return false;
  *out = static_cast<int>(r);
  return true;
}

}  // namespace

ShownRuns shown_runs(cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  ShownRuns rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    std::vector<int>& runs = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width;) {
      // A premultiplied pixel with no alpha has no colour either, so the whole word is 0. A row of
      // two clear pixels, two shown, one clear and one shown gives 2, 4, 5, 6.
      if (row[x] == 0) {
        ++x;
        continue;
      }
      const int begin = x;
      while (x < width && row[x] != 0) ++x;
      runs.push_back(begin), runs.push_back(x);
    }
  }
  return rows;
}

// `runs` must come from this same image, as its rows are indexed alike. The open boxes must not
// overlap, or a translucent pixel in two of them would be blended twice.
void PixelTarget::blend(cairo_surface_t* image, const ShownRuns& runs, int x, int y) const {
  cairo_surface_flush(image);
  const unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const PixelBox placed{x, y, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
  for (const PixelBox& box : open) {
    const PixelBox part = meet(box, placed);
    for (int row_y = part.y; row_y < part.y + part.height; ++row_y) {
      const auto* from = reinterpret_cast<const uint32_t*>(pixels + size_t(row_y - y) * size_t(stride));
      uint32_t* to = row(row_y);
      const std::vector<int>& row_runs = runs[size_t(row_y - y)];
      for (size_t r = 0; r + 1 < row_runs.size(); r += 2) {
        // Runs count from the image's left edge, so x moves them to device pixels before they are
        // cut to the part. With the image at x 10 and a part starting at 13, the run from 2 to 6
        // starts at 13 and reads from[3].
        const int begin = std::max(row_runs[r] + x, part.x);
        const int end = std::min(row_runs[r + 1] + x, part.x + part.width);
        for (int i = begin; i < end; ++i) put_over(to + i, from[i - x]);
      }
    }
  }
  done();
}

// Cairo asks for this after its image memory is written directly; otherwise it may go on using
// what it knew of the old pixels.
void PixelTarget::done() const {
  for (const PixelBox& box : open)
    cairo_surface_mark_dirty_rectangle(surface, box.x, box.y, box.width, box.height);
}

bool PixelTarget::clip_boxes(cairo_t* cr, std::vector<PixelBox>* boxes) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // A turned or skewed matrix would make clip rectangles into slanted shapes. The negated
  // comparisons refuse mirrored, zero and NaN scales too.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
    return false;
  // Cut to the target's extents: no clip at all is the whole target.
  cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(cr);
  // Cairo reports a failure status when the clip cannot be given as rectangles. The loop is then
  // skipped, but the list must still be destroyed.
  bool representable = rectangles->status == CAIRO_STATUS_SUCCESS;
  boxes->clear();
  for (int i = 0; representable && i < rectangles->num_rectangles; ++i) {
    const cairo_rectangle_t& r = rectangles->rectangles[i];
    // The list is in user units, so opposite corners are taken to device pixels; under an upright
    // matrix these two fix the box.
    double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    PixelBox box;
    int right = 0, bottom = 0;
    representable = whole(x0, &box.x) && whole(y0, &box.y) && whole(x1, &right) && whole(y1, &bottom);
    box.width = right - box.x, box.height = bottom - box.y;
    if (representable && !box.empty()) boxes->push_back(box);
  }
  cairo_rectangle_list_destroy(rectangles);
  return representable;
}

std::optional<PixelTarget> PixelTarget::upright(cairo_t* cr) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return std::nullopt;
  // Inside a pushed group drawing goes to the group's surface, which cairo_get_target would not
  // give.
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
    return std::nullopt;
  // With an offset, device coordinates would no longer index the image's rows and columns
  // directly.
  double offset_x = 0, offset_y = 0;
  cairo_surface_get_device_offset(target, &offset_x, &offset_y);
  if (offset_x != 0 || offset_y != 0) return std::nullopt;
  PixelTarget t;
  if (!clip_boxes(cr, &t.open)) return std::nullopt;
  // row() checks no bounds, so the boxes themselves must keep writers inside the image.
  const PixelBox surface{0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target)};
  std::erase_if(t.open, [&](PixelBox& box) { return (box = meet(box, surface)).empty(); });
  cairo_surface_flush(target);
  t.surface = target;
  t.data = cairo_image_surface_get_data(target);
  t.stride = cairo_image_surface_get_stride(target);
  return t;
}

std::optional<PixelTarget> PixelTarget::at_whole_pixels(cairo_t* cr, double ux, double uy) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Only the scale is tested here; a turn or skew is refused by clip_boxes, through upright.
  if (m.xx != 1 || m.yy != 1) return std::nullopt;
  double dx = ux, dy = uy;
  cairo_user_to_device(cr, &dx, &dy);
  int x = 0, y = 0;
  // whole() forgives a millionth of a pixel; the comparisons after it do not, so a point even
  // slightly off a pixel corner is refused.
  if (!whole(dx, &x) || !whole(dy, &y) || dx != x || dy != y) return std::nullopt;
  std::optional<PixelTarget> t = upright(cr);
  if (t) t->x = x, t->y = y;
  return t;
}

}  // namespace host
