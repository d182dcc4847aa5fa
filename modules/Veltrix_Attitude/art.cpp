// Attitude indicator bitmaps. The gauge is 350 x 315 with the texture centre
// of its three sprites on gauge pixel (175, 153): the horizon picture and the
// pitch ladder are 499 x 1497 with their horizon on the middle row 748 (and
// the middle column 249 on gauge column 175), so that 5.2 px per degree of
// pitch and any bank keep the 350 x 310 window covered. The ladder's window
// clips the ladder to the middle of the display and carries the fixed bank
// scale round the bank pointer's pivot (174, 156).
#include "art/art.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr art::Rgb kSky = art::from_hex(0x0067C7);
constexpr art::Rgb kGround = art::from_hex(0x784808);
constexpr art::Rgb kHorizonLine{236, 240, 244};
constexpr art::Rgb kCommandMagenta = art::from_hex(0xFF24E6);
constexpr art::Rgb kPointerGreen = art::from_hex(0x00D400);
constexpr art::Rgb kSymbolShade{196, 198, 202};  // the lower half of the aircraft symbol's wings

// Gauge geometry.
constexpr int kGaugeWidth = 350;
constexpr int kGaugeHeight = 315;
constexpr int kWindowHeight = 310;
constexpr double kCentreX = 175.5;  // the texture centre, gauge pixel (175, 153), as a point
constexpr double kCentreY = 153.5;

// The horizon textures.
constexpr int kTextureWidth = 499;
constexpr int kTextureHeight = 1497;
constexpr int kHorizonRow = 748;
constexpr double kTextureCentreX = kTextureWidth / 2.0;  // column 249's centre
constexpr double kPixelsPerDegree = 5.2;

// The bank pointer's reading (its pivot and table, pixel centres), so that
// the bank scale's marks lie where the pointer points for their angles.
const art::NeedleScale kBankScale{174.5, 156.5, {{66.5, 91.5, -60}, {174.5, 27.5, 0}, {284.5, 91.5, 60}}};
constexpr double kBankArcRadius = 128;

void sky_and_ground(cairo_t* cr) {
  art::fill_rect(cr, 0, 0, kTextureWidth, kHorizonRow, kSky);
  art::fill_rect(cr, 0, kHorizonRow + 1, kTextureWidth, kTextureHeight - kHorizonRow - 1, kGround);
  art::fill_rect(cr, 0, kHorizonRow, kTextureWidth, 1, kHorizonLine);
}

void horizon_picture(art::Sheet& sheet) {
  sky_and_ground(sheet.add(0x1800, kTextureWidth, kTextureHeight));
  // The horizon picture fills the whole display between the tapes.
  art::fill_rect(sheet.add(0x1801, kGaugeWidth, kWindowHeight), 0, 0, kGaugeWidth, kWindowHeight,
                 art::kGlass);
}

// The ladder mark of `degrees` (positive up, in the sky): its width, or 0
// for none. Every 2.5 degrees up to 40, then every 10 up to 90.
int mark_width(double degrees) {
  const double size = std::fabs(degrees);
  if (size > 40) return std::fmod(size, 10) == 0 ? 91 : 0;
  if (std::fmod(size, 10) == 0) return 91;
  if (std::fmod(size, 5) == 0) return 55;
  return 27;
}

bool labelled(int degrees) {
  const int size = std::abs(degrees);
  return size == 10 || size == 20 || size == 30 || size == 40 || size == 60 || size == 90;
}

void pitch_ladder(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1600, kTextureWidth, kTextureHeight);
  sky_and_ground(cr);
  const art::Font label_font = art::sans(12, true);
  for (int step = -36; step <= 36; ++step) {  // 2.5-degree steps, -90 .. 90
    if (step == 0) continue;
    const double degrees = step * 2.5;
    const int width = mark_width(degrees);
    if (width == 0) continue;
    // 13 rows per 2.5 degrees: every mark lies on a whole row.
    const double row = kHorizonRow - degrees * kPixelsPerDegree;
    const double left = kTextureCentreX - width / 2.0;
    art::fill_rect(cr, left, row, width, 1, art::kWhite);
    const int whole = static_cast<int>(std::lround(degrees));
    if (degrees == whole && labelled(whole)) {
      const std::string label = std::to_string(std::abs(whole));
      art::text_centred(cr, label_font, art::kWhite, left - 13, row + 0.5, label);
      art::text_centred(cr, label_font, art::kWhite, left + width + 13, row + 0.5, label);
    }
  }
}

// The ladder's window: glass in the middle of the display, inside the bank
// scale and above the localizer scale; the fixed bank scale as its marking.
void ladder_window(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1601, kGaugeWidth, kWindowHeight);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // glass edges stay whole pixels
  cairo_rectangle(cr, 72, 40, 206, 226);
  cairo_clip(cr);
  art::fill_circle(cr, kCentreX, kCentreY, 118, art::kGlass);
  cairo_restore(cr);

  // Each mark first in opaque black a pixel wider, so it reads on sky and ground alike.
  auto tick_mark = [cr](double bank, double length) {
    art::tick(cr, kBankScale, bank, kBankArcRadius - 1, kBankArcRadius + length + 1, 4, art::kNearBlack);
    art::tick(cr, kBankScale, bank, kBankArcRadius, kBankArcRadius + length, 2, art::kWhite);
  };
  art::arc_line(cr, kBankScale, -60, 60, kBankArcRadius, 3.5, art::kNearBlack);
  art::arc_line(cr, kBankScale, -60, 60, kBankArcRadius, 1.5, art::kWhite);
  for (double side : {-1.0, 1.0}) {
    for (double bank : {10.0, 20.0, 45.0, 60.0}) tick_mark(side * bank, 9);
    tick_mark(side * 30, 17);
  }
  // The zero index: a triangle standing on the arc, pointing at the pivot.
  double tip_x, tip_y;
  kBankScale.point(0, kBankArcRadius + 1, &tip_x, &tip_y);
  art::triangle(cr, tip_x, tip_y + 1.5, tip_x - 10, tip_y - 15, tip_x + 10, tip_y - 15, art::kNearBlack);
  art::triangle(cr, tip_x, tip_y, tip_x - 8, tip_y - 13.5, tip_x + 8, tip_y - 13.5, art::kWhite);
}

// The flight director: one magenta V nesting on the aircraft symbol's wings
// when the commands are zero. The texture's centre (93, 172.5) is the
// texture-centre point. Its edges are whole pixels of magenta, with no dark
// outline and no shading into the black that stands for "nothing": the
// host then blends them straight into the sky at any scale, where shaded
// or outlined edges would turn into a dark fringe.
void director_bars(art::Sheet& sheet) {
  constexpr int kWidth = 186;
  constexpr int kHeight = 345;
  cairo_t* cr = sheet.add(0x1200, kWidth, kHeight);
  const double cx = kWidth / 2.0, apex = kHeight / 2.0 - 3;  // just above the symbol's apex
  constexpr double kSlope = 0.447;                           // the symbol's wing slope
  constexpr double kThickness = 8;
  const double tip = cx - 2;  // half the span, inside the texture
  auto v_path = [&](double grow) {
    cairo_move_to(cr, cx, apex - kThickness - grow);
    cairo_line_to(cr, cx + tip + grow, apex + tip * kSlope - kThickness - grow);
    cairo_line_to(cr, cx + tip + grow, apex + tip * kSlope + grow);
    cairo_line_to(cr, cx, apex + grow);
    cairo_line_to(cr, cx - tip - grow, apex + tip * kSlope + grow);
    cairo_line_to(cr, cx - tip - grow, apex + tip * kSlope - kThickness - grow);
    cairo_close_path(cr);
  };
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  v_path(0);
  art::set_colour(cr, kCommandMagenta);
  cairo_fill(cr);
  art::fill_rect(sheet.add(0x1201, kGaugeWidth, kWindowHeight), 0, 0, kGaugeWidth, kWindowHeight,
                 art::kGlass);
}

// Bank pointer, 127 x 24, pivot (4, 12): a white triangle at the outer end
// pointing at the bank scale.
void bank_pointer(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x2000, 127, 24);
  art::triangle(cr, 126.5, 12.5, 106, 2, 106, 23, art::kNearBlack);
  art::triangle(cr, 125, 12.5, 107.5, 3.5, 107.5, 21.5, art::kWhite);
}

// Aircraft symbol, 266 x 183 at gauge (43, 152): its apex on the texture
// centre (bitmap point (132.5, 1.5)), the wings sloping down to both sides,
// level bars at the upper corners and, at the bottom, the slip ball's four
// reference marks round the ball's rest place (gauge column 178). The
// wings' edges are whole pixels, as the director's V (above).
void aircraft_symbol(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1700, 266, 183);
  const double ax = kCentreX - 43, ay = kCentreY - 152;
  constexpr double kSpan = 70.5, kDrop = 31.5, kNotch = 17;
  // The whole symbol in its shade, then its upper half in white over it, each
  // one path so that no seam runs down the middle.
  auto chevron = [&](double grow, double bottom, art::Rgb colour) {
    art::set_colour(cr, colour);
    cairo_move_to(cr, ax, ay - grow);
    cairo_line_to(cr, ax + kSpan + grow, ay + kDrop + grow * 0.5);
    cairo_line_to(cr, ax, ay + bottom + grow);
    cairo_line_to(cr, ax - kSpan - grow, ay + kDrop + grow * 0.5);
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  chevron(0, kNotch, kSymbolShade);
  chevron(0, kNotch * 0.5, art::kWhite);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // Level bars at the upper corners, their middle row on the apex's row.
  for (double x : {0.0, 226.0}) {
    art::fill_rect(cr, x, 0, 40, 5, art::kNearBlack);
    art::fill_rect(cr, x + 1, 0, 38, 3, art::kWhite);
  }
  // Slip ball reference marks: both sides of the ball at rest, and one ball
  // width further out.
  const double ball_x = 178 - 43;
  for (double offset : {-45.0, -17.0, 16.0, 44.0}) {
    art::fill_rect(cr, ball_x + offset - 1, 159, 4, 24, art::kNearBlack);
    art::fill_rect(cr, ball_x + offset, 160, 2, 23, art::kWhite);
  }
}

void slip_ball(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1400, 28, 28);
  art::fill_circle(cr, 14, 14, 13, art::kNearBlack);
  art::fill_circle(cr, 14, 14, 11.5, art::kWhite);
}

// A deviation scale along x (`across` true) or y: a centre bar and two ring
// dots on each side, `dot` pixels apart, round the point (cx, cy).
void deviation_scale(cairo_t* cr, double cx, double cy, double dot, bool across) {
  for (int k : {-2, -1, 1, 2}) {
    const double x = across ? cx + k * dot : cx, y = across ? cy : cy + k * dot;
    for (auto [width, colour] : {std::pair{4.0, art::kNearBlack}, {2.0, art::kWhite}}) {
      art::set_colour(cr, colour);
      cairo_set_line_width(cr, width);
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, 4.5, 0, 2 * std::numbers::pi);
      cairo_stroke(cr);
    }
  }
  if (across) {
    art::fill_rect(cr, cx - 2, cy - 11, 4, 22, art::kNearBlack);
    art::fill_rect(cr, cx - 1, cy - 10, 2, 20, art::kWhite);
  } else {
    art::fill_rect(cr, cx - 11, cy - 2, 22, 4, art::kNearBlack);
    art::fill_rect(cr, cx - 10, cy - 1, 20, 2, art::kWhite);
  }
}

void diamond(art::Sheet& sheet, uint32_t id, int width, int height) {
  cairo_t* cr = sheet.add(id, width, height);
  const double cx = width / 2.0, cy = height / 2.0;
  auto path = [&](double inset) {
    cairo_move_to(cr, cx, inset);
    cairo_line_to(cr, width - inset, cy);
    cairo_line_to(cr, cx, height - inset);
    cairo_line_to(cr, inset, cy);
    cairo_close_path(cr);
  };
  path(0.5);
  art::set_colour(cr, art::kNearBlack);
  cairo_fill(cr);
  path(2);
  art::set_colour(cr, kPointerGreen);
  cairo_fill(cr);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x100, kGaugeWidth, kGaugeHeight);  // all black
  horizon_picture(sheet);
  pitch_ladder(sheet);
  ladder_window(sheet);
  director_bars(sheet);
  bank_pointer(sheet);
  aircraft_symbol(sheet);
  sheet.add(0x1701, 3, 3);
  slip_ball(sheet);

  // The scales' middles lie on the pointers' rest middles: localizer and GPS
  // pointers at gauge column 176.5, the glideslope pointer at row 157.5.
  // Two dots are full scale: 64.5 px (localizer, GPS) and 64 px (glideslope).
  deviation_scale(sheet.add(0x1500, 152, 26), 76.5, 13, 64.5 / 2, true);
  sheet.add(0x1501, 3, 3);
  deviation_scale(sheet.add(0x2300, 26, 152), 13, 76.5, 32, false);
  sheet.add(0x2301, 3, 3);
  diamond(sheet, 0x2400, 26, 21);
  diamond(sheet, 0x2500, 21, 26);
  diamond(sheet, 0x2600, 21, 26);
}
