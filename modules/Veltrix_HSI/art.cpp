// HSI bitmaps. Every needle turns about the card's centre, gauge pixel
// (286,166), and points along its bitmap's +x axis: the compass rose carries
// north on +x and its degrees clockwise from there, so at the card value for
// heading h the rose's h lies under the lubber line. The deviation bar is a
// short bar across the middle of a large texture, shown through a disc
// window round the card's centre; the course arrow carries the dots that
// mark half and full scale (30 and 60 pixels) across it.
#include "art/art.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

using art::Rgb;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The pixel centre a needle turns about, from its pivot pixel.
constexpr double centre(int pixel) { return pixel + 0.5; }

constexpr Rgb kCardFace{24, 28, 36};  // the rose's dark disc, opaque
constexpr Rgb kCardRim{120, 126, 136};
constexpr Rgb kBugMagenta{255, 0, 255};
constexpr Rgb kPointerYellow{255, 236, 0};
constexpr Rgb kPointerBlue{0, 135, 255};
constexpr Rgb kCourseGreen{0, 255, 0};
constexpr Rgb kOutline{10, 10, 10};  // dark edge that keeps a shape readable over the card

// The fixed aircraft symbol at the card's centre, drawn at (cx, cy): nose up.
void aircraft(cairo_t* cr, double cx, double cy) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  auto shape = [cr] {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -11);   // nose
    cairo_line_to(cr, 0, 10);    // tail
    cairo_move_to(cr, -13, -1);  // wings
    cairo_line_to(cr, 13, -1);
    cairo_move_to(cr, -5, 9);  // tailplane
    cairo_line_to(cr, 5, 9);
  };
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  shape();
  art::set_colour(cr, kOutline);
  cairo_set_line_width(cr, 5);
  cairo_stroke(cr);
  shape();
  art::set_colour(cr, art::kWhite);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// --- Compass rose 0x3300 ----------------------------------------------------------

constexpr int kRoseWidth = 238, kRoseHeight = 236;
constexpr double kRoseX = centre(118), kRoseY = centre(116);
constexpr double kRoseRadius = 115;

void compass_rose(cairo_t* cr) {
  art::fill_circle(cr, kRoseX, kRoseY, kRoseRadius, kCardRim);
  art::fill_circle(cr, kRoseX, kRoseY, kRoseRadius - 1.5, kCardFace);
  // Degrees clockwise from +x (north).
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int degrees = 0; degrees < 360; degrees += 5) {
    const bool long_tick = degrees % 10 == 0;
    const double outer = kRoseRadius - 2, inner = outer - (long_tick ? 13 : 7);
    const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    art::line(cr, kRoseX + inner * c, kRoseY + inner * s, kRoseX + outer * c, kRoseY + outer * s,
              long_tick ? 2.2 : 1.5, art::kWhite);
  }
  // Legends every 30 degrees, upright when their degree is under the lubber
  // line: the tops face outward.
  const char* legends[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
  for (int i = 0; i < 12; ++i) {
    const double degrees = 30.0 * i;
    const bool cardinal = i % 3 == 0;
    const double radius = kRoseRadius - (cardinal ? 30 : 29);
    cairo_save(cr);
    cairo_translate(cr, kRoseX + radius * std::cos(radians(degrees)),
                    kRoseY + radius * std::sin(radians(degrees)));
    cairo_rotate(cr, radians(degrees + 90));
    art::text_centred(cr, art::sans(cardinal ? 21 : 17, true), art::kWhite, 0, 0, legends[i]);
    cairo_restore(cr);
  }
}

// --- Heading bug 0x1400 -----------------------------------------------------------

// A notched block straddling the card's rim, open toward the centre.
void heading_bug(cairo_t* cr) {
  const double y = centre(22);
  const double inner = 113, outer = 129, half = 11, notch = 7, notch_half = 5.5;
  auto shape = [&] {
    cairo_new_path(cr);
    cairo_move_to(cr, inner, y - half);
    cairo_line_to(cr, outer, y - half);
    cairo_line_to(cr, outer, y + half);
    cairo_line_to(cr, inner, y + half);
    cairo_line_to(cr, inner, y + notch_half);
    cairo_line_to(cr, inner + notch, y);
    cairo_line_to(cr, inner, y - notch_half);
    cairo_close_path(cr);
  };
  shape();
  art::set_colour(cr, kBugMagenta);
  cairo_fill_preserve(cr);
  art::set_colour(cr, kOutline);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

// --- Lubber line and ticks 0x1800 -------------------------------------------------

// The overlay lies at gauge (143,26): the card's centre is its pixel (143,140).
constexpr double kOverlayX = centre(143), kOverlayY = centre(140);

void lubber_overlay(cairo_t* cr) {
  // Ticks outside the card every 45 degrees (clockwise from straight up).
  for (int degrees = 45; degrees < 360; degrees += 45) {
    const double a = radians(degrees - 90);
    const double inner = 118, outer = 131;
    const double c = std::cos(a), s = std::sin(a);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    art::line(cr, kOverlayX + inner * c, kOverlayY + inner * s, kOverlayX + outer * c, kOverlayY + outer * s,
              3, art::kWhite);
  }
  // The lubber triangle above the card, its tip on the rim.
  const double tip = kOverlayY - 116, base = kOverlayY - 133;
  cairo_new_path(cr);
  cairo_move_to(cr, kOverlayX, tip);
  cairo_line_to(cr, kOverlayX - 9, base);
  cairo_line_to(cr, kOverlayX + 9, base);
  cairo_close_path(cr);
  art::set_colour(cr, art::kWhite);
  cairo_fill_preserve(cr);
  art::set_colour(cr, kOutline);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  aircraft(cr, kOverlayX, kOverlayY);
}

// --- Bearing pointers 0x3400, 0x3500, 0x3600 --------------------------------------

// The pointers keep clear of the deviation disc (69 pixels round the centre):
// a head and shaft ahead of it, a tail behind it.
constexpr double kClearOfDisc = 73;

// Yellow, two parallel bars with a solid head and a crossbar tail.
void double_bar_pointer(cairo_t* cr) {
  const double px = centre(115), py = centre(12);
  const double tip = px + 114, head = px + 96, tail = px - 112, gap = 4;
  auto draw = [&](Rgb c, double grow) {
    art::set_colour(cr, c);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 2 + grow);
    for (double side : {-gap, gap}) {
      cairo_move_to(cr, px + kClearOfDisc, py + side);
      cairo_line_to(cr, head + 1, py + side);
      cairo_move_to(cr, px - kClearOfDisc, py + side);
      cairo_line_to(cr, tail, py + side);
    }
    cairo_stroke(cr);
    cairo_move_to(cr, tail, py - 9 - grow / 2);
    cairo_line_to(cr, tail, py + 9 + grow / 2);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, tip + grow / 2, py);
    cairo_line_to(cr, head - grow / 2, py - 9 - grow / 2);
    cairo_line_to(cr, head - grow / 2, py + 9 + grow / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  draw(kOutline, 2);
  draw(kPointerYellow, 0);
}

// Blue, one bar with an open head and a crossbar tail.
void single_bar_pointer(cairo_t* cr) {
  const double px = centre(110), py = centre(13);
  const double tip = px + 108, head = px + 92, tail = px - 107;
  auto draw = [&](Rgb c, double grow) {
    art::set_colour(cr, c);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_width(cr, 3 + grow);
    cairo_move_to(cr, px + kClearOfDisc, py);
    cairo_line_to(cr, head, py);
    cairo_move_to(cr, px - kClearOfDisc, py);
    cairo_line_to(cr, tail, py);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.5 + grow);
    cairo_move_to(cr, tail, py - 8);
    cairo_line_to(cr, tail, py + 8);
    cairo_stroke(cr);
    cairo_move_to(cr, tip, py);
    cairo_line_to(cr, head, py - 9);
    cairo_line_to(cr, head, py + 9);
    cairo_close_path(cr);
    cairo_stroke(cr);
  };
  draw(kOutline, 2);
  draw(kPointerBlue, 0);
}

// --- Course arrow 0x3700 ----------------------------------------------------------

// Dots across the course at half and full scale of the deviation bar.
constexpr double kHalfScale = 30, kFullScale = 60;

void course_arrow(cairo_t* cr) {
  const double px = centre(72), py = centre(62);
  const double tip = px + 72, head = px + 54, front = px + 41, back = px - 41, tail = px - 71;
  auto draw = [&](Rgb c, double grow) {
    art::set_colour(cr, c);
    cairo_new_path(cr);
    cairo_move_to(cr, tip + grow, py);
    cairo_line_to(cr, head - grow / 2, py - 10 - grow);
    cairo_line_to(cr, head - grow / 2, py - 3 - grow);
    cairo_line_to(cr, front - grow, py - 3 - grow);
    cairo_line_to(cr, front - grow, py + 3 + grow);
    cairo_line_to(cr, head - grow / 2, py + 3 + grow);
    cairo_line_to(cr, head - grow / 2, py + 10 + grow);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, tail - grow, py - 3 - grow, back - tail + 2 * grow, 6 + 2 * grow);
    cairo_fill(cr);
  };
  draw(kOutline, 1);
  draw(kCourseGreen, 0);
  for (double offset : {-kFullScale, -kHalfScale, kHalfScale, kFullScale}) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, px, py + offset, 2.1, 0, 2 * std::numbers::pi);
    art::set_colour(cr, art::kWhite);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
  }
}

// --- Deviation bar 0x100 / 0x1200 and its window 0x101 / 0x1201 -------------------

constexpr int kTextureSize = 416;
constexpr double kBarHalfLength = 38;  // between the course arrow's head and tail

void deviation_texture(cairo_t* cr) {
  const double c = kTextureSize / 2.0;
  art::fill_rect(cr, c - kBarHalfLength - 1, c - 4, 2 * kBarHalfLength + 2, 8, kOutline);
  art::fill_rect(cr, c - kBarHalfLength, c - 3, 2 * kBarHalfLength, 6, kCourseGreen);
}

constexpr int kGaugeWidth = 430, kGaugeHeight = 310;
constexpr double kDiscRadius = 69;  // 138 pixels across

void deviation_window(cairo_t* cr) {
  // Whole pixels only: a pixel blended from glass would be a marking.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  art::fill_circle(cr, centre(286), centre(166), kDiscRadius, art::kGlass);
  // The aircraft, as a marking of the window, stays on top of the bar.
  aircraft(cr, centre(286), centre(166));
}

// --- Marker beacon 0x2800 .. 0x2803 -----------------------------------------------

void marker_tile(cairo_t* cr, Rgb tile, const char* letter) {
  const double w = 40, h = 33, x = 28, y = 3;
  art::set_colour(cr, tile);
  art::rounded_rect_path(cr, x, y, w, h, 3);
  cairo_fill(cr);
  art::text_centred(cr, art::sans(24, true), art::kNearBlack, x + w / 2, y + h / 2, letter);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x3200, kGaugeWidth, kGaugeHeight);  // background: all black
  compass_rose(sheet.add(0x3300, kRoseWidth, kRoseHeight));
  heading_bug(sheet.add(0x1400, 138, 45));
  lubber_overlay(sheet.add(0x1800, 289, 282));
  sheet.add(0x1801, 4, 4);  // blank
  double_bar_pointer(sheet.add(0x3400, 232, 25));
  double_bar_pointer(sheet.add(0x3500, 232, 25));
  single_bar_pointer(sheet.add(0x3600, 222, 27));
  course_arrow(sheet.add(0x3700, 146, 125));
  for (uint32_t id : {0x100U, 0x1200U}) {
    deviation_texture(sheet.add(id, kTextureSize, kTextureSize));
    deviation_window(sheet.add(id + 1, kGaugeWidth, kGaugeHeight));
  }
  sheet.add(0x2800, 97, 39);  // no marker: blank
  marker_tile(sheet.add(0x2801, 97, 39), Rgb{0, 110, 255}, "O");
  marker_tile(sheet.add(0x2802, 97, 39), Rgb{255, 200, 0}, "M");
  marker_tile(sheet.add(0x2803, 97, 39), art::kWhite, "I");
}
