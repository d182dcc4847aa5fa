// Radio stack bitmaps. The face is a rack of six units, each on its own
// faceplate with screws at its ends: four frequency units (a display window
// with the S, +, -, +, - buttons below it, MHz and kHz under the pairs), the
// transponder and ADF unit (one window, four and three +/- digit columns)
// and the audio-select unit with its eight buttons. The face carries every
// button with an engraved, unlit legend; the lit-legends overlay repeats the
// S, + and - buttons with bright legends, and each audio-select light is its
// button face with a grey (unlit) or green (lit) label and indicator.
#include "art/art.h"

#include <string>

namespace {

using art::Rgb;

constexpr int kWidth = 341;
constexpr int kHeight = 629;

constexpr Rgb kRack{20, 21, 23};  // between the units
constexpr Rgb kFace{60, 63, 68};
constexpr Rgb kGlassDark{10, 13, 12};
constexpr Rgb kButtonFace{38, 40, 44};
constexpr Rgb kEngraved{104, 107, 112};   // unlit legends
constexpr Rgb kLitLegend{236, 238, 240};  // backlit legends
constexpr Rgb kCaption{150, 154, 160};    // MHz, kHz, unit names
constexpr Rgb kLightGreen{40, 255, 60};
constexpr Rgb kLightOff{70, 74, 70};

// The units: top and bottom edges of each faceplate.
struct Unit {
  double top;
  double bottom;
};
constexpr Unit kUnits[] = {{2, 105}, {107, 198}, {200, 291}, {293, 385}, {387, 506}, {508, 627}};

// Display windows: centred on their strings' digits, which the host stands
// a third of the way down their 42-row boxes (string y + 14).
constexpr double kWindowLeft = 26;
constexpr double kWindowRight = 319;
constexpr double kWindowHalfHeight = 16;
constexpr double kWindowCentres[] = {37, 129, 223, 316, 409};

// The frequency units' buttons: S, left +, left -, right +, right -, by
// their centres across; their tops by unit.
constexpr double kButtonWidth = 20;
constexpr double kButtonHeight = 28;
constexpr double kFrequencyButtonCentres[] = {169.5, 201, 233, 264, 295.5};
constexpr double kFrequencyButtonTops[] = {63, 156, 249, 343};

// The transponder and ADF digit columns; + above -.
constexpr double kDigitButtonSize = 20;
constexpr double kTransponderColumns[] = {45, 76.5, 108, 139.5};
constexpr double kAdfColumns[] = {232.5, 264.5, 295.5};
constexpr double kDigitPlusTop = 439;
constexpr double kDigitMinusTop = 469;

// The audio-select buttons: the light bitmaps' size and places.
constexpr int kLightWidth = 62;
constexpr int kLightHeight = 42;
struct AudioButton {
  uint32_t bitmap;
  double x, y;
  const char* label;
};
constexpr AudioButton kAudioButtons[] = {
    {0x2600, 27, 515, "CM1"},  {0x2700, 27, 565, "CM2"},  {0x2400, 102, 515, "BTH"},
    {0x2900, 102, 565, "MKR"}, {0x2800, 177, 515, "NV1"}, {0x3100, 177, 565, "NV2"},
    {0x3000, 252, 515, "DME"}, {0x3300, 252, 565, "ADF"},
};

enum class Legend { kSwap, kPlus, kMinus };

// A button face: rounded, lighter at the top, with a dark rim.
void button_face(cairo_t* cr, double x, double y, double w, double h) {
  art::set_colour(cr, art::mix(kButtonFace, art::kNearBlack, 0.6));
  art::rounded_rect_path(cr, x, y, w, h, 3);
  cairo_fill(cr);
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, y + 1, 0, y + h - 1);
  const Rgb top = art::mix(kButtonFace, art::kWhite, 0.16),
            bottom = art::mix(kButtonFace, art::kNearBlack, 0.2);
  cairo_pattern_add_color_stop_rgb(shade, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0);
  cairo_pattern_add_color_stop_rgb(shade, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0);
  cairo_set_source(cr, shade);
  art::rounded_rect_path(cr, x + 1, y + 1, w - 2, h - 2, 2.5);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  art::line(cr, x + 3, y + 1.5, x + w - 3, y + 1.5, 1, art::mix(kButtonFace, art::kWhite, 0.3));
}

// The legend of a small button: S, or a plus or minus drawn as bars.
void button_legend(cairo_t* cr, double x, double y, double w, double h, Legend legend, Rgb c) {
  const double cx = x + w / 2, cy = y + h / 2;
  switch (legend) {
    case Legend::kSwap: art::text_centred(cr, art::sans(13, true), c, cx, cy, "S"); break;
    case Legend::kPlus:
      art::fill_rect(cr, cx - 4, cy - 1, 8, 2, c);
      art::fill_rect(cr, cx - 1, cy - 4, 2, 8, c);
      break;
    case Legend::kMinus: art::fill_rect(cr, cx - 4, cy - 1, 8, 2, c); break;
  }
}

void small_button(cairo_t* cr, double x, double y, double w, double h, Legend legend, Rgb c) {
  button_face(cr, x, y, w, h);
  button_legend(cr, x, y, w, h, legend, c);
}

// Every S, + and - button of the stack, with its legend in `c`: the face
// draws them engraved, the lit-legends overlay bright.
void legend_buttons(cairo_t* cr, Rgb c) {
  constexpr Legend kRow[] = {Legend::kSwap, Legend::kPlus, Legend::kMinus, Legend::kPlus, Legend::kMinus};
  for (double top : kFrequencyButtonTops) {
    for (int i = 0; i < 5; ++i)
      small_button(cr, kFrequencyButtonCentres[i] - kButtonWidth / 2, top, kButtonWidth, kButtonHeight,
                   kRow[i], c);
  }
  auto digit_column = [&](double centre) {
    const double left = centre - kDigitButtonSize / 2;
    small_button(cr, left, kDigitPlusTop, kDigitButtonSize, kDigitButtonSize, Legend::kPlus, c);
    small_button(cr, left, kDigitMinusTop, kDigitButtonSize, kDigitButtonSize, Legend::kMinus, c);
  };
  for (double centre : kTransponderColumns) digit_column(centre);
  for (double centre : kAdfColumns) digit_column(centre);
}

// An audio-select button at (x, y) in its light's size, its label in
// `label` and its indicator bar in `indicator`.
void audio_button(cairo_t* cr, double x, double y, const char* label, Rgb label_colour, Rgb indicator) {
  button_face(cr, x, y, kLightWidth, kLightHeight);
  art::fill_rect(cr, x + 21, y + 6, 20, 4, art::mix(indicator, art::kNearBlack, 0.35));
  art::fill_rect(cr, x + 22, y + 7, 18, 2, indicator);
  art::text_centred(cr, art::sans(14, true), label_colour, x + kLightWidth / 2.0, y + 26, label);
}

// A display window sunk into the faceplate: a dark rim, then the glass with
// a faint sheen along its top.
void display_window(cairo_t* cr, double centre) {
  const double top = centre - kWindowHalfHeight, height = 2 * kWindowHalfHeight;
  const double width = kWindowRight - kWindowLeft;
  art::set_colour(cr, art::mix(kFace, art::kNearBlack, 0.7));
  art::rounded_rect_path(cr, kWindowLeft - 3, top - 3, width + 6, height + 6, 4);
  cairo_fill(cr);
  art::line(cr, kWindowLeft - 2, top + height + 2.5, kWindowRight + 2, top + height + 2.5, 1,
            art::mix(kFace, art::kWhite, 0.25));
  cairo_pattern_t* glass = cairo_pattern_create_linear(0, top, 0, top + height);
  const Rgb sheen = art::mix(kGlassDark, art::kWhite, 0.07);
  cairo_pattern_add_color_stop_rgb(glass, 0, sheen.r / 255.0, sheen.g / 255.0, sheen.b / 255.0);
  cairo_pattern_add_color_stop_rgb(glass, 0.35, kGlassDark.r / 255.0, kGlassDark.g / 255.0,
                                   kGlassDark.b / 255.0);
  cairo_pattern_add_color_stop_rgb(glass, 1, kGlassDark.r / 255.0, kGlassDark.g / 255.0,
                                   kGlassDark.b / 255.0);
  cairo_set_source(cr, glass);
  art::rounded_rect_path(cr, kWindowLeft, top, width, height, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(glass);
}

void faceplate(cairo_t* cr, const Unit& unit) {
  art::bevel_panel(cr, 2, unit.top, kWidth - 4, unit.bottom - unit.top, kFace);
  const double cy = (unit.top + unit.bottom) / 2;
  art::screw(cr, 12, cy, 4);
  art::screw(cr, kWidth - 12, cy, 4);
}

void caption(cairo_t* cr, double cx, double cy, const char* text) {
  art::text_centred(cr, art::sans(9, true), kCaption, cx, cy, text);
}

void draw_face(cairo_t* cr) {
  art::fill_rect(cr, 0, 0, kWidth, kHeight, kRack);
  for (const Unit& unit : kUnits) faceplate(cr, unit);
  for (double centre : kWindowCentres) display_window(cr, centre);
  legend_buttons(cr, kEngraved);

  // Under each frequency unit's pairs: the whole and the fractional step.
  for (double top : kFrequencyButtonTops) {
    const double y = top + kButtonHeight + 7;
    caption(cr, (kFrequencyButtonCentres[1] + kFrequencyButtonCentres[2]) / 2, y, "MHz");
    caption(cr, (kFrequencyButtonCentres[3] + kFrequencyButtonCentres[4]) / 2, y, "kHz");
  }
  // The unit names, engraved below the active frequency: they read also
  // while the displays are dark.
  constexpr const char* kUnitNames[] = {"COM 1", "COM 2", "NAV 1", "NAV 2"};
  for (int i = 0; i < 4; ++i)
    art::text(cr, art::sans(10, true), kCaption, kWindowLeft + 4, kFrequencyButtonTops[i] + 18,
              kUnitNames[i]);
  caption(cr, (kTransponderColumns[0] + kTransponderColumns[3]) / 2, kDigitMinusTop + kDigitButtonSize + 8,
          "XPDR CODE");
  caption(cr, (kAdfColumns[0] + kAdfColumns[2]) / 2, kDigitMinusTop + kDigitButtonSize + 8, "ADF kHz");
  art::text(cr, art::sans(8, true), kCaption, kWindowLeft + 4, 14, "BRIMHAVEN AVIONICS");

  // The audio-select buttons, unlit and unpowered: engraved labels, dark bars.
  for (const AudioButton& b : kAudioButtons) audio_button(cr, b.x, b.y, b.label, kEngraved, kLightOff);
}

}  // namespace

void art::draw(Sheet& sheet) {
  draw_face(sheet.add(0x3800, kWidth, kHeight, 24));
  // The lit legends over the face; the second frame is not shipped.
  legend_buttons(sheet.add(0x3900, kWidth, kHeight), kLitLegend);
  for (const AudioButton& b : kAudioButtons) {
    audio_button(sheet.add(b.bitmap, kLightWidth, kLightHeight), 0, 0, b.label, kGrey, kLightOff);
    audio_button(sheet.add(b.bitmap + 1, kLightWidth, kLightHeight), 0, 0, b.label, kLightGreen, kLightGreen);
  }
}
