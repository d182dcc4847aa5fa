// Panel background: the bezel of the primary flight display. Its black
// display area (transparent) lets the flight instruments placed inside it
// show; the frame carries soft keys, two knobs and its screws.
#include "art/art.h"

namespace {

constexpr int kWidth = 736;
constexpr int kHeight = 770;
// The display area: the flight instruments are laid out inside it.
constexpr double kAreaX = 38;
constexpr double kAreaY = 38;
constexpr double kAreaW = 660;
constexpr double kAreaH = 652;
// The row of twelve soft keys in the frame under the display.
constexpr double kKeysX = 69;
constexpr double kKeysY = 727;
constexpr double kKeyW = 26;
constexpr double kKeyH = 24;
constexpr double kKeyPitch = 52;

}  // namespace

void art::draw(Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1400, kWidth, kHeight);

  // Frame with a soft vertical shading.
  cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(face, 0, 0.30, 0.31, 0.34);
  cairo_pattern_add_color_stop_rgb(face, 1, 0.19, 0.20, 0.22);
  cairo_set_source(cr, face);
  rounded_rect_path(cr, 1, 1, kWidth - 2, kHeight - 2, 18);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  set_colour(cr, mix(kPanel, kWhite, 0.3));
  cairo_set_line_width(cr, 1.5);
  rounded_rect_path(cr, 1.5, 1.5, kWidth - 3, kHeight - 3, 18);
  cairo_stroke(cr);

  // Recess round the display, then the display itself (black: transparent).
  set_colour(cr, kPanelDark);
  rounded_rect_path(cr, kAreaX - 6, kAreaY - 6, kAreaW + 12, kAreaH + 12, 8);
  cairo_fill(cr);
  set_colour(cr, mix(kPanelDark, kWhite, 0.12));
  cairo_set_line_width(cr, 1);
  rounded_rect_path(cr, kAreaX - 5.5, kAreaY - 5.5, kAreaW + 11, kAreaH + 11, 8);
  cairo_stroke(cr);
  set_colour(cr, kBlack);
  cairo_rectangle(cr, kAreaX, kAreaY, kAreaW, kAreaH);
  cairo_fill(cr);

  // Soft keys under the display. Only the CDI key, the eighth, carries a
  // legend: the panel places the HSI so that its navigation-source click
  // area covers exactly this key, and no other key has a function.
  const Font legend_font = sans(9, true);
  constexpr int kCdiKey = 7;
  for (int i = 0; i < 12; ++i) {
    const double x = kKeysX + i * kKeyPitch;
    button(cr, x, kKeysY, kKeyW, kKeyH, "", legend_font, false);
    if (i == kCdiKey) text(cr, legend_font, kGrey, x + kKeyW / 2, kKeysY - 6, "CDI", Align::kCentre);
  }
  text(cr, sans(11, true), kGrey, kWidth / 2.0, 26, "VELTRIX", Align::kCentre);

  // Volume and range knobs in the lower corners, screws in the corners.
  knob(cr, 34, 730, 17, -60);
  knob(cr, kWidth - 34, 730, 17, -120);
  screw(cr, 14, 14, 5);
  screw(cr, kWidth - 14, 14, 5);
  screw(cr, 14, kHeight - 14, 5);
  screw(cr, kWidth - 14, kHeight - 14, 5);
  text(cr, sans(10, true), kGrey, kAreaX + 4, 26, "PFD", Align::kLeft);
}
