// Water rudder bitmaps: a small panel plate with a vertical slot, and the
// knob at the bottom (low) or the top (high) of the slot.
#include "art/art.h"

namespace {

constexpr int kWidth = 31;
constexpr int kHeight = 34;
constexpr double kSlotX = 15.5;

void knob_at(cairo_t* cr, double y) {
  art::fill_circle(cr, kSlotX, y + 1, 7, art::kPanelDark);  // shadow
  art::fill_circle(cr, kSlotX, y, 7, art::from_hex(0x2E6FB8));
  art::fill_circle(cr, kSlotX - 2, y - 2, 2.5, art::mix(art::from_hex(0x2E6FB8), art::kWhite, 0.5));
}

}  // namespace

void art::draw(Sheet& sheet) {
  cairo_t* plate = sheet.add(0x1300, kWidth, kHeight);
  bevel_panel(plate, 0, 0, kWidth, kHeight);
  set_colour(plate, kPanelDark);
  rounded_rect_path(plate, kSlotX - 3, 5, 6, 24, 3);
  cairo_fill(plate);
  line(plate, 3, 6.5, 8, 6.5, 1, kWhite);    // high
  line(plate, 3, 27.5, 8, 27.5, 1, kWhite);  // low

  knob_at(sheet.add(0x2000, kWidth, kHeight), 25);
  knob_at(sheet.add(0x2001, kWidth, kHeight), 9);
}
