// Clock background: a grey panel with screws and line captions on its left
// half and the dark display window on its right half, behind the three
// lines of red digits (the fields run from x 171; the host stands their
// digits a third of the way down their 42-row boxes at y 22, 48 and 74, so
// the lines' middles are the rows 36, 62 and 88).
#include "art/art.h"

namespace {

constexpr int kWidth = 341;
constexpr int kHeight = 128;
constexpr art::Rgb kFace{118, 121, 126};
constexpr art::Rgb kWindow{16, 13, 13};  // dark, but not the transparent black

constexpr double kWindowX = 163;
constexpr double kWindowY = 13;  // the window's middle on the middle line's
constexpr double kWindowW = 172;
constexpr double kWindowH = 98;
constexpr double kLineCentres[] = {36, 62, 88};
constexpr const char* kCaptions[] = {"LOCAL", "UTC", "DATE"};

}  // namespace

void art::draw(Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1300, kWidth, kHeight, 24);
  bevel_panel(cr, 0, 0, kWidth, kHeight, kFace);
  for (auto [x, y] : {std::pair{9.0, 9.0}, {9.0, 119.0}, {332.0, 9.0}, {332.0, 119.0}}) screw(cr, x, y, 4);

  // The window sits in a recessed frame, darker at its top and left edges.
  bevel_panel(cr, kWindowX - 4, kWindowY - 4, kWindowW + 8, kWindowH + 8, mix(kFace, kNearBlack, 0.55));
  set_colour(cr, kWindow);
  rounded_rect_path(cr, kWindowX, kWindowY, kWindowW, kWindowH, 3);
  cairo_fill(cr);

  for (int i = 0; i < 3; ++i) {
    text(cr, sans(13, true), kWhite, 148, kLineCentres[i] + 5, kCaptions[i], Align::kRight);
    line(cr, 150, kLineCentres[i] + 0.5, 156, kLineCentres[i] + 0.5, 1, kWhite);
  }
}
