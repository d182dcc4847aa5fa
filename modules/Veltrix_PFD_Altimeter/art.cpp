// The altimeter's bitmaps: the black background, the altitude tape and its
// window with the altitude box, the radar altimeter's ground marker, the
// selected-altitude bug, the vertical speed scale, the climb and descent
// bars and the vertical speed bug.
#include "art/art.h"

#include <cmath>
#include <string>

namespace {

constexpr art::Rgb kSky = art::from_hex(0x1F255F);     // the tape above 0 feet
constexpr art::Rgb kGround = art::from_hex(0x452516);  // below 0 feet
constexpr art::Rgb kBoxBlue = art::from_hex(0x1C87FF);
constexpr art::Rgb kRadarYellow = art::from_hex(0xFFEC00);
constexpr art::Rgb kScaleBlue = art::from_hex(0x1F255F);
constexpr art::Rgb kEdgeGrey{96, 100, 108};

// The tape as its element reads it: y range 70160 (first) to -1500
// (second), a 75 x 18342 strip behind a 310-row window whose centre row
// 155 is the row of the current altitude.
constexpr int kTapeWidth = 75;
constexpr int kTapeHeight = 18342;
constexpr int kTapeWindowWidth = 114;
constexpr int kTapeWindowHeight = 310;
constexpr int kPointerRow = 155;
constexpr double kFirstBound = 70160;
constexpr double kSecondBound = -1500;

// The strip row of an altitude mark: the row on the window's centre row
// when the tape callback returns that altitude. The marks beyond the range
// (down to -2000 and up to 70600) continue the same spacing, so that they
// show where the strip stops at its ends.
int tape_row(double feet) {
  const double travel = kTapeHeight - kTapeWindowHeight;
  return static_cast<int>(
      std::lround(kPointerRow + (kFirstBound - feet) / (kFirstBound - kSecondBound) * travel));
}

constexpr int kLowestMark = -2000;
constexpr int kHighestMark = 70600;

// Marks on the tape's left edge, pointing at by the box's pointer; labels
// right-aligned near the tape's right edge.
constexpr int kMinorTick = 7;
constexpr int kMajorTick = 13;
constexpr double kLabelRight = 71;

// The baseline that centres digits on row `row`'s centre.
double digit_baseline(const art::Font& font, double row) {
  return row + 0.5 - art::measure_text(font, U"0").ink_top / 2;
}

void altitude_tape(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x100, kTapeWidth, kTapeHeight);
  const int zero = tape_row(0);
  art::fill_rect(cr, 0, 0, kTapeWidth, zero, kSky);
  art::fill_rect(cr, 0, zero, kTapeWidth, kTapeHeight - zero, kGround);

  const art::Font font = art::sans(13, true);
  for (int feet = kLowestMark; feet <= kHighestMark; feet += 100) {
    const int row = tape_row(feet);
    const bool labelled = feet % 200 == 0;
    art::fill_rect(cr, 0, row, labelled ? kMajorTick : kMinorTick, 1, art::kWhite);
    if (labelled) {
      art::text(cr, font, art::kWhite, kLabelRight, digit_baseline(font, row), std::to_string(feet),
                art::Align::kRight);
    }
  }
}

// The altitude box that the readout's digits sit in, round the centre rows
// as the airspeed's box is (rows 134 to 176; the readout's box runs from
// x 30, rows 138 to 187, its digits in the upper part level with the centre
// row), with the white pointer on its left whose tip points at the tape
// marks on the centre row.
constexpr double kBoxLeft = 26;
constexpr double kBoxTop = 134;
constexpr double kBoxBottom = 177;
constexpr double kBoxRight = kTapeWindowWidth;
constexpr double kPointerTip = kMajorTick + 1;

// The tape shows through the rows of the ground marker's and the bug's
// windows; the text rows above and below stay clear of it.
constexpr int kTapeTop = 38;
constexpr int kTapeBottom = 274;

void tape_window(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x101, kTapeWindowWidth, kTapeWindowHeight);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  art::fill_rect(cr, 0, kTapeTop, kTapeWidth, kTapeBottom - kTapeTop, art::kGlass);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  art::fill_rect(cr, kTapeWidth, kTapeTop, 1, kTapeBottom - kTapeTop, kEdgeGrey);

  // The box covers the tape behind the digits; its outline is two pixels.
  art::fill_rect(cr, kBoxLeft, kBoxTop, kBoxRight - kBoxLeft, kBoxBottom - kBoxTop, art::kNearBlack);
  art::fill_rect(cr, kBoxLeft, kBoxTop, kBoxRight - kBoxLeft, 2, kBoxBlue);
  art::fill_rect(cr, kBoxLeft, kBoxBottom - 2, kBoxRight - kBoxLeft, 2, kBoxBlue);
  art::fill_rect(cr, kBoxLeft, kBoxTop, 2, kBoxBottom - kBoxTop, kBoxBlue);
  art::fill_rect(cr, kBoxRight - 2, kBoxTop, 2, kBoxBottom - kBoxTop, kBoxBlue);
  const double tip = kPointerRow + 0.5;
  art::triangle(cr, kPointerTip, tip, kBoxLeft + 1, tip - 6, kBoxLeft + 1, tip + 6, art::kWhite);
}

// The ground marker: a hatched yellow line on row 238 and a yellow line from
// it down the tape's right edge; rows above it stay clear. At radar height 0
// the line lies level with the current altitude.
constexpr int kMarkerWidth = 75;
constexpr int kMarkerHeight = 474;
constexpr int kMarkerWindowHeight = 236;
constexpr int kGroundRow = 238;

void ground_marker(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1200, kMarkerWidth, kMarkerHeight);
  art::fill_rect(cr, 0, kGroundRow, kMarkerWidth, 2, kRadarYellow);
  // Hatching below the line, leaning back like a ground symbol.
  cairo_save(cr);
  cairo_rectangle(cr, 0, kGroundRow + 2, kMarkerWidth, 8);
  cairo_clip(cr);
  for (int x = -8; x < kMarkerWidth; x += 6) {
    art::line(cr, x + 8, kGroundRow + 2, x, kGroundRow + 10, 1.5, kRadarYellow);
  }
  cairo_restore(cr);
  art::fill_rect(cr, kMarkerWidth - 3, kGroundRow, 3, kMarkerHeight - kGroundRow, kRadarYellow);

  cairo_t* window = sheet.add(0x1201, kMarkerWidth, kMarkerWindowHeight);
  art::fill_rect(window, 0, 0, kMarkerWidth, kMarkerWindowHeight, art::kGlass);
}

// The selected-altitude bug: a magenta block on the tape's left edge with a
// notch pointing at the selected altitude, centred on the strip's middle row.
constexpr int kBugWidth = 21;
constexpr int kBugHeight = 474;
constexpr int kBugWindowHeight = 236;
constexpr int kBugWindowTop = 38;  // the window's gauge row

void altitude_bug(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1400, kBugWidth, kBugHeight);
  // The row on the pointer row when the altitude is the selected one (value
  // 460, half the travel): 117 + 119 = 236, the strip's middle row.
  const double centre = (kPointerRow - kBugWindowTop) + (kBugHeight - kBugWindowHeight) / 2.0 + 0.5;
  art::set_colour(cr, art::kMagenta);
  cairo_move_to(cr, 0, centre - 10);
  cairo_line_to(cr, 11, centre - 10);
  cairo_line_to(cr, 11, centre - 4);
  cairo_line_to(cr, 5, centre);
  cairo_line_to(cr, 11, centre + 4);
  cairo_line_to(cr, 11, centre + 10);
  cairo_line_to(cr, 0, centre + 10);
  cairo_close_path(cr);
  cairo_fill(cr);

  cairo_t* window = sheet.add(0x1401, kBugWidth, kBugWindowHeight);
  art::fill_rect(window, 0, 0, kBugWidth, kBugWindowHeight, art::kGlass);
}

// The vertical speed scale, placed at gauge x 120: the bars run in gauge
// columns 141 to 146 (scale columns 21 to 26), both from the centre row 155;
// 110 pixels are 3000 per minute.
constexpr int kScaleWidth = 32;
constexpr int kScaleHeight = 275;
constexpr int kScaleCentreRow = 155;
constexpr double kScaleBarLeft = 21;
constexpr double kBarPixelsPerThousand = 110.0 / 3;
// The scale's face runs from column 4. The altitude box closes inside the
// tape window: the six columns between the window and this scale belong
// to no bitmap, so a box reaching over them would show a gap.
constexpr double kScaleLeft = 4;
constexpr double kScaleLabelRight = 12.5;

double scale_row(double thousands) { return kScaleCentreRow + 0.5 - thousands * kBarPixelsPerThousand; }

void scale_face(cairo_t* cr) {
  const double top = 28, bottom = kScaleHeight, right = kScaleWidth, r = 3;
  cairo_move_to(cr, kScaleLeft + r, top);
  cairo_line_to(cr, right, top);
  cairo_line_to(cr, right, bottom);
  cairo_line_to(cr, kScaleLeft, bottom);
  cairo_line_to(cr, kScaleLeft, top + r);
  cairo_close_path(cr);
  art::set_colour(cr, kScaleBlue);
  cairo_fill(cr);
  // The slot the bars run in, from the 3000 mark up to the 3000 mark down.
  art::fill_rect(cr, kScaleBarLeft, scale_row(3) - 0.5, 6, scale_row(-3) - scale_row(3) + 1, art::kNearBlack);
}

void vertical_speed_scale(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1600, kScaleWidth, kScaleHeight);
  scale_face(cr);
  const art::Font font = art::sans(10, true);
  for (int half = -6; half <= 6; ++half) {
    const double row = scale_row(half / 2.0);
    const bool whole = half % 2 == 0;
    const double length = whole ? 6 : 3;
    art::line(cr, kScaleBarLeft - 1 - length, row, kScaleBarLeft - 1, row, 1, art::kWhite);
    if (whole && half != 0) {
      art::text(cr, font, art::kWhite, kScaleLabelRight, digit_baseline(font, row - 0.5),
                std::to_string(std::abs(half / 2)), art::Align::kRight);
    }
  }
  // The centre mark across the bars' slot.
  art::line(cr, kScaleLabelRight + 0.5, scale_row(0), kScaleWidth - 1, scale_row(0), 1, art::kWhite);
  sheet.add(0x1601, 3, 3);  // the blank frame while unpowered
}

// The bars: 6 x 220 strips behind 6 x 110 windows, white in the half that
// the window shows when the speed grows.
void bar(art::Sheet& sheet, uint32_t id, bool white_below) {
  cairo_t* cr = sheet.add(id, 6, 220);
  art::fill_rect(cr, 0, white_below ? 110 : 0, 6, 110, art::kWhite);
  cairo_t* window = sheet.add(id + 1, 6, 110);
  art::fill_rect(window, 0, 0, 6, 110, art::kGlass);
}

// The vertical speed bug across the bar column (bug columns 10 to 15): a
// notched magenta pointer left of the bars and a block right of them, its
// rest rows 152 to 159 centred on the scale's centre row.
void vertical_speed_bug(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x2200, 21, 8);
  art::set_colour(cr, art::kMagenta);
  cairo_move_to(cr, 2, 0);
  cairo_line_to(cr, 9, 0);
  cairo_line_to(cr, 9, 8);
  cairo_line_to(cr, 2, 8);
  cairo_line_to(cr, 6, 4);
  cairo_close_path(cr);
  cairo_fill(cr);
  art::fill_rect(cr, 16, 0, 4, 8, art::kMagenta);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x2500, 178, 330);  // the background: all black
  altitude_tape(sheet);
  tape_window(sheet);
  ground_marker(sheet);
  altitude_bug(sheet);
  vertical_speed_scale(sheet);
  bar(sheet, 0x1800, true);   // climb: grows up from the window's bottom edge
  bar(sheet, 0x2000, false);  // descent: grows down from the window's top edge
  vertical_speed_bug(sheet);
}
