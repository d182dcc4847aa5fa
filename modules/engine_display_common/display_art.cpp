#include "modules/engine_display_common/display_art.h"

#include <string>

namespace engine_display_art {

namespace {

constexpr art::Rgb kFrameGrey{110, 112, 116};
constexpr art::Rgb kWaterBlue = art::from_word(0xFF871C);  // the captions' blue

constexpr int kBarWidth = 8;
constexpr int kBarWindow = 74;
constexpr int kPointerWidth = 14;
constexpr int kPointerHeight = 13;
// 13 / 2 = 6.5, half a pixel into the seventh row, so a one-pixel line centred there fills that
// row exactly.
constexpr double kPointerTip = kPointerHeight / 2.0;  // the tip's row centre, from the pointer's top

// The slider scales of the pointers (gauge pixels per token unit).
constexpr double kSpoilerScale = -73.0 / 16384;
// 40 degrees x 1.825 = 73 pixels, which runs from the first to the last row of the 74-pixel bar
// window.
constexpr double kFlapScale = 1.825;
constexpr double kSpoilerUnit = 273;  // token units per spoiler degree

void box_frame(art::Sheet& sheet, uint32_t id, const std::string& word, art::Rgb colour) {
  cairo_t* cr = sheet.add(id, 67, 27);
  art::boxed_word(cr, 0, 0, 67, 27, word, art::sans(15, true), colour, colour, 1.5);
}

std::string number(int value) { return std::to_string(value); }

}  // namespace

art::Font scale_font() { return art::sans(10); }

// The strip is twice the window's height and only one half is white, so sliding it behind the mask
// changes how much white shows. A 148-pixel strip gives a half and a mask of 74. The mask takes
// the id after the strip's, so that id must be free.
void bar(art::Sheet& sheet, uint32_t strip, int width, int strip_height, Fill fill) {
  cairo_t* cr = sheet.add(strip, width, strip_height);
  const int half = strip_height / 2;
  art::fill_rect(cr, 0, fill == Fill::kFromBottom ? half : 0, width, half, art::kWhite);
  cairo_t* mask = sheet.add(strip + 1, width, half);
  art::fill_rect(mask, 0, 0, width, half, art::kGlass);
}

void pointer_right(art::Sheet& sheet, uint32_t id) {
  cairo_t* cr = sheet.add(id, kPointerWidth, kPointerHeight);
  art::triangle(cr, 0.5, 0.5, kPointerWidth, kPointerTip, 0.5, kPointerHeight - 0.5, art::kWhite);
}

void pointer_left(art::Sheet& sheet, uint32_t id) {
  cairo_t* cr = sheet.add(id, kPointerWidth, kPointerHeight);
  art::triangle(cr, kPointerWidth - 0.5, 0.5, 0, kPointerTip, kPointerWidth - 0.5, kPointerHeight - 0.5,
                art::kWhite);
}

// The order of the ids is the frame order of the icon: 0 is down, 1 in transit, 2 up.
void gear_box(art::Sheet& sheet, uint32_t first) {
  box_frame(sheet, first, "DOWN", art::kGreen);
  box_frame(sheet, first + 1, "TRNST", art::kYellow);
  box_frame(sheet, first + 2, "UP", art::kWhite);
}

void water_rudder_box(art::Sheet& sheet) {
  box_frame(sheet, 0x4000, "UP", art::kWhite);
  box_frame(sheet, 0x4001, "DOWN", kWaterBlue);
}

void water_rudder_label(cairo_t* cr, At box) {
  constexpr double kGap = 4;  // between the label and the box
  const art::Font font = art::sans(11, true);
  const std::string label = "W/RUD";
  const double baseline = box.y + 27 / 2.0 + 4;  // the capitals centred on the box's middle
  art::text(cr, font, kWaterBlue, box.x - kGap - art::text_width(font, label), baseline, label);
}

// Starting one pixel up and left and growing by two keeps the one-pixel line off the window: an 8
// x 74 bar gets a 10 x 76 frame.
void bar_frame(cairo_t* cr, At window, int w, int h) {
  art::frame_rect(cr, window.x - 1, window.y - 1, w + 2, h + 2, 1, kFrameGrey);
}

void spoiler_and_flap_scales(cairo_t* cr, const Column& column) {
  const art::Font font = scale_font();
  bar_frame(cr, column.left_bar, kBarWidth, kBarWindow);
  bar_frame(cr, column.right_bar, kBarWidth, kBarWindow);
  bar_frame(cr, column.flap_bar, kBarWidth, kBarWindow);

  // Spoiler degrees s: the pointers' tips stand at s x 273 token units.
  const double left_edge = column.left_bar.x + kBarWidth + 1;
  const double right_edge = column.right_bar.x - 1;
  for (int s = 0; s <= 60; s += 10) {
    // The scale is negative, so larger angles stand higher. For s = 30 the tip moves 30 x 273 x 73
    // / 16384 = 36.49 pixels up, to 29.99 above spoiler_pointer_y once the 6.5 tip offset is
    // added.
    const double row = column.spoiler_pointer_y + kPointerTip + kSpoilerScale * s * kSpoilerUnit;
    art::line(cr, left_edge, row, left_edge + 4, row, 1, art::kWhite);
    art::line(cr, right_edge - 4, row, right_edge, row, 1, art::kWhite);
    art::text_centred(cr, font, art::kWhite, (left_edge + right_edge) / 2, row, number(s));
  }

  // Flap detents d: the pointer's tip stands d x 1.825 pixels down. The
  // numbers keep clear of their marks, or "-10" reads as minus ten.
  const double flap_edge = column.flap_bar.x + kBarWidth + 1;
  // Measuring one capital gives all the numbers the same vertical shift, whatever their digits.
  const art::TextExtents capital = art::measure_text(font, U"H");
  for (int d = 0; d <= 40; d += 10) {
    // For d = 20 the row is 6.5 + 36.5 = 43 pixels below flap_pointer_y.
    const double row = column.flap_pointer_y + kPointerTip + kFlapScale * d;
    art::line(cr, flap_edge, row, flap_edge + 4, row, 1, art::kWhite);
    art::text(cr, font, art::kWhite, flap_edge + 8, row - capital.ink_top / 2, number(d));
  }
}

}  // namespace engine_display_art
