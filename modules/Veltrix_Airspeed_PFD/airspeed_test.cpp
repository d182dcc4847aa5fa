// The airspeed tape through the host: its definition as `panel describe`
// prints it, the power rule, the top row's hold flags, the clamps of the
// tape, band and bug, the readouts' conversions and formats, the tape's
// marks on their rows and, drawn by the renderer, the mark under the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/drawing/render.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_described.h"
#include "tests/gauge_drawing.h"
#include "tests/gauge_test.h"

namespace {

using nlohmann::json;

namespace token = host::token;

// Chain positions, as numbered in the element table.
constexpr int kTape = 2;
constexpr int kSpeedBox = 3;
constexpr int kSpeedReadout = 4;
constexpr int kMachReadout = 5;
constexpr int kMachLabel = 6;
constexpr int kGroundSpeedReadout = 7;
constexpr int kGroundSpeedLabel = 8;
constexpr int kSelectedSpeedReadout = 9;
constexpr int kSelectedMachReadout = 10;
constexpr int kHoldOffLabel = 11;
constexpr int kOverspeedBand = 12;
constexpr int kSpeedBug = 13;
constexpr int kElements = 13;

using gauge_test::draw;
using gauge_test::Drawn;
using gauge_test::expect_elements;
using gauge_test::icon;
using gauge_test::moving;
using gauge_test::static_element;
using gauge_test::string_element;

struct Airspeed : gauge_test::GaugeTest {
  Airspeed()
      : GaugeTest({.gauge = "Veltrix_Airspeed_PFD", .sound = false, .on_start = gauge_test::kAvionicsOn}) {}
};

// --- Definition ------------------------------------------------------------------

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Airspeed, DescribeMatchesTheElementTable) {
  const json described = json::parse(host::describe(gauge));
  EXPECT_EQ(described["name"], "Veltrix_Airspeed_PFD");
  EXPECT_EQ(described["tooltip"], "Airspeed");
  EXPECT_EQ(described["rects"], json::array());
  EXPECT_EQ(described["vars"], json({61, 769, 64, 832, 116, 115, 118, 117, 63}));
  // Colours as the host's 0x00BBGGRR words: green 00FF00, white FFFFFF,
  // magenta FF00FF, blue 1C87FF.
  const uint32_t green = 0x00FF00, white = 0xFFFFFF, magenta = 0xFF00FF, blue = 0xFF871C;
  json expected = {
      static_element(0x100),
      moving(0x1400, 34, 0, 1012, -8),
      icon(0x1200, 1, 0),
      string_element(19, 138, 84, 50, green),
      string_element(51, 278, 52, 36, green),
      string_element(17, 278, 86, 32, blue, "Glass Gauge"),
      string_element(51, 303, 52, 36, white),
      string_element(17, 303, 86, 32, blue, "Glass Gauge"),
      string_element(51, 6, 52, 36, magenta),
      string_element(46, 6, 57, 36, magenta),
      string_element(50, 6, 53, 36, magenta),
      moving(0x1600, 80, 38, 92, 0),
      moving(0x1800, 80, 39, 92, 0),
  };
  expect_elements(described["elements"], expected, 103);  // the background is 101 pixels wide
}

// --- Power -----------------------------------------------------------------------

// Every element asks for a power flag (the whole part of token 769) equal to
// 1; the speed box switches to its blank frame instead of hiding.
TEST_F(Airspeed, ShownOnlyWhileThePowerFlagIsOne) {
  const std::set<int> powered = {kTape,
                                 kSpeedBox,
                                 kSpeedReadout,
                                 kMachReadout,
                                 kMachLabel,
                                 kGroundSpeedReadout,
                                 kGroundSpeedLabel,
                                 kSelectedSpeedReadout,
                                 kOverspeedBand,
                                 kSpeedBug};
  const std::set<int> dark = {1, kSpeedBox};
  const struct {
    double power;
    bool on;
  } cases[] = {{1, true}, {0.7, false}, {2, false}, {1.9, true}, {0, false}, {-1, false}, {NAN, false}};
  for (const auto& c : cases) {
    show({{token::kAvionicsPower, c.power}, {token::kAirspeedHold, 1}, {token::kMachHold, 0}});
    std::set<int> want = c.on ? powered : dark;
    want.insert(1);
    EXPECT_EQ(shown(), want) << "power token " << c.power;
    EXPECT_EQ(element(kSpeedBox).value, c.on ? 0 : 1) << "power token " << c.power;
    for (int i = 2; i <= kElements; ++i) EXPECT_TRUE(element(i).bright()) << "element " << i;
    EXPECT_FALSE(element(1).bright()) << "the background has no callback";
  }
}

// The first draw clears the power flag once; the next update sets it again.
TEST_F(Airspeed, FirstDrawResetsThePowerFlagOnce) {
  Element* readout = element(kSpeedReadout).element;
  Element* box = element(kSpeedBox).element;
  host.service(gauge, kServiceUpdate);
  readout->string.callback(readout);
  EXPECT_FALSE(element(kSpeedReadout).hidden());
  host.service(gauge, kServiceDraw);
  readout->string.callback(readout);
  EXPECT_TRUE(element(kSpeedReadout).hidden());
  EXPECT_EQ(box->icon.callback(box), 1);
  host.cycle();
  readout->string.callback(readout);
  EXPECT_FALSE(element(kSpeedReadout).hidden());
  EXPECT_EQ(box->icon.callback(box), 0);
}

// --- Top row -----------------------------------------------------------------------

// The hold flags compare exactly with 1 (their own readout) and with 0
// (both for OFF); the bug follows the airspeed hold.
TEST_F(Airspeed, TopRowFollowsTheHoldFlagsExactly) {
  const struct {
    double speed_hold, mach_hold;
    bool speed, mach, off;
  } cases[] = {
      {1, 0, true, false, false},    {0, 1, false, true, false},    {1, 1, true, true, false},
      {0, 0, false, false, true},    {2, 0, false, false, false},   {0, 2, false, false, false},
      {0.5, 0, false, false, false}, {-0.0, 0, false, false, true}, {NAN, 0, false, false, false},
      {1, 2, true, false, false},
  };
  for (const auto& c : cases) {
    show({{token::kAirspeedHold, c.speed_hold},
          {token::kMachHold, c.mach_hold},
          {token::kAirspeedTarget, 85},
          {token::kMachTarget, 0.455}});
    const std::string flags =
        "hold flags " + std::to_string(c.speed_hold) + ", " + std::to_string(c.mach_hold);
    EXPECT_EQ(!element(kSelectedSpeedReadout).hidden(), c.speed) << flags;
    EXPECT_EQ(!element(kSelectedMachReadout).hidden(), c.mach) << flags;
    EXPECT_EQ(!element(kHoldOffLabel).hidden(), c.off) << flags;
    EXPECT_EQ(!element(kSpeedBug).hidden(), c.speed) << flags;
    // The texts are written whether shown or not.
    EXPECT_EQ(text(kSelectedSpeedReadout), "085");
    EXPECT_EQ(text(kSelectedMachReadout), "0.46");  // 0.455 in single precision lies above the tie
    EXPECT_EQ(text(kHoldOffLabel), "OFF" + std::string(12, ' ') + "0");
  }
}

// --- Positions ---------------------------------------------------------------------

TEST_F(Airspeed, TapeClampsTheAirspeedToZeroAnd1060) {
  const struct {
    double airspeed, tape;
    const char* readout;
  } cases[] = {
      {0, 0, "000"},        {-5, 0, "-05"},       {143.5, 143.5, "144"}, {1012, 1012, "1012"},
      {1060, 1060, "1060"}, {1100, 1060, "1100"}, {99.6, 99.6, "100"},
  };
  for (const auto& c : cases) {
    show({{token::kIndicatedAirspeed, c.airspeed}});
    EXPECT_EQ(element(kTape).y, c.tape) << "airspeed " << c.airspeed;
    EXPECT_EQ(element(kTape).x, 0);
    EXPECT_EQ(text(kSpeedReadout), c.readout) << "airspeed " << c.airspeed;
  }
}

// Band and bug: airspeed less target plus 46, held in [0, 92] so that
// beyond 46 knots of difference they stay pinned at their window's ends.
TEST_F(Airspeed, BandAndBugClampBeyond46Knots) {
  const struct {
    double airspeed, target, value;
  } cases[] = {
      {150, 150, 46}, {200, 120, 92}, {138, 100, 84}, {192, 146, 92},
      {100, 146, 0},  {100, 147, 0},  {100, 145, 1},  {120, 200, 0},
  };
  for (const auto& c : cases) {
    show({{token::kIndicatedAirspeed, c.airspeed},
          {token::kAirspeedTarget, c.target},
          {token::kOverspeedLimit, c.target * 128}});
    EXPECT_EQ(element(kSpeedBug).y, c.value) << "airspeed " << c.airspeed << ", selected " << c.target;
    EXPECT_EQ(element(kOverspeedBand).y, c.value) << "airspeed " << c.airspeed << ", limit " << c.target;
    EXPECT_EQ(element(kSpeedBug).x, 0);
    EXPECT_EQ(element(kOverspeedBand).x, 0);
  }
  // The limit arrives in 1/128 knot.
  show({{token::kIndicatedAirspeed, 180}, {token::kOverspeedLimit, 200 * 128 + 64}});
  EXPECT_EQ(element(kOverspeedBand).y, 25.5);
}

// --- Readouts ----------------------------------------------------------------------

TEST_F(Airspeed, MachAndGroundSpeedConversions) {
  const struct {
    int element;
    uint32_t token;
    double value;
    const char* text;
  } cases[] = {
      // Mach: token x 3.2 / 65536, "%04.2f", negatives as 0.
      {kMachReadout, token::kMach, 4096, "0.20"},
      {kMachReadout, token::kMach, 20480, "1.00"},
      {kMachReadout, token::kMach, 4505, "0.22"},
      {kMachReadout, token::kMach, 0, "0.00"},
      {kMachReadout, token::kMach, -100, "0.00"},
      {kMachReadout, token::kMach, -0.0, "0.00"},
      // Ground speed: metres per second x 1.943844, "%03.0f", negatives as 0.
      {kGroundSpeedReadout, token::kGroundSpeed, 100, "194"},
      {kGroundSpeedReadout, token::kGroundSpeed, 70.5, "137"},
      {kGroundSpeedReadout, token::kGroundSpeed, -0.4, "000"},
      {kGroundSpeedReadout, token::kGroundSpeed, -0.0, "000"},
      {kGroundSpeedReadout, token::kGroundSpeed, 0.2572, "000"},  // 0.49996 knots
      {kGroundSpeedReadout, token::kGroundSpeed, 600, "1166"},
  };
  for (const auto& c : cases) {
    show({{c.token, c.value}});
    EXPECT_EQ(text(c.element), c.text) << "token " << c.token << " = " << c.value;
  }
}

TEST_F(Airspeed, LabelsShowOnlyTheirWord) {
  show({});
  EXPECT_EQ(text(kMachLabel), "M" + std::string(18, ' ') + "0");
  EXPECT_EQ(text(kGroundSpeedLabel), "GS" + std::string(19, ' ') + "0");
  EXPECT_FALSE(element(kMachLabel).hidden());
  EXPECT_FALSE(element(kGroundSpeedLabel).hidden());
}

// --- Bitmaps -------------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return gauge_test::bitmap("Veltrix_Airspeed_PFD", id); }

constexpr art::Rgb kTapeBlue{0x1F, 0x25, 0x5F};

// The strip row on the window's centre row (155) when the airspeed is `knots`.
double tape_row(double knots) { return 155 + (1012 - knots) * 2602 / 1020; }
int mark_row(double knots) { return static_cast<int>(std::lround(tape_row(knots))); }

bool whiteish(art::Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool reddish(art::Rgb c) { return c.r > 180 && c.g < 60 && c.b < 60; }
bool yellowish(art::Rgb c) { return c.r > 180 && c.g > 150 && c.b < 60; }

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(AirspeedBitmaps, IdsSizesAndDepths) {
  const struct {
    uint32_t id;
    int width, height;
  } sizes[] = {{0x100, 101, 330}, {0x1400, 66, 2912}, {0x1401, 66, 310}, {0x1200, 97, 310}, {0x1201, 3, 4},
               {0x1600, 21, 474}, {0x1601, 21, 236},  {0x1800, 21, 474}, {0x1801, 21, 236}};
  for (const auto& s : sizes) {
    const art::Image image = bitmap(s.id);
    EXPECT_EQ(image.width, s.width) << art::bitmap_file_name(s.id);
    EXPECT_EQ(image.height, s.height) << art::bitmap_file_name(s.id);
    EXPECT_EQ(image.bits, 8) << art::bitmap_file_name(s.id);
  }
  for (uint32_t id : {0x100u, 0x1201u}) {
    for (const art::Rgb& p : bitmap(id).pixels) ASSERT_EQ(p, art::kBlack) << art::bitmap_file_name(id);
  }
}

// A white tick at every 10 knots on the row of the formula, the tape blue
// between them, and a label at every 20 knots centred on its tick.
TEST(AirspeedBitmaps, TapeMarksLieOnTheirRows) {
  const art::Image tape = bitmap(0x1400);
  constexpr int kTickColumn = 56;
  for (int knots = 0; knots <= 1060; knots += 10) {
    EXPECT_TRUE(whiteish(tape.at(kTickColumn, mark_row(knots)))) << knots << " knots";
    EXPECT_EQ(tape.at(kTickColumn, mark_row(knots + 5)), kTapeBlue) << knots + 5 << " knots";
  }
  // The label columns carry ink only round the labelled rows; its middle is
  // the tick's middle.
  for (int knots = 0; knots <= 1060; knots += 20) {
    int top = -1, bottom = -1;
    for (int row = mark_row(knots + 9); row <= mark_row(knots - 9); ++row) {
      for (int x = 0; x < 45; ++x) {
        if (!whiteish(tape.at(x, row))) continue;
        if (top < 0) top = row;
        bottom = row;
      }
    }
    ASSERT_GE(top, 0) << "no label at " << knots << " knots";
    EXPECT_NEAR((top + bottom + 1) / 2.0, mark_row(knots) + 1, 1.0) << knots << " knots";
    for (int x = 0; x < 45; ++x) EXPECT_EQ(tape.at(x, mark_row(knots + 10)), kTapeBlue) << knots + 10;
  }
}

// Dashed red from 3 to 65 knots and dashed yellow from 283 to 398 in
// columns 58 to 65; neither anywhere else.
TEST(AirspeedBitmaps, RedAndYellowStripsAtTheRightEdge) {
  const art::Image tape = bitmap(0x1400);
  auto lit_rows = [&](double from, double to, bool (*colour)(art::Rgb)) {
    int lit = 0, rows = 0;
    for (int row = mark_row(to); row <= mark_row(from); ++row, ++rows) {
      bool all = true;
      for (int x = 58; x <= 65; ++x) all = all && colour(tape.at(x, row));
      lit += all;
    }
    return std::pair{lit, rows};
  };
  for (auto [from, to, colour] : {std::tuple{3.0, 65.0, &reddish}, {283.0, 398.0, &yellowish}}) {
    const auto [lit, rows] = lit_rows(from, to, colour);
    EXPECT_GT(lit, rows / 2) << from << " to " << to << ": a dashed strip";
    EXPECT_LT(lit, rows) << from << " to " << to << ": with gaps";
  }
  for (auto [from, to] : {std::pair{-8.0, 2.0}, {66.0, 282.0}, {399.0, 1060.0}}) {
    for (int row = mark_row(to); row <= mark_row(from); ++row) {
      for (int x = 58; x <= 65; ++x) {
        ASSERT_FALSE(reddish(tape.at(x, row)) || yellowish(tape.at(x, row))) << "row " << row;
      }
    }
  }
}

// The band fills the rows above the middle (0 to 236); the bug lies on
// rows 217 to 257 about the middle.
TEST(AirspeedBitmaps, BandFillsTheUpperHalfAndTheBugSitsOnTheMiddle) {
  const art::Image band = bitmap(0x1600);
  const art::Image bug = bitmap(0x1800);
  for (int row = 0; row < 474; ++row) {
    EXPECT_EQ(reddish(band.at(16, row)), row <= 236) << "band row " << row;
    bool magenta = false;
    for (int x = 0; x < 21; ++x) magenta = magenta || bug.at(x, row) != art::kBlack;
    EXPECT_EQ(magenta, row >= 217 && row <= 257) << "bug row " << row;
  }
}

// The speed box's blue outline runs round rows 134 to 176, and its white
// pointer points at the tape's reading row 155 from the box's right side.
TEST(AirspeedBitmaps, SpeedBoxOutlinedRoundRows134To176WithThePointerOnRow155) {
  const art::Image box = bitmap(0x1200);
  constexpr art::Rgb kBoxBlue{0x1C, 0x87, 0xFF};
  int top = -1, bottom = -1, pointer_top = -1, pointer_bottom = -1;
  for (int row = 0; row < box.height; ++row) {
    for (int x = 0; x < box.width; ++x) {
      if (box.at(x, row) == kBoxBlue) {
        if (top < 0) top = row;
        bottom = row;
      }
      if (x > 60 && whiteish(box.at(x, row))) {
        if (pointer_top < 0) pointer_top = row;
        pointer_bottom = row;
      }
    }
  }
  EXPECT_EQ(top, 134);
  EXPECT_EQ(bottom, 176);
  ASSERT_GE(pointer_top, 0) << "no white pointer";
  EXPECT_EQ(pointer_top + pointer_bottom, 2 * 155)
      << "pointer on rows " << pointer_top << " to " << pointer_bottom;
}

// --- Drawn -------------------------------------------------------------------------

constexpr int kRightOfTip = 90;  // the first gauge column right of the pointer's tip
constexpr int kPointerRow = 155;

// The gauge row on which the tick of `knots` stands while the tape shows
// `shown` knots under the pointer.
int drawn_row(double knots, double shown) { return mark_row(knots) - mark_row(shown) + kPointerRow; }

// The pointer's row on the drawn gauge shows the tick of the airspeed just
// right of the pointer's tip, and the ticks of the neighbouring tens stand
// 25.5 rows above and below it.
TEST_F(Airspeed, DrawnTapeShowsTheAirspeedsMarkUnderThePointer) {
  host::Renderer renderer;
  for (double airspeed : {0.0, -5.0, 140.0, 250.0, 1010.0}) {
    show({{token::kIndicatedAirspeed, airspeed}});
    const Drawn drawn = draw(renderer, gauge);
    const double shown = std::max(airspeed, 0.0);
    EXPECT_TRUE(whiteish(drawn.at(kRightOfTip, kPointerRow))) << "airspeed " << airspeed;
    EXPECT_TRUE(whiteish(drawn.at(kRightOfTip, drawn_row(shown + 10, shown)))) << "airspeed " << airspeed;
    if (shown > 0) {
      EXPECT_TRUE(whiteish(drawn.at(kRightOfTip, drawn_row(shown - 10, shown)))) << "airspeed " << airspeed;
    }
  }
  for (double airspeed : {145.0, 5.0, 1005.0}) {
    show({{token::kIndicatedAirspeed, airspeed}});
    EXPECT_EQ(draw(renderer, gauge).at(kRightOfTip, kPointerRow), kTapeBlue) << "airspeed " << airspeed;
  }
  // Beyond the range's end the tape stays at 1012: between the 1010 and
  // 1020 ticks.
  show({{token::kIndicatedAirspeed, 1060}});
  const Drawn drawn = draw(renderer, gauge);
  EXPECT_EQ(drawn.at(kRightOfTip, kPointerRow), kTapeBlue);
  EXPECT_TRUE(whiteish(drawn.at(kRightOfTip, drawn_row(1010, 1012))));
}

// At the limit the band's lower edge lies on the pointer's row.
TEST_F(Airspeed, DrawnBandEndsAtThePointerWhenTheAirspeedIsTheLimit) {
  host::Renderer renderer;
  show({{token::kIndicatedAirspeed, 180}, {token::kOverspeedLimit, 180 * 128}});
  const Drawn drawn = draw(renderer, gauge);
  EXPECT_TRUE(reddish(drawn.at(96, kPointerRow)));
  EXPECT_FALSE(reddish(drawn.at(96, kPointerRow + 2)));
  EXPECT_TRUE(reddish(drawn.at(96, 60)));
}

}  // namespace
