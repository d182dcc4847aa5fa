// Trim panel bitmaps. The background is black (the panel behind shows
// through); each control's three frames carry the whole control: the
// toggle switch with its lever centred, thrown left or thrown right; the
// knob marked RUD with its index up, turned left or turned right; the
// rocker switch level, pressed down at its lower end or pressed up at its
// upper end.
#include "art/art.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTurn = 40.0;  // degrees the knob turns to either side

// --- Toggle switch, 62 x 41 ------------------------------------------------

constexpr int kToggleWidth = 62;
constexpr int kToggleHeight = 41;
constexpr double kToggleX = 30.0;  // pivot of the lever
constexpr double kToggleY = 20.0;

enum class Lever { kCentre, kLeft, kRight };

void toggle_plate(cairo_t* cr) {
  art::set_colour(cr, art::kPanelDark);
  art::rounded_rect_path(cr, 1, 3, kToggleWidth - 2, kToggleHeight - 6, 6);
  cairo_fill(cr);
  // Direction marks either side of the lever.
  art::triangle(cr, 4, kToggleY, 10, kToggleY - 5, 10, kToggleY + 5, art::kWhite);
  art::triangle(cr, kToggleWidth - 4, kToggleY, kToggleWidth - 10, kToggleY - 5, kToggleWidth - 10,
                kToggleY + 5, art::kWhite);
  // The threaded bushing and its nut.
  art::fill_circle(cr, kToggleX, kToggleY, 9, art::kGrey);
  art::fill_circle(cr, kToggleX, kToggleY, 6.5, art::mix(art::kGrey, art::kNearBlack, 0.45));
}

void toggle_switch(cairo_t* cr, Lever lever) {
  toggle_plate(cr);
  const art::Rgb chrome = art::mix(art::kGrey, art::kWhite, 0.35);
  if (lever == Lever::kCentre) {
    // Seen end-on: the lever's tip stands straight out of the bushing.
    art::fill_circle(cr, kToggleX, kToggleY, 5, chrome);
    art::fill_circle(cr, kToggleX - 1.5, kToggleY - 1.5, 1.8, art::kWhite);
    return;
  }
  const double side = lever == Lever::kLeft ? -1.0 : 1.0;
  const double tip = kToggleX + side * 16.0;
  art::line(cr, kToggleX, kToggleY + 1, tip, kToggleY + 1, 5, art::kPanelDark);  // shadow
  art::line(cr, kToggleX, kToggleY, tip, kToggleY, 4, chrome);
  art::fill_circle(cr, tip, kToggleY, 4.5, chrome);
  art::fill_circle(cr, tip - 1.2, kToggleY - 1.5, 1.6, art::kWhite);
}

// --- RUD knob, 65 x 65 -------------------------------------------------------

constexpr int kKnobSize = 65;
constexpr double kKnobX = 32.5;
constexpr double kKnobY = 28.5;
constexpr double kKnobRadius = 20.0;

void rud_knob(cairo_t* cr, double turn) {
  art::fill_circle(cr, kKnobX, kKnobY, kKnobRadius + 4, art::kPanelDark);
  // Centre and limit marks round the knob.
  for (double mark : {-kTurn, 0.0, kTurn}) {
    const double a = (mark - 90.0) * std::numbers::pi / 180.0;
    art::line(cr, kKnobX + (kKnobRadius + 1) * std::cos(a), kKnobY + (kKnobRadius + 1) * std::sin(a),
              kKnobX + (kKnobRadius + 4) * std::cos(a), kKnobY + (kKnobRadius + 4) * std::sin(a), 1.5,
              art::kWhite);
  }
  art::knob(cr, kKnobX, kKnobY, kKnobRadius, turn - 90.0);
  art::text(cr, art::sans(11, true), art::kWhite, kKnobX, 62, "RUD", art::Align::kCentre);
  art::triangle(cr, 5, 57, 11, 53, 11, 61, art::kWhite);
  art::triangle(cr, kKnobSize - 5, 57, kKnobSize - 11, 53, kKnobSize - 11, 61, art::kWhite);
}

// --- Rocker switch, 34 x 44 ----------------------------------------------------

constexpr int kRockerWidth = 34;
constexpr int kRockerHeight = 44;

enum class Rocker { kLevel, kDown, kUp };

// One half of the rocker face: raised (lit from above) or pressed in.
void rocker_half(cairo_t* cr, double y, double h, bool pressed) {
  const art::Rgb face = pressed ? art::mix(art::kPanel, art::kNearBlack, 0.4) : art::kPanelLight;
  art::fill_rect(cr, 6, y, 22, h, face);
  if (!pressed) art::line(cr, 6, y + 0.5, 28, y + 0.5, 1, art::mix(face, art::kWhite, 0.4));
}

void rocker_switch(cairo_t* cr, Rocker rocker) {
  art::set_colour(cr, art::kPanelDark);
  art::rounded_rect_path(cr, 3, 1, kRockerWidth - 6, kRockerHeight - 2, 4);
  cairo_fill(cr);
  rocker_half(cr, 4, 17.5, rocker == Rocker::kUp);
  rocker_half(cr, 22.5, 17.5, rocker == Rocker::kDown);
  art::line(cr, 6, 22, 28, 22, 1, art::kNearBlack);  // the rocker's pivot line
  // Up and down marks on the two ends.
  const art::Rgb up = rocker == Rocker::kUp ? art::kGrey : art::kWhite;
  const art::Rgb down = rocker == Rocker::kDown ? art::kGrey : art::kWhite;
  art::triangle(cr, 17, 8, 12, 15, 22, 15, up);
  art::triangle(cr, 17, 36, 12, 29, 22, 29, down);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x2200, 232, 89);  // black: the frames carry the picture

  toggle_switch(sheet.add(0x1800, kToggleWidth, kToggleHeight), Lever::kCentre);
  toggle_switch(sheet.add(0x1801, kToggleWidth, kToggleHeight), Lever::kLeft);
  toggle_switch(sheet.add(0x1802, kToggleWidth, kToggleHeight), Lever::kRight);

  rud_knob(sheet.add(0x1900, kKnobSize, kKnobSize), 0.0);
  rud_knob(sheet.add(0x1901, kKnobSize, kKnobSize), -kTurn);
  rud_knob(sheet.add(0x1902, kKnobSize, kKnobSize), kTurn);

  rocker_switch(sheet.add(0x2100, kRockerWidth, kRockerHeight), Rocker::kLevel);
  rocker_switch(sheet.add(0x2101, kRockerWidth, kRockerHeight), Rocker::kDown);
  rocker_switch(sheet.add(0x2102, kRockerWidth, kRockerHeight), Rocker::kUp);
}
