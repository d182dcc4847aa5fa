// Load factor, angle of attack and wind bitmaps: the black background, the
// three dial faces (and the blank frame shown while unpowered), the green
// wind arrow and the two bar pointers.
//
// Every mark on a face goes through its needle's table as the host reads
// it (art::NeedleScale), so a label sits where the pointer points for its
// value. Table pixels are read at their centres (x + 0.5, y + 0.5).
#include "art/art.h"

#include <string>

namespace {

constexpr int kWidth = 214;
constexpr int kHeight = 310;

constexpr art::Rgb kArcRed = art::from_hex(0xA81011);
constexpr art::Rgb kArrowGreen = art::from_hex(0x01DE01);
constexpr art::Rgb kAoaYellow = art::from_hex(0xFFEC00);
constexpr art::Rgb kLoadWhite = art::from_hex(0xBBBDB5);
constexpr art::Rgb kCaptionBlue = art::from_hex(0x1C87FF);
constexpr art::Rgb kHub{95, 95, 95};

art::NeedleScale scale(int pivot_x, int pivot_y, std::initializer_list<art::NeedleMark> table) {
  art::NeedleScale s{pivot_x + 0.5, pivot_y + 0.5, {}};
  for (art::NeedleMark m : table) s.table.push_back({m.x + 0.5, m.y + 0.5, m.value});
  return s;
}

const art::NeedleScale kLoadFactor = scale(89, 97, {{90, 153, -6}, {35, 98, 0}, {139, 70, 10}});
const art::NeedleScale kAngleOfAttack = scale(209, 142, {{195, 194, 0}, {194, 89, 100}});
const art::NeedleScale kWind = scale(90, 239, {{91, 185, 0}, {90, 185, 360}});

// Radii of a dial, from its pivot: the scale line with the ticks inside it
// (the pointers are 59 pixels long and reach into them), the red arcs
// outside it, the labels inside the ticks.
constexpr double kScaleRadius = 58;
constexpr double kMinorTick = 52;
constexpr double kMajorTick = 48;
constexpr double kRedOuter = 62;
constexpr double kLabelEdge = 45;  // 3 pixels inside the long ticks

art::Font label_font() { return art::sans(12, true); }

struct Label {
  double value;
  const char* text;
};

void dial(cairo_t* cr, const art::NeedleScale& s, double low, double high, double minor, double major,
          std::initializer_list<std::pair<double, double>> red, std::initializer_list<Label> labels) {
  for (auto [from, to] : red) art::arc_band(cr, s, from, to, kScaleRadius, kRedOuter, kArcRed);
  art::arc_line(cr, s, low, high, kScaleRadius - 0.75, 1.5, art::kWhite);
  art::ticks(cr, s, low, high, minor, kMinorTick, kScaleRadius, 1.5, art::kWhite);
  art::ticks(cr, s, low, high, major, kMajorTick, kScaleRadius, 2, art::kWhite);
  for (const Label& label : labels)
    art::dial_number(cr, s, label.value, kLabelEdge, label.text, label_font(), art::kWhite);
  art::fill_circle(cr, s.pivot_x, s.pivot_y, 5, kHub);
  art::fill_circle(cr, s.pivot_x, s.pivot_y, 2, art::kGrey);
}

void load_factor_dial(cairo_t* cr) {
  // Red beyond the structural limits: from 4 up and from -2 down.
  dial(cr, kLoadFactor, -6, 10, 1, 2, {{4, 10}, {-6, -2}},
       {{-6, "-6"}, {-4, "4"}, {-2, "2"}, {0, "0"}, {2, "2"}, {4, "4"}, {6, "6"}, {8, "8"}, {10, "+10"}});
  art::text(cr, art::sans(12, true), kCaptionBlue, 112, 128, "G");
}

void angle_of_attack_dial(cairo_t* cr) {
  dial(cr, kAngleOfAttack, 0, 100, 10, 20, {{80, 100}},
       {{0, "0"}, {20, ".2"}, {40, ".4"}, {60, ".6"}, {80, ".8"}, {100, "1.0"}});
  // Below the dial, clear of its labels.
  art::text(cr, art::sans(11, true), kCaptionBlue, 212, 212, "AOA", art::Align::kRight);
}

// The rose turns with nothing: 0 (the wind on the nose) is up, FR.
void wind_rose(cairo_t* cr) {
  constexpr double kRing = 50;
  const art::Rgb ring = art::mix(art::kWhite, art::kNearBlack, 0.25);
  art::arc_line(cr, kWind, 0, 359.999, kRing, 1.5, ring);
  art::ticks(cr, kWind, 0, 330, 30, kRing, kRing + 5, 1.5, art::kWhite);
  art::ticks(cr, kWind, 0, 270, 90, kRing - 4, kRing + 7, 2, art::kWhite);
  const art::Font font = art::sans(12, true);
  for (Label label : {Label{0, "FR"}, {90, "R"}, {180, "RR"}, {270, "L"}})
    art::dial_label(cr, kWind, label.value, kRing + 16, label.text, font, art::kWhite);
  // Units after the wind numbers, which start at x 75 with their digits'
  // middles a third of the way down their 36-row boxes at y 214 and 238
  // (rows 226 and 250).
  const double digits = art::text_width(art::Font{art::Family::kSegment7, 18, 400}, "000");
  const art::Font unit = art::sans(10, true);
  art::text_centred(cr, unit, kCaptionBlue, 75 + digits + 10, 226, "KT");
  art::text_centred(cr, art::sans(16, true), kCaptionBlue, 75 + digits + 7, 248, "\u00B0");
}

void dial_faces(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1500, kWidth, kHeight);
  // A thin rule under the temperature row.
  art::line(cr, 4, 39.5, kWidth - 4, 39.5, 1, art::kDimGrey);
  load_factor_dial(cr);
  angle_of_attack_dial(cr);
  wind_rose(cr);
  sheet.add(0x1501, 4, 3);  // blank
}

// --- Wind arrow and bar pointers -----------------------------------------------------

void wind_arrow(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1800, 111, 15);
  const double mid = 7.5;
  // Head at the left end, the shaft through the pivot (55, 7), fletching at
  // the right end.
  art::triangle(cr, 0, mid, 18, 0.5, 18, 14.5, kArrowGreen);
  art::fill_rect(cr, 17, 6, 84, 3, kArrowGreen);
  art::set_colour(cr, kArrowGreen);
  cairo_set_line_width(cr, 2.5);
  for (double x : {96.0, 103.0}) {
    cairo_move_to(cr, x, mid);
    cairo_line_to(cr, x + 7, 1.5);
    cairo_move_to(cr, x, mid);
    cairo_line_to(cr, x + 7, 13.5);
  }
  cairo_stroke(cr);
}

// A bar pointer 59 pixels long from its pivot (0, 5): a tapered bar with a
// dark edge so that it reads over the white ticks, tip at the right end.
void bar_pointer(art::Sheet& sheet, uint32_t id, art::Rgb colour) {
  cairo_t* cr = sheet.add(id, 59, 11);
  auto shape = [cr](double grow) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 5.5 - 2 - grow);
    cairo_line_to(cr, 44, 5.5 - 3.5 - grow);
    cairo_line_to(cr, 58.5 + grow, 5.5);
    cairo_line_to(cr, 44, 5.5 + 3.5 + grow);
    cairo_line_to(cr, 0, 5.5 + 2 + grow);
    cairo_close_path(cr);
  };
  shape(1);
  art::set_colour(cr, art::kNearBlack);
  cairo_fill(cr);
  shape(0);
  art::set_colour(cr, colour);
  cairo_fill(cr);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x1300, kWidth, kHeight);  // all black
  dial_faces(sheet);
  wind_arrow(sheet);
  bar_pointer(sheet, 0x1900, kAoaYellow);
  bar_pointer(sheet, 0x2000, kLoadWhite);
}
