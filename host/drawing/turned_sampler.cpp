// The renderer's own bilinear sampler for turned needles and sprites.
#include "host/drawing/turned_sampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/drawing/bitmap_cache.h"
#include "host/drawing/pixel_box.h"
#include "host/drawing/pixel_target.h"
#include "host/drawing/renderer_internal.h"
#include "host/drawing/upright_resampling.h"

namespace host {

// --- Turned pictures ------------------------------------------------------------
//
// A needle or sprite turned on an upright drawing (the drawing's own matrix
// a shift and a scale, no turn) is sampled here rather than through Cairo's
// general path wherever that path samples bilinearly (a texture shrunk by
// less than a quarter, or grown): with the sample points and the 8-bit
// weights of the image library's own bilinear filter, straight into a
// scratch image that is then blended over the target in one fast pass. At
// whole pixels the glass mask is applied on the way; at any other scale the
// scratch image goes through the window's glass as the general path's
// source would. Most of a turned picture is flat colour: where the four
// texels agree, their colour is the sample and no weighing is needed.

// Whether the drawing stands at whole pixels: no scale, no turn.
static bool on_pixel_grid(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::round(m.x0) &&
         m.y0 == std::round(m.y0);
}

// Whether Cairo's smooth filter samples a picture bilinearly through the
// pattern matrix `to_picture` (device pixels to picture pixels): it does
// while no axis of a device pixel spans 4/3 of a picture pixel or more;
// past that it averages boxes. Kept clear of that edge.
static bool bilinear_through(const cairo_matrix_t& to_picture) {
  const double x_axis = std::hypot(to_picture.xx, to_picture.yx);
  const double y_axis = std::hypot(to_picture.xy, to_picture.yy);
  const double area = std::fabs(to_picture.xx * to_picture.yy - to_picture.xy * to_picture.yx);
  return x_axis > 0 && y_axis > 0 && std::max({x_axis, y_axis, area / x_axis, area / y_axis}) < 1.3;
}

// Two of a pixel's channels spread 32 bits apart, so that one 64-bit
// multiply weighs both.
static inline uint64_t spread(uint32_t pixel) {
  return static_cast<uint64_t>(pixel & 0xFFU) | (static_cast<uint64_t>(pixel & 0xFF0000U) << 16);
}
static inline uint32_t gather(uint64_t lanes) {
  return static_cast<uint32_t>(lanes & 0xFFU) | static_cast<uint32_t>((lanes >> 16) & 0xFF0000U);
}

static inline uint32_t blend4(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t dx, uint32_t dy) {
  if (tl == tr && tl == bl && tl == br) return tl;  // flat: the weights sum to one
  const uint64_t x = dx, y = dy;
  const uint64_t wtl = (256 - x) * (256 - y), wtr = x * (256 - y), wbl = (256 - x) * y, wbr = x * y;
  const uint64_t low = spread(tl) * wtl + spread(tr) * wtr + spread(bl) * wbl + spread(br) * wbr;
  const uint64_t high =
      spread(tl >> 8) * wtl + spread(tr >> 8) * wtr + spread(bl >> 8) * wbl + spread(br >> 8) * wbr;
  return gather(low >> 16) | (gather(high >> 16) << 8);
}

// Two passes of the chessboard distance over the blocks: a block's reach is
// one more than the least of its neighbours' of its own colour, and 1 beside
// a block of another colour, one whose texels differ, or the picture's edge.
const std::vector<unsigned char>& flat_reach(const Bitmap& bitmap) {
  cairo_surface_t* image = bitmap.image;
  if (!bitmap.flat_reach.empty() || image == nullptr) return bitmap.flat_reach;
  const int bw = cairo_image_surface_get_width(image) - 1, bh = cairo_image_surface_get_height(image) - 1;
  if (bw <= 0 || bh <= 0) return bitmap.flat_reach;
  cairo_surface_flush(image);
  const unsigned char* pixels = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  auto at = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride))[x];
  };
  std::vector<unsigned char> reach(size_t(bw) * size_t(bh));
  auto cell = [&](int x, int y) -> unsigned char& { return reach[size_t(y) * size_t(bw) + size_t(x)]; };
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const uint32_t c = at(x, y);
      cell(x, y) = c == at(x + 1, y) && c == at(x, y + 1) && c == at(x + 1, y + 1) ? 255 : 0;
    }
  // What a neighbour (nx, ny) allows the block at (x, y) of colour c.
  auto through = [&](int x, int y, int nx, int ny) -> int {
    if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) return 1;
    const unsigned char n = cell(nx, ny);
    if (n == 0 || at(nx, ny) != at(x, y)) return 1;
    return n + 1;
  };
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      if (cell(x, y) == 0) continue;
      const int r = std::min({int(cell(x, y)), through(x, y, x - 1, y), through(x, y, x - 1, y - 1),
                              through(x, y, x, y - 1), through(x, y, x + 1, y - 1)});
      cell(x, y) = static_cast<unsigned char>(std::min(r, 255));
    }
  for (int y = bh - 1; y >= 0; --y)
    for (int x = bw - 1; x >= 0; --x) {
      if (cell(x, y) == 0) continue;
      const int r = std::min({int(cell(x, y)), through(x, y, x + 1, y), through(x, y, x + 1, y + 1),
                              through(x, y, x, y + 1), through(x, y, x - 1, y + 1)});
      cell(x, y) = static_cast<unsigned char>(std::min(r, 255));
    }
  bitmap.flat_reach = std::move(reach);
  return bitmap.flat_reach;
}

// Floor and ceiling of a / b for b > 0.
static int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
static int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// The steps i of 0 … n - 1 at which `f` + i `step` lies within lo … hi,
// as the half-open run [*first, *last).
static void run_within(int64_t f, int64_t step, int64_t lo, int64_t hi, int n, int* first, int* last) {
  int64_t a = 0, b = n;
  if (step == 0) {
    if (f < lo || f > hi) b = 0;
  } else if (step > 0) {
    a = ceil_div(lo - f, step), b = floor_div(hi - f, step) + 1;
  } else {
    a = ceil_div(f - hi, -step), b = floor_div(f - lo, -step) + 1;
  }
  a = std::clamp<int64_t>(a, 0, n), b = std::clamp<int64_t>(b, a, n);
  *first = *first < int(a) ? int(a) : *first;
  *last = *last > int(b) ? int(b) : *last;
  if (*last < *first) *last = *first;
}

// Where sample_turned puts what it samples: a scratch image that takes each
// sample as it is and is cleared where none lands, or a target the samples
// are blended over as the image library's OVER operator blends them, which
// leaves the target where no sample lands.
struct TurnedSampler::IntoScratch {
  unsigned char* data;
  int stride;
  uint32_t* row(int j) const { return reinterpret_cast<uint32_t*>(data + size_t(j) * size_t(stride)); }
  static void clear(uint32_t* from, uint32_t* to) { std::fill(from, to, 0U); }
  static void put(uint32_t* at, uint32_t sample) { *at = sample; }
  // `n` pixels of one colour, where the mask (if any) is lit.
  static void fill(uint32_t* at, int n, uint32_t colour, const unsigned char* mask) {
    if (mask == nullptr) {
      std::fill(at, at + n, colour);
      return;
    }
    for (int k = 0; k < n; ++k) at[k] = mask[k] != 0 ? colour : 0U;
  }
};

struct OverTarget {
  const PixelTarget& target;
  int x0, y0;  // the device pixel of the box's top left
  uint32_t* row(int j) const { return target.row(y0 + j) + x0; }
  static void clear(uint32_t* /*from*/, uint32_t* /*to*/) {}
  static void put(uint32_t* at, uint32_t sample) { put_over(at, sample); }
  static void fill(uint32_t* at, int n, uint32_t colour, const unsigned char* mask) {
    if (colour == 0) return;  // clear leaves the target
    if (colour >= 0xFF000000U) {
      if (mask == nullptr) {
        std::fill(at, at + n, colour);
        return;
      }
      for (int k = 0; k < n; ++k) at[k] = mask[k] != 0 ? colour : at[k];
      return;
    }
    for (int k = 0; k < n; ++k) {
      if (mask == nullptr || mask[k] != 0) at[k] = over_pixel(colour, at[k]);
    }
  }
};

// Samples `picture` (premultiplied ARGB, transparent outside its content
// box) at the pixel centres of the box x0, y0, w, h of device space into
// `out`, `to_picture` mapping device space to picture pixels; where a
// `mask` is given (A8 rows of `ms` bytes, its first byte at x0, y0), only
// its lit pixels are kept. Each row is stepped from column `origin` (the
// left of what the picture can reach), so that a pixel comes out the same
// however much is drawn round it. Of each row only the run whose texels can
// meet the content is weighed, the rest cleared; the box of those runs is
// returned, empty when no row has one.
template <typename Out>
static PixelBox sample_turned(const Bitmap& bitmap, const cairo_matrix_t& to_picture,
                              const unsigned char* mask, int ms, int origin, int x0, int y0, int w, int h,
                              const Out& out) {
  cairo_surface_t* picture = bitmap.image;
  const int pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  const int ps = cairo_image_surface_get_stride(picture);
  const unsigned char* pixels = cairo_image_surface_get_data(picture);
  auto texel = [&](int x, int y) -> uint32_t {
    if (x < 0 || y < 0 || x >= pw || y >= ph) return 0;
    return reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * ps)[x];
  };
  // The top left texels whose four reach the content box, in 16.16.
  const int64_t x_lo = int64_t(bitmap.content_x - 1) * 65536;
  const int64_t x_hi = int64_t(bitmap.content_x + bitmap.content_width) * 65536 - 1;
  const int64_t y_lo = int64_t(bitmap.content_y - 1) * 65536;
  const int64_t y_hi = int64_t(bitmap.content_y + bitmap.content_height) * 65536 - 1;
  // 16.16 fixed point, stepped pixel by pixel as the image library does.
  auto fixed = [](double v) { return static_cast<int64_t>(std::llround(v * 65536.0)); };
  const int64_t step_x = fixed(to_picture.xx), step_y = fixed(to_picture.yx);
  // A flat block of reach r holds the four texels of every pixel in the
  // next (r - 1) 65536 / step pixels of the row.
  const std::vector<unsigned char>& reach = flat_reach(bitmap);
  const int64_t step = std::max<int64_t>({std::llabs(step_x), std::llabs(step_y), 1});
  std::array<int, 256> run_of_reach{};  // the pixels a block of each reach holds, by reach
  for (size_t r = 1; r < run_of_reach.size(); ++r)
    run_of_reach[r] = static_cast<int>(std::min<int64_t>(w, 1 + int64_t(r - 1) * 65536 / step));
  int left = w, right = 0, top = h, bottom = 0;
  for (int j = 0; j < h; ++j) {
    uint32_t* row = out.row(j);
    const unsigned char* mask_row = mask ? mask + static_cast<size_t>(j) * ms : nullptr;
    // Less half a pixel: the top left of the four texels.
    const double ux = origin + 0.5, uy = y0 + j + 0.5;
    const int64_t fx0 =
        fixed(to_picture.xx * ux + to_picture.xy * uy + to_picture.x0) - 32768 + step_x * (x0 - origin);
    const int64_t fy0 =
        fixed(to_picture.yx * ux + to_picture.yy * uy + to_picture.y0) - 32768 + step_y * (x0 - origin);
    int first = 0, last = w;
    run_within(fx0, step_x, x_lo, x_hi, w, &first, &last);
    run_within(fy0, step_y, y_lo, y_hi, w, &first, &last);
    out.clear(row, row + first);
    out.clear(row + last, row + w);
    if (first == last) continue;
    left = std::min(left, first), right = std::max(right, last);
    top = std::min(top, j), bottom = j + 1;
    int64_t fx = fx0 + step_x * first, fy = fy0 + step_y * first;
    for (int i = first; i < last; ++i, fx += step_x, fy += step_y) {
      if (mask_row && mask_row[i] == 0) {
        // Past the pixels the mask hides, eight at a time where it can.
        int next = i + 1;
        for (uint64_t eight = 0; next + 8 <= last; next += 8) {
          std::memcpy(&eight, mask_row + next, sizeof eight);
          if (eight != 0) break;
        }
        while (next < last && mask_row[next] == 0) ++next;
        out.clear(row + i, row + next);
        fx += step_x * (next - 1 - i), fy += step_y * (next - 1 - i);
        i = next - 1;
        continue;
      }
      const int tx = static_cast<int>(fx >> 16), ty = static_cast<int>(fy >> 16);
      // 7-bit weights widened to 8 bits, as the library's bilinear filter.
      const auto dx = static_cast<uint32_t>((fx >> 9) & 0x7F) << 1;
      const auto dy = static_cast<uint32_t>((fy >> 9) & 0x7F) << 1;
      if (tx >= 0 && ty >= 0 && tx + 1 < pw && ty + 1 < ph) {
        const auto* upper = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(ty) * ps) + tx;
        if (const int r =
                reach[static_cast<size_t>(ty) * static_cast<size_t>(pw - 1) + static_cast<size_t>(tx)];
            r > 1) {
          // A run of one colour: its pixels are that colour wherever the mask lets them be.
          const uint32_t colour = upper[0];
          const int n = std::min(last - i, run_of_reach[size_t(r)]);
          out.fill(row + i, n, colour, mask_row ? mask_row + i : nullptr);
          i += n - 1, fx += step_x * (n - 1), fy += step_y * (n - 1);
          continue;
        }
        const auto* lower =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(upper) + ps);
        out.put(row + i, blend4(upper[0], upper[1], lower[0], lower[1], dx, dy));
      } else if (tx < -1 || ty < -1 || tx >= pw || ty >= ph) {
        out.clear(row + i, row + i + 1);
      } else {
        out.put(row + i,
                blend4(texel(tx, ty), texel(tx + 1, ty), texel(tx, ty + 1), texel(tx + 1, ty + 1), dx, dy));
      }
    }
  }
  if (top >= bottom) return {};
  return {left, top, right - left, bottom - top};
}

TurnedSampler::~TurnedSampler() {
  if (scratch_) cairo_surface_destroy(scratch_);
}

// The scratch image, at least `w` x `h`, kept from frame to frame.

TurnedSampler::IntoScratch TurnedSampler::into_scratch(int w, int h) {
  if (scratch_ == nullptr || cairo_image_surface_get_width(scratch_) < w ||
      cairo_image_surface_get_height(scratch_) < h) {
    const int sw = std::max(w, scratch_ ? cairo_image_surface_get_width(scratch_) : 0);
    const int sh = std::max(h, scratch_ ? cairo_image_surface_get_height(scratch_) : 0);
    if (scratch_) cairo_surface_destroy(scratch_);
    scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  }
  cairo_surface_flush(scratch_);
  return {cairo_image_surface_get_data(scratch_), cairo_image_surface_get_stride(scratch_)};
}

// Blends the box `part` of the scratch image over the target, the scratch
// image's top left at x0, y0.
void TurnedSampler::paint_scratch(cairo_t* cr, int x0, int y0, const PixelBox& part) {
  cairo_surface_mark_dirty(scratch_);
  cairo_set_source_surface(cr, scratch_, x0, y0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x0 + part.x, y0 + part.y, part.width, part.height);
  cairo_fill(cr);
}

// The device pixels the clip leaves open, for an upright drawing.
static PixelBox clip_box(cairo_t* cr) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  const int left = pixel(std::floor(x0)), top = pixel(std::floor(y0));
  return {left, top, pixel(std::ceil(x1)) - left, pixel(std::ceil(y1)) - top};
}

// The placement `place` of user space followed down to device pixels, and
// back: false unless the drawing is upright and the way back one Cairo's
// smooth filter samples bilinearly.
static bool to_device(cairo_t* cr, const cairo_matrix_t& place, cairo_matrix_t* on_device,
                      cairo_matrix_t* to_picture) {
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (!upright(ctm)) return false;
  cairo_matrix_multiply(on_device, &place, &ctm);
  *to_picture = *on_device;
  return cairo_matrix_invert(to_picture) == CAIRO_STATUS_SUCCESS && bilinear_through(*to_picture);
}

bool turned_bounds(const Bitmap& p, const cairo_matrix_t& place, int* x0, int* y0, int* w, int* h) {
  if (p.content_width <= 0 || p.content_height <= 0) return false;
  double x_min = 1e300, y_min = 1e300, x_max = -1e300, y_max = -1e300;
  const double left = p.content_x, top = p.content_y;
  const double right = left + p.content_width, bottom = top + p.content_height;
  const double corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  for (const auto& corner : corners) {
    double x = corner[0], y = corner[1];
    cairo_matrix_transform_point(&place, &x, &y);
    x_min = std::min(x_min, x), x_max = std::max(x_max, x);
    y_min = std::min(y_min, y), y_max = std::max(y_max, y);
  }
  if (!(x_min > -1e6 && y_min > -1e6 && x_max < 1e6 && y_max < 1e6)) return false;
  *x0 = static_cast<int>(std::floor(x_min)) - 1, *y0 = static_cast<int>(std::floor(y_min)) - 1;
  *w = static_cast<int>(std::ceil(x_max)) + 1 - *x0, *h = static_cast<int>(std::ceil(y_max)) + 1 - *y0;
  return *w > 0 && *h > 0;
}

// The boxes of device pixels the clip leaves open: its rectangles where it
// is made of whole pixels, else the box round it.
static std::vector<PixelBox> open_boxes(cairo_t* cr) {
  std::vector<PixelBox> boxes;
  if (!PixelTarget::clip_boxes(cr, &boxes)) boxes = {clip_box(cr)};
  return boxes;
}

// The turned picture through its window (the clip already): true when drawn
// here. Sampled only in the boxes the clip leaves open, where the picture's
// content can land; at whole pixels of a plain target blended straight
// over it through the glass, else through the scratch image.
bool TurnedSampler::through_window(cairo_t* cr, const Bitmap& moving, const Bitmap& window, double wx,
                                   double wy, const cairo_matrix_t& place) {
  if (window.width <= 0 || window.height <= 0 || window.width > 8192 || window.height > 8192) return false;
  cairo_matrix_t on_device, to_picture;
  if (!fast_ || !to_device(cr, place, &on_device, &to_picture)) return false;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  if (!turned_bounds(moving, on_device, &x0, &y0, &w, &h)) return true;  // nothing to show
  if (w > 8192 || h > 8192) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const bool whole_pixels = on_pixel_grid(cr) && wx == std::round(wx) && wy == std::round(wy);
  const int left = int(ctm.x0 + wx), top = int(ctm.y0 + wy);  // the window's, at whole pixels
  PixelBox reach{x0, y0, w, h};
  if (whole_pixels) reach = meet(reach, {left, top, window.width, window.height});
  if (reach.empty()) return true;
  cairo_surface_flush(moving.image);
  if (whole_pixels) {
    cairo_surface_flush(window.glass);
    const Glass lit{cairo_image_surface_get_data(window.glass), cairo_image_surface_get_stride(window.glass),
                    left, top};
    blend_sampled(cr, moving, to_picture, x0, reach, lit);
    return true;
  }
  // Through the glass as the general path's source goes: the window's own
  // pattern, placed and filtered as it would be (or its copy sampled so
  // once, which also spares sampling where no glass is).
  const std::optional<GridCopy> glass_copy = grid_.copy(cr, window.glass, wx, wy);
  for (const PixelBox& open : open_boxes(cr)) {
    const PixelBox box = meet(reach, open);
    if (box.empty()) continue;
    const unsigned char* lit = nullptr;
    int lit_stride = 0;
    if (glass_copy && box.x >= glass_copy->left && box.y >= glass_copy->top &&
        box.x + box.width <= glass_copy->left + cairo_image_surface_get_width(glass_copy->image) &&
        box.y + box.height <= glass_copy->top + cairo_image_surface_get_height(glass_copy->image)) {
      lit_stride = cairo_image_surface_get_stride(glass_copy->image);
      lit = cairo_image_surface_get_data(glass_copy->image) +
            size_t(box.y - glass_copy->top) * size_t(lit_stride) + size_t(box.x - glass_copy->left);
    }
    const PixelBox reached = sample_turned(moving, to_picture, lit, lit_stride, x0, box.x, box.y, box.width,
                                           box.height, into_scratch(box.width, box.height));
    if (reached.empty()) continue;
    cairo_pattern_t* glass =
        glass_copy ? device_pattern(*glass_copy) : cairo_pattern_create_for_surface(window.glass);
    if (!glass_copy) {
      cairo_pattern_set_filter(glass, upright_filter(cr));
      cairo_matrix_t to_window = ctm, at_window;
      cairo_matrix_invert(&to_window);  // an upright matrix always inverts
      cairo_matrix_init_translate(&at_window, -wx, -wy);
      cairo_matrix_multiply(&to_window, &to_window, &at_window);
      cairo_pattern_set_matrix(glass, &to_window);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, box.x + reached.x, box.y + reached.y, reached.width, reached.height);
    cairo_clip(cr);
    cairo_surface_mark_dirty(scratch_);
    cairo_set_source_surface(cr, scratch_, box.x, box.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_mask(cr, glass);
    cairo_restore(cr);
    cairo_pattern_destroy(glass);
  }
  return true;
}

// A needle turned about its pivot: true when drawn here; sampled as a
// picture through a window is, without the glass.
bool TurnedSampler::needle(cairo_t* cr, const Bitmap& p, const cairo_matrix_t& place) {
  cairo_matrix_t on_device, to_picture;
  if (!fast_ || !to_device(cr, place, &on_device, &to_picture)) return false;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  if (!turned_bounds(p, on_device, &x0, &y0, &w, &h))
    return p.content_width <= 0;  // an empty needle shows nothing
  if (w > 8192 || h > 8192) return false;
  cairo_surface_flush(p.image);
  blend_sampled(cr, p, to_picture, x0, {x0, y0, w, h}, Glass{});
  return true;
}

// Samples the picture where `reach` meets each box the clip leaves open,
// through the glass if any, and blends it over: straight into a plain
// target, else through the scratch image.
void TurnedSampler::blend_sampled(cairo_t* cr, const Bitmap& p, const cairo_matrix_t& to_picture, int origin,
                                  const PixelBox& reach, const Glass& glass) {
  auto glass_at = [&](const PixelBox& box) -> const unsigned char* {
    if (glass.data == nullptr) return nullptr;
    return glass.data + size_t(box.y - glass.top) * size_t(glass.stride) + size_t(box.x - glass.left);
  };
  if (const std::optional<PixelTarget> target = PixelTarget::upright(cr)) {
    for (const PixelBox& open : target->open) {
      const PixelBox box = meet(reach, open);
      if (!box.empty())
        sample_turned(p, to_picture, glass_at(box), glass.stride, origin, box.x, box.y, box.width, box.height,
                      OverTarget{*target, box.x, box.y});
    }
    target->done();
    return;
  }
  for (const PixelBox& open : open_boxes(cr)) {
    const PixelBox box = meet(reach, open);
    if (box.empty()) continue;
    const PixelBox reached = sample_turned(p, to_picture, glass_at(box), glass.stride, origin, box.x, box.y,
                                           box.width, box.height, into_scratch(box.width, box.height));
    if (reached.empty()) continue;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    paint_scratch(cr, box.x, box.y, reached);
    cairo_restore(cr);
  }
}

}  // namespace host
