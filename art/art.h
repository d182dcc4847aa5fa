// Drawing a module's bitmaps.
//
// Every bitmap a module ships is drawn by code in the module's own folder
// when the module is built. The module's CMakeLists.txt adds, after its
// add_gauge_module line:
//
//     add_gauge_bitmaps(Veltrix_Foo art.cpp)
//
// and art.cpp defines art::draw(), which adds each bitmap with its id, pixel
// size and depth and draws it with Cairo and the helpers below:
//
//     #include "art/art.h"
//     void art::draw(Sheet& sheet) {
//       cairo_t* cr = sheet.add(0x1100, 91, 65);   // 8-bit palette bitmap
//       fill_rect(cr, 10, 10, 20, 20, kWhite);
//       cairo_t* bg = sheet.add(0x1800, 621, 111, 24);  // 24-bit (backgrounds only)
//       ...
//     }
//
// The build runs that program and writes gauges/Veltrix_Foo/0x1100.bmp (id as
// "0x" and four lower-case hex digits) beside gauges/Veltrix_Foo.so, where
// the host finds them, with gauges/Veltrix_Foo/bitmaps.txt listing each
// bitmap's id, size and depth; the module target depends on its bitmaps.
//
// What the host makes of the pixels:
//   - Black (0,0,0) is transparent in every bitmap. Every canvas starts
//     black; paint only what shows. Use kNearBlack for dark parts that must
//     cover what lies beneath.
//   - The window bitmap (id+1) of a moving image or sprite: black is outside
//     (the picture is clipped away), kGlass shows the moving picture, and any
//     other colour is the window's own marking, drawn over the picture.
//     A pixel blended from glass and black is a marking too: fill glass
//     shapes that are not whole-pixel rectangles with
//     cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE).
//   - 8-bit bitmaps are quantised to 256 colours with libimagequant; black
//     and kGlass stay exact and no other colour becomes either of them.
//   - Needles: the bitmap's +x axis is the pointing direction; its pivot is
//     the element's offset. Dial marks go through NeedleScale (geometry.h),
//     the host's own reading of a needle table, so a mark drawn for a value
//     sits where the needle points for that value. Tape marks go through
//     strip_row_under() in the same way.
//   - Sprites: the texture's centre lies on the gauge pixel position +
//     offset (an odd-sized texture's middle pixel on that pixel); the x and
//     y shifts run along the texture's own axes and the texture turns about
//     that fixed point, positive rotation anticlockwise on the screen.
//
// Coordinates are bitmap pixels, x right, y down; angles are degrees
// clockwise from +x. A pixel's centre is at (x + 0.5, y + 0.5): for crisp
// one-pixel lines stroke at half-pixel positions.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/bitmaps/bmp.h"
#include "support/bitmaps/colours.h"
#include "support/bitmaps/fonts.h"
#include "support/bitmaps/geometry.h"

namespace art {

// --- Colours -----------------------------------------------------------------

inline constexpr Rgb kNearBlack{8, 8, 8};  // opaque black
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kGreen{0, 224, 0};
inline constexpr Rgb kYellow{255, 238, 0};
inline constexpr Rgb kAmber{255, 176, 0};
inline constexpr Rgb kRed{230, 16, 16};
inline constexpr Rgb kCyan{0, 220, 230};
inline constexpr Rgb kMagenta{230, 40, 210};  // bugs; kept well apart from kGlass
inline constexpr Rgb kGrey{159, 159, 159};
inline constexpr Rgb kDimGrey{90, 92, 96};  // unlit legends
inline constexpr Rgb kPanel{52, 55, 60};    // panel face
inline constexpr Rgb kPanelLight{88, 92, 98};
inline constexpr Rgb kPanelDark{28, 30, 33};

// A colour from 0xRRGGBB as written in pictures' descriptions (from_word,
// colours.h, reads the host's 0x00BBGGRR word).
constexpr Rgb from_hex(uint32_t rrggbb) {
  return {static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
          static_cast<uint8_t>(rrggbb)};
}
Rgb mix(Rgb a, Rgb b, double t);  // a at 0, b at 1

// --- The bitmaps of a module -------------------------------------------------

class Sheet {
 public:
  Sheet();
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // A new black canvas for bitmap `id` of `width` x `height` pixels at
  // depth `bits` (8 or 24). The context stays valid until the sheet is
  // written. Adding an id twice is an error.
  cairo_t* add(uint32_t id, int width, int height, int bits = 8);

  // Writes every bitmap into `folder`, and their list (kBitmapListName, see
  // bmp.h) by which the host checks the files it reads; throws BmpError.
  void write(const std::string& folder) const;

  struct Page;

 private:
  std::vector<std::unique_ptr<Page>> pages_;
};

// Defined by each module's art.cpp.
void draw(Sheet& sheet);

// --- Shapes --------------------------------------------------------------------

void fill_rect(cairo_t* cr, double x, double y, double w, double h, Rgb c);
// Outline inside the box x..x+w, y..y+h, `width` pixels thick.
void frame_rect(cairo_t* cr, double x, double y, double w, double h, double width, Rgb c);
void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double radius);
void line(cairo_t* cr, double x1, double y1, double x2, double y2, double width, Rgb c);
void fill_circle(cairo_t* cr, double cx, double cy, double r, Rgb c);
void triangle(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3, Rgb c);

// --- Text ------------------------------------------------------------------------

enum class Align { kLeft, kCentre, kRight };

// `text` is UTF-8 (the source file's encoding). `y` is the baseline.
void text(cairo_t* cr, const Font& font, Rgb c, double x, double y, const std::string& text,
          Align align = Align::kLeft);
// Centred on (cx, cy): horizontally by advance, vertically by the capital
// height, so digits and capitals sit on the centre line.
void text_centred(cairo_t* cr, const Font& font, Rgb c, double cx, double cy, const std::string& text);
double text_width(const Font& font, const std::string& text);
std::u32string from_utf8(const std::string& text);

// A sans font of `size` pixels per em; `bold` for weight 700.
inline Font sans(double size, bool bold = false) { return Font{Family::kSans, size, bold ? 700 : 400}; }

// --- Dials (marks placed through a needle's table) -----------------------------

// The annulus between `r_inner` and `r_outer` from the needle direction of
// `from` clockwise to that of `to`.
void arc_band(cairo_t* cr, const NeedleScale& scale, double from, double to, double r_inner, double r_outer,
              Rgb c);
// An arc line at `radius` from `from` to `to`.
void arc_line(cairo_t* cr, const NeedleScale& scale, double from, double to, double radius, double width,
              Rgb c);
// A radial tick at `value` from `r_inner` to `r_outer`.
void tick(cairo_t* cr, const NeedleScale& scale, double value, double r_inner, double r_outer, double width,
          Rgb c);
// Ticks every `step` from `from` to `to` (both ends included when on a step).
void ticks(cairo_t* cr, const NeedleScale& scale, double from, double to, double step, double r_inner,
           double r_outer, double width, Rgb c);
// A label centred on the point `radius` from the pivot in the direction of `value`.
void dial_label(cairo_t* cr, const NeedleScale& scale, double value, double radius, const std::string& label,
                const Font& font, Rgb c);
// A scale number inside the ticks: centred on the direction of `value`, as
// far out as its box stays within `edge` of the pivot, so that a wide "+10"
// keeps the same gap to its tick as a narrow "2".
void dial_number(cairo_t* cr, const NeedleScale& scale, double value, double edge, const std::string& label,
                 const Font& font, Rgb c);

// A needle bitmap's shape: from `tail` pixels behind the pivot to `length`
// pixels ahead of it along +x, `width` wide at the pivot, tapering to a point.
void needle_shape(cairo_t* cr, double pivot_x, double pivot_y, double length, double tail, double width,
                  Rgb c);

// --- Tapes (marks placed through a moving image's range) ------------------------

// A vertical moving image's reading: strip and window heights and the
// element's y range, as in its definition.
struct TapeScale {
  double first;
  double second;
  int strip_height;
  int window_height;
  // The strip row that lies on `window_row` when the callback returns `value`.
  double row(double value, double window_row) const {
    return strip_row_under(value, window_row, first, second, strip_height, window_height);
  }
};

// Horizontal marks of `length` pixels from `x` (negative length: to the
// left) at the rows `row_of(v)` for v = from, from + step, ... to.
void scale_marks(cairo_t* cr, const std::function<double(double)>& row_of, double from, double to,
                 double step, double x, double length, double width, Rgb c);

// --- Panel parts ------------------------------------------------------------------

// A panel face with a one-pixel light top-left and dark bottom-right edge.
void bevel_panel(cairo_t* cr, double x, double y, double w, double h, Rgb face = kPanel);
// A word centred in a box with a frame round it (a state box).
void boxed_word(cairo_t* cr, double x, double y, double w, double h, const std::string& word,
                const Font& font, Rgb text_colour, Rgb frame_colour, double frame_width = 1.0);
// A push button face with its legend: lit in `lit_colour`, unlit dim grey.
void button(cairo_t* cr, double x, double y, double w, double h, const std::string& legend, const Font& font,
            bool lit, Rgb lit_colour = kGreen);
// Only the legend of a button, for a lit frame drawn over the background.
void legend(cairo_t* cr, double x, double y, double w, double h, const std::string& legend, const Font& font,
            Rgb c);
// A round knob with grip ridges and a white index line at `angle`.
void knob(cairo_t* cr, double cx, double cy, double r, double angle, Rgb body = kPanelLight);
// A screw head.
void screw(cairo_t* cr, double cx, double cy, double r);

}  // namespace art
