// Parking brake bitmaps: a black background and the red T-handle, in (flat
// across the panel) and pulled (nearer, larger, with its shaft showing)
// and turned upright to lock.
#include "art/art.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kWidth = 91;
constexpr int kHeight = 65;
constexpr double kCentreX = 45.5;
constexpr double kCentreY = 30.0;
constexpr art::Rgb kHandle{178, 28, 24};

void escutcheon(cairo_t* cr) {
  art::fill_circle(cr, kCentreX, kCentreY, 11, art::kPanelLight);
  art::fill_circle(cr, kCentreX, kCentreY, 8, art::kPanelDark);
}

// The T-bar, `length` long and `thickness` thick, turned by `angle` degrees.
void handle(cairo_t* cr, double length, double thickness, double angle) {
  cairo_save(cr);
  cairo_translate(cr, kCentreX, kCentreY);
  cairo_rotate(cr, angle * std::numbers::pi / 180.0);
  art::set_colour(cr, art::mix(kHandle, art::kNearBlack, 0.35));
  art::rounded_rect_path(cr, -length / 2, -thickness / 2 + 1.5, length, thickness, thickness / 2);
  cairo_fill(cr);
  art::set_colour(cr, kHandle);
  art::rounded_rect_path(cr, -length / 2, -thickness / 2, length, thickness - 1.5, thickness / 2);
  cairo_fill(cr);
  art::line(cr, -length / 2 + thickness / 2, -thickness / 2 + 2.5, length / 2 - thickness / 2,
            -thickness / 2 + 2.5, 1.5, art::mix(kHandle, art::kWhite, 0.45));
  cairo_restore(cr);
}

void caption(cairo_t* cr) {
  art::text(cr, art::sans(9, true), art::kWhite, kCentreX, 62, "PARK BRAKE", art::Align::kCentre);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x100, kWidth, kHeight);  // black: the frames carry the picture

  cairo_t* in = sheet.add(0x1100, kWidth, kHeight);
  escutcheon(in);
  handle(in, 62, 14, 0);
  caption(in);

  cairo_t* pulled = sheet.add(0x1101, kWidth, kHeight);
  escutcheon(pulled);
  // Pulled out toward the pilot: the shaft shows beside the handle, which
  // casts its shadow on the panel.
  art::fill_rect(pulled, kCentreX - 4, kCentreY, 18, 8, art::kGrey);
  art::line(pulled, kCentreX, kCentreY + 2.5, kCentreX + 14, kCentreY + 2.5, 1.5, art::kWhite);
  cairo_save(pulled);
  cairo_translate(pulled, 5, 4);
  art::set_colour(pulled, art::kPanelDark);
  art::rounded_rect_path(pulled, kCentreX - 8, kCentreY - 27, 16, 54, 8);
  cairo_fill(pulled);
  cairo_restore(pulled);
  handle(pulled, 54, 16, 90);
  caption(pulled);
}
