// The engine-indication display's bitmaps: the black background, the scale
// face with the four dial arcs and the fuel, tank, spoiler and flap scales,
// the needles and the N1 marker, the bars with their masks, the pointers and
// the boxed words of the gear and water-rudder boxes.
#include "art/art.h"

#include <cmath>
#include <string>

#include "modules/engine_display_common/display_art.h"

namespace {

namespace da = engine_display_art;

// Dial geometry, in pixels from the pivot.
constexpr double kBandInner = 50;
constexpr double kBandOuter = 56;
constexpr double kTickOuter = 50;
constexpr double kMinorTickInner = 45;
constexpr double kMajorTickInner = 41;
constexpr double kNeedleLength = 56;

// A dial as its needle's table reads it: pivot, the zero point and the full
// scale point. Pixel (x, y) of the table is the point (x + 0.5, y + 0.5) of
// the picture, as the host reads it.
art::NeedleScale dial(int pivot_x, int pivot_y, int zero_x, int zero_y, int full_x, int full_y, double full) {
  return art::NeedleScale{
      pivot_x + 0.5, pivot_y + 0.5, {{zero_x + 0.5, zero_y + 0.5, 0}, {full_x + 0.5, full_y + 0.5, full}}};
}

struct Band {
  double from;
  double to;
  art::Rgb colour;
};

// The scale numbers of a dial: one every `step` up to `last`, showing the
// value in `unit`s (the ITT's 800 as "8"), with the unit's legend under the
// hub. The numbers stop a step short of full scale: the top of each dial
// lies just left of its digital value, where "25" would read as part of
// "25 1900".
struct Numbers {
  double step;
  double last;
  double unit;
  const char* legend;
};

constexpr double kNumberEdge = 38;  // 3 pixels inside the long ticks
constexpr double kLegendBelowHub = 17;
constexpr art::Rgb kLegendGrey{170, 172, 176};

// Ticks every `minor`, longer every `major`, the coloured bands and the
// numbers inside the ticks.
void dial_arc(cairo_t* cr, const art::NeedleScale& scale, double full, double minor, double major,
              std::initializer_list<Band> bands, Numbers numbers) {
  for (const Band& band : bands)
    art::arc_band(cr, scale, band.from, band.to, kBandInner, kBandOuter, band.colour);
  art::ticks(cr, scale, 0, full, minor, kMinorTickInner, kTickOuter, 1.5, art::kWhite);
  art::ticks(cr, scale, 0, full, major, kMajorTickInner, kTickOuter, 2, art::kWhite);
  const art::Font font = art::sans(11, true);
  for (double value = 0; value <= numbers.last; value += numbers.step)
    art::dial_number(cr, scale, value, kNumberEdge, std::to_string(std::lround(value / numbers.unit)), font,
                     art::kWhite);
  if (numbers.legend)
    art::text_centred(cr, art::sans(8, true), kLegendGrey, scale.pivot_x, scale.pivot_y + kLegendBelowHub,
                      numbers.legend);
}

// The bar windows on the face and where a value stands in them: a bar that
// fills from the bottom has its filled rows start at the window's bottom
// less the strip's travel; `mark_row` is the centre of the topmost filled
// row for `value`.
struct BarPlace {
  int x;
  int y;
  int window_height;
  double first;
  double second;
  double mark_row(double value) const {
    const double offset = art::strip_offset(value, first, second, 2 * window_height, window_height);
    return y + window_height + offset - 0.5;
  }
};

constexpr BarPlace kFuelFlowBar{358, 56, 74, 0, 1600};
constexpr BarPlace kLeftTankBar{369, 331, 136, 0, 225};
constexpr BarPlace kRightTankBar{380, 331, 136, 0, 225};

void fuel_flow_scale(cairo_t* cr) {
  const art::Font font = da::scale_font();
  const art::TextExtents capital = art::measure_text(font, U"H");
  da::bar_frame(cr, {kFuelFlowBar.x, kFuelFlowBar.y}, 8, kFuelFlowBar.window_height);
  const double edge = kFuelFlowBar.x - 2;
  for (int flow = 0; flow <= 1600; flow += 200) {
    const double row = kFuelFlowBar.mark_row(flow);
    const bool labelled = flow % 800 == 0;
    art::line(cr, edge - (labelled ? 6 : 3), row, edge, row, 1, art::kWhite);
    if (labelled)
      art::text(cr, font, art::kWhite, edge - 8, row - capital.ink_top / 2, std::to_string(flow / 100),
                art::Align::kRight);
  }
}

// A tank scale: a green band with a red bottom part, marks at 0, 50 and
// 100 percent of the 225 gallons; `side` -1 draws it left of the bar, +1 right.
void tank_scale(cairo_t* cr, const BarPlace& bar, int side) {
  const art::Font font = da::scale_font();
  const art::TextExtents capital = art::measure_text(font, U"H");
  da::bar_frame(cr, {bar.x, bar.y}, 8, bar.window_height);
  const double band_x = side < 0 ? bar.x - 7 : bar.x + 10;
  const double top = bar.mark_row(225) - 0.5;
  const double red_top = bar.mark_row(22.5) - 0.5;
  const double bottom = bar.mark_row(0) + 0.5;
  art::fill_rect(cr, band_x, top, 4, red_top - top, art::kGreen);
  art::fill_rect(cr, band_x, red_top, 4, bottom - red_top, art::kRed);
  for (int percent = 0; percent <= 100; percent += 50) {
    const double row = bar.mark_row(225.0 * percent / 100);
    const double outer = side < 0 ? band_x - 3 : band_x + 7;
    art::line(cr, side < 0 ? outer : band_x, row, side < 0 ? band_x + 4 : outer, row, 1, art::kWhite);
    const double label_x = side < 0 ? outer - 2 : outer + 2;
    art::text(cr, font, art::kWhite, label_x, row - capital.ink_top / 2, std::to_string(percent),
              side < 0 ? art::Align::kRight : art::Align::kLeft);
  }
}

void scale_face(cairo_t* cr) {
  dial_arc(cr, dial(74, 77, 128, 101, 74, 22, 120), 120, 10, 20,
           {{60, 100, art::kGreen}, {100, 105, art::kYellow}, {105, 120, art::kRed}}, {20, 100, 10, "×10"});
  dial_arc(cr, dial(203, 77, 257, 100, 203, 22, 1200), 1200, 100, 200,
           {{600, 850, art::kGreen}, {850, 900, art::kYellow}, {900, 1200, art::kRed}},
           {200, 1000, 100, "×100"});
  dial_arc(cr, dial(74, 216, 128, 242, 74, 165, 2500), 2500, 250, 500,
           {{1450, 1975, art::kGreen}, {1975, 2225, art::kYellow}, {2225, 2500, art::kRed}},
           {500, 2000, 100, "×100"});
  dial_arc(cr, dial(202, 216, 257, 246, 202, 164, 8000), 8000, 500, 1000, {{7200, 8000, art::kRed}},
           {2000, 6000, 1000, "×1000"});

  fuel_flow_scale(cr);
  tank_scale(cr, kLeftTankBar, -1);
  tank_scale(cr, kRightTankBar, +1);
  da::spoiler_and_flap_scales(cr, {.spoiler_pointer_y = 123,
                                   .left_bar = {512, 56},
                                   .right_bar = {563, 56},
                                   .flap_pointer_y = 50,
                                   .flap_bar = {608, 57}});
}

// A white needle along +x from its pivot (5, 5) with a round hub.
void needle(art::Sheet& sheet, uint32_t id) {
  cairo_t* cr = sheet.add(id, 62, 11);
  art::needle_shape(cr, 5.5, 5.5, kNeedleLength, 4, 5, art::kWhite);
  art::fill_circle(cr, 5.5, 5.5, 3, art::kWhite);
}

// The N1 marker: only a triangle at the outer end, just outside the arc,
// pointing in at it.
void n1_marker(art::Sheet& sheet) {
  cairo_t* cr = sheet.add(0x1600, 74, 11);
  art::triangle(cr, 5.5 + kBandOuter + 2, 5.5, 73.5, 0.5, 73.5, 10.5, art::kWhite);
}

}  // namespace

void art::draw(Sheet& sheet) {
  sheet.add(0x3800, 660, 484);  // the background: black, nothing of it is drawn
  cairo_t* face = sheet.add(0x4900, 660, 484);
  scale_face(face);
  da::water_rudder_label(face, {538, 376});
  sheet.add(0x4901, 6, 6);  // the blank frame of the face overlay

  needle(sheet, 0x6100);  // N1
  n1_marker(sheet);
  needle(sheet, 0x1800);  // ITT
  needle(sheet, 0x1400);  // RPM
  needle(sheet, 0x1900);  // TRQ

  da::bar(sheet, 0x3000, 8, 148, da::Fill::kFromBottom);  // fuel flow
  da::bar(sheet, 0x2800, 8, 272, da::Fill::kFromBottom);  // tank, token 304
  da::bar(sheet, 0x2000, 8, 272, da::Fill::kFromBottom);  // tank, token 303
  da::bar(sheet, 0x1200, 8, 148, da::Fill::kFromBottom);  // spoiler, token 326
  da::bar(sheet, 0x2600, 8, 148, da::Fill::kFromBottom);  // spoiler, token 327
  da::bar(sheet, 0x2400, 8, 148, da::Fill::kFromTop);     // flaps: the bounds run 40 to 0

  da::pointer_right(sheet, 0x3400);
  da::pointer_left(sheet, 0x3500);
  da::pointer_right(sheet, 0x3200);

  da::gear_box(sheet, 0x6400);
  da::gear_box(sheet, 0x6500);
  da::gear_box(sheet, 0x6600);
  da::gear_box(sheet, 0x2200);
  da::water_rudder_box(sheet);
}
