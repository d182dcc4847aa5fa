// Airspeed tape bitmaps: the black background, the tape on dark blue with
// its ticks, labels and the dashed red and yellow strips at its right edge,
// its window, the speed box with its pointer (and the blank frame shown
// while unpowered), the overspeed band, the selected-speed bug and their
// windows.
//
// Gauge columns: the tape window stands at x 34 (tape column 0) and the
// band and bug windows at x 80; the speed box bitmap at x 1. Everything is
// placed in gauge coordinates below and shifted into each bitmap.
#include "art/art.h"

#include <cmath>
#include <string>

namespace {

constexpr int kGaugeWidth = 101;
constexpr int kGaugeHeight = 330;

// --- Tape ------------------------------------------------------------------------

constexpr int kTapeX = 34;  // gauge column of tape column 0
constexpr int kTapeWidth = 66;
constexpr int kTapeHeight = 2912;
constexpr int kTapeWindowHeight = 310;
constexpr double kPointerRow = 155;  // the window row the speed box points at
// The tape's y range: 1012 knots (top edges meet) to -8 (bottom edges meet).
constexpr double kRangeTop = 1012;
constexpr double kRangeBottom = -8;

// The glass of the tape window: the rows between the selected-speed row at
// the top and the Mach and ground-speed rows at the bottom, the rows the
// band and bug windows cover too.
constexpr int kGlassTop = 38;
constexpr int kGlassBottom = 274;  // exclusive

constexpr art::Rgb kTapeBlue = art::from_hex(0x1F255F);
constexpr art::Rgb kStripRed = art::from_hex(0xD60202);
constexpr art::Rgb kStripYellow = art::from_hex(0xD9BB00);
constexpr art::Rgb kBoxBlue = art::from_hex(0x1C87FF);
constexpr art::Rgb kBugMagenta = art::from_hex(0xFF00FF);

// Tape columns of the marks.
constexpr int kStripLeft = 58;  // the dashed strips: columns 58 to 65
constexpr int kStripWidth = 8;
constexpr int kMajorTickLeft = 46;  // every 20 knots, labelled
constexpr int kMinorTickLeft = 51;  // every 10 knots
constexpr int kTickRight = 58;      // exclusive
constexpr double kLabelRight = 43;  // labels end here

// The pixel row a speed's mark covers: the row that lies on the pointer's
// row when the airspeed equals the mark, linear over the whole tape (the
// marks above 1012 knots too, which the range's end never brings under the
// pointer). The host shifts the tape by whole pixels, rounding as lround
// does, so the mark row is rounded the same way.
int mark_row(double knots) {
  const double travel = kTapeHeight - kTapeWindowHeight;
  return static_cast<int>(
      std::lround(kPointerRow + (kRangeTop - knots) * travel / (kRangeTop - kRangeBottom)));
}

// A dashed vertical strip from `low` to `high` knots: 6 rows lit, 3 dark.
void dashed_strip(cairo_t* cr, double low, double high, art::Rgb colour) {
  const int top = mark_row(high);
  const int bottom = mark_row(low);
  for (int row = top; row <= bottom; row += 9) {
    const int rows = std::min(6, bottom + 1 - row);
    art::fill_rect(cr, kStripLeft, row, kStripWidth, rows, colour);
  }
}

void tape(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1400, kTapeWidth, kTapeHeight);
  art::fill_rect(cr, 0, 0, kTapeWidth, kTapeHeight, kTapeBlue);
  dashed_strip(cr, 3, 65, kStripRed);
  dashed_strip(cr, 283, 398, kStripYellow);
  const art::Font font = art::sans(15, true);
  for (int knots = 0; knots <= 1060; knots += 10) {
    const int row = mark_row(knots);
    const bool labelled = knots % 20 == 0;
    const int left = labelled ? kMajorTickLeft : kMinorTickLeft;
    // Two rows thick: the mark's own row and the one below it, so that the
    // pointer's row shows it whether the shift rounded up or down.
    art::fill_rect(cr, left, row, kTickRight - left, 2, art::kWhite);
    if (labelled) {
      art::text_centred(cr, font, art::kWhite, kLabelRight - art::text_width(font, std::to_string(knots)) / 2,
                        row + 1, std::to_string(knots));
    }
  }

  cairo_t* window = sheet.add(0x1401, kTapeWidth, kTapeWindowHeight);
  art::fill_rect(window, 0, kGlassTop, kTapeWidth, kGlassBottom - kGlassTop, art::kGlass);
}

// --- Speed box -------------------------------------------------------------------

constexpr int kBoxBitmapX = 1;   // the bitmap's gauge column
constexpr double kBoxLeft = 15;  // gauge columns
constexpr double kBoxRight = 86;
// The outline runs round rows 134 to 176, centred on the pointer row, where
// the pointer on its right side stands; the readout's digits, in the upper
// part of their box (rows 138 to 187), sit inside it level with the pointer.
constexpr double kBoxTop = 134;
constexpr double kBoxBottom = 177;  // exclusive
constexpr double kPointerTip = 90;  // the ticks show right of the pointer's tip

void speed_box(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1200, 97, 310);
  cairo_translate(cr, -kBoxBitmapX, 0);
  // An opaque box that hides the tape behind the readout, outlined in blue;
  // its right side runs out into the white pointer at the pointer row.
  const double centre = kPointerRow + 0.5;
  art::line(cr, kTapeX - 0.5, kGlassTop, kTapeX - 0.5, kGlassBottom, 1, art::kDimGrey);
  auto outline = [&](double inset) {
    cairo_new_path(cr);
    cairo_move_to(cr, kBoxLeft + inset, kBoxTop + inset);
    cairo_line_to(cr, kBoxRight - inset, kBoxTop + inset);
    cairo_line_to(cr, kBoxRight - inset, centre - 8 + inset);
    cairo_line_to(cr, kPointerTip - inset * 2, centre);
    cairo_line_to(cr, kBoxRight - inset, centre + 8 - inset);
    cairo_line_to(cr, kBoxRight - inset, kBoxBottom - inset);
    cairo_line_to(cr, kBoxLeft + inset, kBoxBottom - inset);
    cairo_close_path(cr);
  };
  outline(0);
  art::set_colour(cr, kBoxBlue);
  cairo_fill(cr);
  outline(2);
  art::set_colour(cr, art::kNearBlack);
  cairo_fill(cr);
  // The white pointer on the box's right side.
  art::triangle(cr, kBoxRight - 2, centre - 6, kPointerTip - 1, centre, kBoxRight - 2, centre + 6,
                art::kWhite);

  // The frame of the selected-speed row at the top (its digits on rows 11 to
  // 25, a third of the way down their 36-row box at y 6) and a rule above
  // the Mach and ground-speed rows at the bottom.
  art::frame_rect(cr, 42, 4, 56, 29, 1, art::mix(kBugMagenta, art::kNearBlack, 0.55));
  art::line(cr, kTapeX, kGlassBottom + 1.5, 98, kGlassBottom + 1.5, 1, art::kDimGrey);

  sheet.add(0x1201, 3, 4);  // blank
}

// --- Overspeed band and selected-speed bug ------------------------------------------

constexpr int kBarWidth = 21;
constexpr int kBarHeight = 474;
constexpr int kBarWindowHeight = 236;
constexpr int kBarMiddle = 237;

void overspeed_band(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1600, kBarWidth, kBarHeight);
  // Over the tape's strip columns (gauge 92 to 99), from the top to the
  // middle row: the band's lower edge is the limit.
  art::fill_rect(cr, 12, 0, 8, kBarMiddle, kStripRed);
  cairo_t* window = sheet.add(0x1601, kBarWidth, kBarWindowHeight);
  art::fill_rect(window, 0, 0, kBarWidth, kBarWindowHeight, art::kGlass);
}

void speed_bug(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1800, kBarWidth, kBarHeight);
  // A block at the tape's right edge with a notch on its tape side whose
  // point marks the selected speed on the middle row.
  const double top = 217, bottom = 258, middle = kBarMiddle + 0.5;
  art::set_colour(cr, kBugMagenta);
  cairo_move_to(cr, 11, top);
  cairo_line_to(cr, 21, top);
  cairo_line_to(cr, 21, bottom);
  cairo_line_to(cr, 11, bottom);
  cairo_line_to(cr, 11, middle + 9);
  cairo_line_to(cr, 17, middle);
  cairo_line_to(cr, 11, middle - 9);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_t* window = sheet.add(0x1801, kBarWidth, kBarWindowHeight);
  art::fill_rect(window, 0, 0, kBarWidth, kBarWindowHeight, art::kGlass);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x100, kGaugeWidth, kGaugeHeight);  // all black
  tape(sheet);
  speed_box(sheet);
  overspeed_band(sheet);
  speed_bug(sheet);
}
