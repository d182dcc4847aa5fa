/*
 * Builds a module's bitmaps on Cairo canvases and writes them to disk with a list of their sizes
 * and depths. A Sheet owns one surface and context per bitmap id: add() hands out the context, the
 * drawing functions paint through it, and write() converts the finished pages, so drawing must
 * come first. Shape and text helpers are the base on which dial marks, tape marks and panel parts
 * are built. Dial functions take their directions from a NeedleScale. No helper saves or restores
 * the context, so the colour and line width that one sets stay in force after it returns.
 */
#include "art/art.h"

#include <cmath>
#include <numbers>
#include <set>

#include "art/palette.h"

namespace art {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The clockwise sweep from `from` to `to` along the scale, in degrees.
double sweep_between(const NeedleScale& scale, double from, double to) {
  // Follow the scale's own segments so that a long arc is not shortened.
  const int steps = 64;
  // The sweep is signed: positive when the angle grows from one value to the other, negative when
  // it falls. Each of the 64 steps is wrapped into -180..180 before it is added, so a step from
  // 170 to -170 counts as +20 and not -340. This holds as long as no single step really turns by
  // more than 180 degrees.
  double total = 0;
  double previous = scale.angle(from);
  for (int i = 1; i <= steps; ++i) {
    const double a = scale.angle(from + (to - from) * i / steps);
    double d = a - previous;
    while (d < -180) d += 360;
    while (d > 180) d -= 360;
    total += d;
    previous = a;
  }
  return total;
}

}  // namespace

// The handles are raw Cairo references without a destructor here, so deleting a Page does not
// release them; the Sheet destructor does that.
struct Sheet::Page {
  uint32_t id;
  int bits;
  cairo_surface_t* surface;
  cairo_t* cr;
};

// Constructor and destructor are defined here, below Page, because the vector of unique_ptr needs
// the complete type to delete its pages.
Sheet::Sheet() = default;
Sheet::~Sheet() {
  for (auto& page : pages_) {
    cairo_destroy(page->cr);
    cairo_surface_destroy(page->surface);
  }
}

// All checks run before anything is allocated, so a throw leaves the sheet unchanged. The sheet
// keeps ownership of the returned context; callers must not destroy it.
cairo_t* Sheet::add(uint32_t id, int width, int height, int bits) {
  for (auto& page : pages_) {
    if (page->id == id) throw BmpError("bitmap " + bitmap_file_name(id) + " is drawn twice");
  }
  if (bits != 8 && bits != 24) throw BmpError("bitmap " + bitmap_file_name(id) + ": depth must be 8 or 24");
  if (width <= 0 || height <= 0) throw BmpError("bitmap " + bitmap_file_name(id) + ": empty size");
  auto page = std::make_unique<Page>();
  page->id = id;
  page->bits = bits;
  // The canvas is RGB24 for both depths. The requested depth is only stored here and takes effect
  // when write() converts the page.
  page->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  page->cr = cairo_create(page->surface);
  cairo_set_source_rgb(page->cr, 0, 0, 0);
  cairo_paint(page->cr);
  pages_.push_back(std::move(page));
  return pages_.back()->cr;
}

void Sheet::write(const std::string& folder) const {
  BitmapList list;
  for (const auto& page : pages_) {
    const Image image = to_image(page->surface, page->bits);
    write_bmp(folder + "/" + bitmap_file_name(page->id), image);
    list[page->id] = {image.width, image.height, image.bits};
  }
  // The list goes out last, so an exception while a bitmap is written leaves the folder without a
  // new list.
  write_bitmap_list(folder + "/" + kBitmapListName, list);
}

Rgb mix(Rgb a, Rgb b, double t) {
  // The difference is taken as int and may be negative. With t = 0.25, 52 towards 255 gives
  // 102.75, rounded to 103. Keep t within 0..1, since a result outside 0..255 would wrap in the
  // cast.
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

void fill_rect(cairo_t* cr, double x, double y, double w, double h, Rgb c) {
  set_colour(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void frame_rect(cairo_t* cr, double x, double y, double w, double h, double width, Rgb c) {
  set_colour(cr, c);
  cairo_set_line_width(cr, width);
  // Cairo centres a stroke on its path, so the path is inset by half the width. For x = 10, w = 20
  // and width = 2 it runs from 11 to 29 and the ink covers exactly 10 to 30.
  cairo_rectangle(cr, x + width / 2, y + width / 2, w - width, h - width);
  cairo_stroke(cr);
}

void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Only the path is built; the caller fills or strokes it. The new sub-path keeps the first arc
  // from being joined to a leftover current point, and cairo_arc itself adds the straight sides
  // between corners.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2, double width, Rgb c) {
  set_colour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
}

void fill_circle(cairo_t* cr, double cx, double cy, double r, Rgb c) {
  set_colour(cr, c);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
}

void triangle(cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3, Rgb c) {
  set_colour(cr, c);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
  cairo_fill(cr);
}

std::u32string from_utf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = s[i];
    // The lead byte alone decides the length, so the input must be well-formed UTF-8. Bytes C2 B0
    // give (0x02 << 6) | 0x30 = 0xB0, the degree sign. The bound on i + k stops a sequence cut off
    // at the end from reading past the string.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

double text_width(const Font& font, const std::string& s) { return measure_text(font, from_utf8(s)).advance; }

void text(cairo_t* cr, const Font& font, Rgb c, double x, double y, const std::string& s, Align align) {
  const std::u32string u = from_utf8(s);
  const double w = measure_text(font, u).advance;
  if (align == Align::kCentre) x -= w / 2;
  if (align == Align::kRight) x -= w;
  set_colour(cr, c);
  show_text(cr, font, x, y, u);
}

void text_centred(cairo_t* cr, const Font& font, Rgb c, double cx, double cy, const std::string& s) {
  // ink_top is negative above the baseline, so subtracting half of it moves the baseline down:
  // with -10 and cy = 50 the baseline is 55 and a capital spans 45 to 55. Measuring "H" instead of
  // the label gives all labels at one cy the same baseline.
  const TextExtents capital = measure_text(font, U"H");
  text(cr, font, c, cx, cy - capital.ink_top / 2, s, Align::kCentre);
}

void arc_band(cairo_t* cr, const NeedleScale& scale, double from, double to, double r_inner, double r_outer,
              Rgb c) {
  const double a0 = scale.angle(from);
  // The end angle is the start plus the summed sweep, not scale.angle(to), which may lie a full
  // turn away from the value needed here.
  const double a1 = a0 + sweep_between(scale, from, to);
  set_colour(cr, c);
  cairo_new_sub_path(cr);
  // cairo_arc always runs towards larger angles and cairo_arc_negative towards smaller ones, so
  // the wrong choice would paint the rest of the circle. The inner arc runs back the opposite way
  // to close the ring.
  if (a1 >= a0) {
    cairo_arc(cr, scale.pivot_x, scale.pivot_y, r_outer, radians(a0), radians(a1));
    cairo_arc_negative(cr, scale.pivot_x, scale.pivot_y, r_inner, radians(a1), radians(a0));
  } else {
    cairo_arc_negative(cr, scale.pivot_x, scale.pivot_y, r_outer, radians(a0), radians(a1));
    cairo_arc(cr, scale.pivot_x, scale.pivot_y, r_inner, radians(a1), radians(a0));
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

void arc_line(cairo_t* cr, const NeedleScale& scale, double from, double to, double radius, double width,
              Rgb c) {
  const double a0 = scale.angle(from);
  const double a1 = a0 + sweep_between(scale, from, to);
  set_colour(cr, c);
  cairo_set_line_width(cr, width);
  cairo_new_sub_path(cr);
  // The direction is chosen by the sign of the sweep, as in arc_band.
  if (a1 >= a0) {
    cairo_arc(cr, scale.pivot_x, scale.pivot_y, radius, radians(a0), radians(a1));
  } else {
    cairo_arc_negative(cr, scale.pivot_x, scale.pivot_y, radius, radians(a0), radians(a1));
  }
  cairo_stroke(cr);
}

void tick(cairo_t* cr, const NeedleScale& scale, double value, double r_inner, double r_outer, double width,
          Rgb c) {
  double x1, y1, x2, y2;
  scale.point(value, r_inner, &x1, &y1);
  scale.point(value, r_outer, &x2, &y2);
  line(cr, x1, y1, x2, y2, width, c);
}

void ticks(cairo_t* cr, const NeedleScale& scale, double from, double to, double step, double r_inner,
           double r_outer, double width, Rgb c) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(step > 0)) return;
  // The small addition rescues quotients that fall just short of a whole number: 0.3 / 0.1 comes
  // out slightly below 3 and would lose the last tick. Here count is 3, which draws four ticks.
  // When `to` lies well below `from`, count is negative and nothing is drawn.
  const int count = static_cast<int>(std::floor((to - from) / step + 1e-9));
  for (int i = 0; i <= count; ++i) tick(cr, scale, from + i * step, r_inner, r_outer, width, c);
}

void dial_label(cairo_t* cr, const NeedleScale& scale, double value, double radius, const std::string& label,
                const Font& font, Rgb c) {
  double x, y;
  scale.point(value, radius, &x, &y);
  text_centred(cr, font, c, x, y, label);
}

void dial_number(cairo_t* cr, const NeedleScale& scale, double value, double edge, const std::string& label,
                 const Font& font, Rgb c) {
  const double half_width = text_width(font, label) / 2;
  const double half_height = -measure_text(font, U"H").ink_top / 2;
  const double a = radians(scale.angle(value));
  // How far the box reaches out along the direction from its centre.
  const double reach = std::abs(std::cos(a)) * half_width + std::abs(std::sin(a)) * half_height;
  double x, y;
  // With half sizes 12 and 5 and edge 60, the centre lies at radius 48 when the direction is
  // horizontal and at 55 when it is vertical.
  scale.point(value, edge - reach, &x, &y);
  text_centred(cr, font, c, x, y, label);
}

void needle_shape(cairo_t* cr, double px, double py, double length, double tail, double width, Rgb c) {
  set_colour(cr, c);
  // The tail end is blunt and half as wide as the pivot: a width of 8 gives 4 pixels at the tail,
  // 8 at the pivot and a point at the tip.
  cairo_move_to(cr, px - tail, py - width / 4);
  cairo_line_to(cr, px, py - width / 2);
  cairo_line_to(cr, px + length, py);
  cairo_line_to(cr, px, py + width / 2);
  cairo_line_to(cr, px - tail, py + width / 4);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void scale_marks(cairo_t* cr, const std::function<double(double)>& row_of, double from, double to,
                 double step, double x, double length, double width, Rgb c) {
  if (!(step > 0)) return;
  // Same rounding allowance and end rule as in ticks().
  const int count = static_cast<int>(std::floor((to - from) / step + 1e-9));
  for (int i = 0; i <= count; ++i) {
    const double row = row_of(from + i * step);
    line(cr, x, row, x + length, row, width, c);
  }
}

void bevel_panel(cairo_t* cr, double x, double y, double w, double h, Rgb face) {
  fill_rect(cr, x, y, w, h, face);
  line(cr, x, y + 0.5, x + w, y + 0.5, 1, mix(face, kWhite, 0.25));
  line(cr, x + 0.5, y, x + 0.5, y + h, 1, mix(face, kWhite, 0.25));
  // The dark edges come after the light ones and so win the shared top right and bottom left
  // corner pixels. The half-pixel offsets keep each line within one pixel row or column when the
  // box has whole coordinates.
  line(cr, x, y + h - 0.5, x + w, y + h - 0.5, 1, mix(face, kNearBlack, 0.5));
  line(cr, x + w - 0.5, y, x + w - 0.5, y + h, 1, mix(face, kNearBlack, 0.5));
}

void boxed_word(cairo_t* cr, double x, double y, double w, double h, const std::string& word,
                const Font& font, Rgb text_colour, Rgb frame_colour, double frame_width) {
  // The inside is not filled, so whatever was drawn beneath shows round the word.
  frame_rect(cr, x, y, w, h, frame_width, frame_colour);
  text_centred(cr, font, text_colour, x + w / 2, y + h / 2, word);
}

void button(cairo_t* cr, double x, double y, double w, double h, const std::string& label, const Font& font,
            bool lit, Rgb lit_colour) {
  set_colour(cr, kPanelDark);
  rounded_rect_path(cr, x, y, w, h, 3);
  cairo_fill(cr);
  set_colour(cr, mix(kPanelDark, kWhite, 0.18));
  cairo_set_line_width(cr, 1);
  rounded_rect_path(cr, x + 0.5, y + 0.5, w - 1, h - 1, 3);
  cairo_stroke(cr);
  // The label goes through legend(), so a separate lit frame drawn with the same box and font
  // lands on the same pixels.
  legend(cr, x, y, w, h, label, font, lit ? lit_colour : kDimGrey);
}

void legend(cairo_t* cr, double x, double y, double w, double h, const std::string& label, const Font& font,
            Rgb c) {
  // Several lines are separated by '\n' and stacked about the centre.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = label.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(label.substr(start, nl - start));
  // The remainder is added even when empty, so there is at least one line and size() - 1 below
  // cannot underflow. A trailing newline adds a blank line that shifts the others up.
  lines.push_back(label.substr(start));
  const double pitch = font.size * 1.15;
  // Centre of the first line: for size 10, two lines, y = 0 and h = 40, the pitch is 11.5 and the
  // lines sit at 14.25 and 25.75.
  const double top = y + h / 2 - pitch * (lines.size() - 1) / 2;
  for (size_t i = 0; i < lines.size(); ++i) text_centred(cr, font, c, x + w / 2, top + pitch * i, lines[i]);
}

void knob(cairo_t* cr, double cx, double cy, double r, double angle, Rgb body) {
  const int ridges = 24;
  set_colour(cr, mix(body, kNearBlack, 0.45));
  cairo_new_sub_path(cr);
  // The rim has 48 points, 7.5 degrees apart, alternating between the full radius and 93 percent
  // of it.
  for (int i = 0; i < 2 * ridges; ++i) {
    const double a = 2 * std::numbers::pi * i / (2 * ridges);
    const double rr = (i % 2 == 0) ? r : r * 0.93;
    cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
  }
  cairo_close_path(cr);
  cairo_fill(cr);
  // The inner circle is shifted up and left, which puts the highlight there. The pattern must stay
  // the source until the disc is filled; the line drawn afterwards sets its own colour.
  cairo_pattern_t* shade = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r * 0.85);
  const Rgb hi = mix(body, kWhite, 0.3), lo = mix(body, kNearBlack, 0.3);
  cairo_pattern_add_color_stop_rgb(shade, 0, hi.r / 255.0, hi.g / 255.0, hi.b / 255.0);
  cairo_pattern_add_color_stop_rgb(shade, 1, lo.r / 255.0, lo.g / 255.0, lo.b / 255.0);
  cairo_set_source(cr, shade);
  cairo_arc(cr, cx, cy, r * 0.82, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  const double a = radians(angle);
  // The index line ends at 0.78 r, inside the disc of 0.82 r. Its width has a floor so that it
  // stays visible on small knobs: r = 10 gives 1.5 instead of 1.2.
  line(cr, cx + r * 0.2 * std::cos(a), cy + r * 0.2 * std::sin(a), cx + r * 0.78 * std::cos(a),
       cy + r * 0.78 * std::sin(a), std::max(1.5, r * 0.12), kWhite);
}

void screw(cairo_t* cr, double cx, double cy, double r) {
  fill_circle(cr, cx, cy, r, mix(kPanelLight, kWhite, 0.2));
  fill_circle(cr, cx, cy, r * 0.8, kPanelLight);
  // The slot ends about 0.85 r from the centre, just into the lighter rim, and is at least one
  // pixel wide.
  line(cr, cx - r * 0.6, cy - r * 0.6, cx + r * 0.6, cy + r * 0.6, std::max(1.0, r * 0.25), kPanelDark);
}

}  // namespace art
