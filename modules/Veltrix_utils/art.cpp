// Utility strip bitmaps. The background is the grey strip with the six
// buttons' engraved labels above a row of dark push buttons; the lit-legends
// frame repaints those labels backlit, for while the avionics are powered.
// Each lamp is a whole button face, 62 x 42, its legend dark or lit green.
#include "art/art.h"

#include <string>

namespace {

constexpr int kWidth = 621;
constexpr int kHeight = 111;
constexpr int kLampWidth = 62;
constexpr int kLampHeight = 42;
constexpr double kLampY = 56;

constexpr art::Rgb kFace{70, 74, 80};
constexpr art::Rgb kEngraved{150, 154, 160};  // unlit label paint
constexpr art::Rgb kBacklit{255, 246, 226};   // the labels' warm backlight
constexpr art::Rgb kLampGreen{70, 255, 90};

// A button's label over the button, from x to x + w.
struct Label {
  double x;
  double w;
  const char* text;  // lines separated by '\n'
};
constexpr Label kLabels[] = {
    {27, 62, "BRAKE\nHELP"}, {120, 138, "VOR 1 INPUT"}, {290, 62, "BARO"},
    {365, 62, "RADIO\nALT"}, {440, 62, "CALL\nOUT"},    {534, 62, "ANNUN.\nTEST"},
};
constexpr double kLabelTop = 12;
constexpr double kLabelHeight = 36;

// The lamp positions and the legend each button face carries.
struct Lamp {
  double x;
  const char* legend;
};
constexpr Lamp kLamps[] = {
    {27, "ON"}, {120, "NAV"}, {196, "GPS"}, {290, "SET"}, {365, "ON"}, {440, "ON"}, {534, "CHK"},
};

art::Font label_font() { return art::sans(10.5, true); }
art::Font legend_font() { return art::sans(12, true); }

void labels(cairo_t* cr, art::Rgb colour) {
  for (const Label& label : kLabels) {
    art::legend(cr, label.x, kLabelTop, label.w, kLabelHeight, label.text, label_font(), colour);
  }
  // VOR 1 INPUT spans its two lamps: a bracket under the words.
  const double y = kLabelTop + kLabelHeight / 2 + 10.5;
  art::line(cr, 126, y, 252, y, 1, colour);
  art::line(cr, 126.5, y, 126.5, y + 5, 1, colour);
  art::line(cr, 251.5, y, 251.5, y + 5, 1, colour);
}

// A push button face filling a lamp bitmap: a dark cap in a black well,
// its legend dark or lit.
void button_face(cairo_t* cr, double x, double y, const std::string& legend, bool lit) {
  art::set_colour(cr, art::kNearBlack);
  art::rounded_rect_path(cr, x, y, kLampWidth, kLampHeight, 4);
  cairo_fill(cr);
  const art::Rgb cap = lit ? art::mix(art::kPanelDark, kLampGreen, 0.06) : art::kPanelDark;
  art::set_colour(cr, cap);
  art::rounded_rect_path(cr, x + 3, y + 3, kLampWidth - 6, kLampHeight - 6, 3);
  cairo_fill(cr);
  // Light from above catches the cap's top edge.
  art::line(cr, x + 6, y + 3.5, x + kLampWidth - 6, y + 3.5, 1, art::mix(cap, art::kWhite, 0.3));
  art::line(cr, x + 6, y + kLampHeight - 3.5, x + kLampWidth - 6, y + kLampHeight - 3.5, 1,
            art::mix(cap, art::kNearBlack, 0.6));
  if (lit) {
    // The glow of the lamp behind the legend, then the legend itself.
    const art::Rgb glow = art::mix(cap, kLampGreen, 0.35);
    for (double dx : {-1.0, 1.0}) {
      for (double dy : {-1.0, 1.0}) {
        art::legend(cr, x + dx, y + dy, kLampWidth, kLampHeight, legend, legend_font(), glow);
      }
    }
    art::legend(cr, x, y, kLampWidth, kLampHeight, legend, legend_font(), kLampGreen);
  } else {
    art::legend(cr, x, y, kLampWidth, kLampHeight, legend, legend_font(), art::mix(cap, art::kDimGrey, 0.7));
  }
}

void background(cairo_t* cr) {
  art::bevel_panel(cr, 0, 0, kWidth, kHeight, kFace);
  for (auto [x, y] : {std::pair{8.0, 8.0}, {8.0, 103.0}, {613.0, 8.0}, {613.0, 103.0}})
    art::screw(cr, x, y, 3.5);
  labels(cr, kEngraved);
  for (const Lamp& lamp : kLamps) button_face(cr, lamp.x, kLampY, lamp.legend, false);
}

// The two frames of the lamp at `id`: dark then lit, or lit then dark.
void lamp(art::Sheet& sheet, uint32_t id, const char* legend, bool lit_first) {
  button_face(sheet.add(id, kLampWidth, kLampHeight), 0, 0, legend, lit_first);
  button_face(sheet.add(id + 1, kLampWidth, kLampHeight), 0, 0, legend, !lit_first);
}

}  // namespace

void art::draw(Sheet& sheet) {
  background(sheet.add(0x1800, kWidth, kHeight, 24));

  labels(sheet.add(0x2500, kWidth, kHeight), kBacklit);
  sheet.add(0x2501, 3, 2);  // placeholder frame: nothing shows

  lamp(sheet, 0x1300, "ON", false);   // BRAKE HELP
  lamp(sheet, 0x1400, "NAV", true);   // NAV lit while the input flag is 0
  lamp(sheet, 0x2000, "GPS", false);  // GPS lit while it is 1
  lamp(sheet, 0x2100, "SET", false);  // BARO
  lamp(sheet, 0x1200, "ON", false);   // RADIO ALT
  lamp(sheet, 0x1900, "ON", false);   // CALL OUT
  lamp(sheet, 0x2200, "CHK", false);  // ANNUN. TEST
}
