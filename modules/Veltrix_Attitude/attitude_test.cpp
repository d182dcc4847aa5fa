// The attitude indicator through the host: its definition as `panel
// describe` prints it, the power flag and which elements each power value
// shows, the bank and GPS clamps, the NAV and GPS conditions of the
// deviation elements, the bitmaps, and the drawn horizon, ladder and
// pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/drawing/render.h"
#include "support/bitmaps/bmp.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_described.h"
#include "tests/gauge_drawing.h"
#include "tests/gauge_test.h"

namespace {

using nlohmann::json;

namespace token = host::token;

// Chain positions.
constexpr int kHorizon = 2, kLadder = 3, kDirector = 4, kBankPointer = 5, kSymbol = 6, kSlipBall = 7,
              kLocalizerScale = 8, kGlideslopeScale = 9, kGlideslopePointer = 10, kLocalizerPointer = 11,
              kGpsPointer = 12;

using gauge_test::Tokens;

// Everything a powered flight on an ILS shows, in NAV mode.
const Tokens kOnTheIls = {{token::kAvionicsPower, 1},
                          {token::kNavigationPower, 1},
                          {token::kDirectorShown, 1},
                          {token::kNav1Signal, 1},
                          {token::kGlideslopeFlag, 1},
                          {token::kVor1Gps, 0},
                          {token::kBank, 10},
                          {token::kPitch, 3},
                          {token::kDirectorPitch, 2},
                          {token::kDirectorBank, -4},
                          {token::kSlipBall, 20},
                          {token::kNav1Deviation, 30},
                          {token::kGlideslopeDeviation, -40},
                          {token::kGpsCrossTrack, 700}};

struct Attitude : gauge_test::GaugeTest {
  Attitude() : GaugeTest({.gauge = "Veltrix_Attitude", .sound = false}) {}
  // Displayed: an icon on its frame 0, any other element not hidden (the
  // shared fixture's shown() counts an icon on any frame).
  bool displayed(int i) {
    const host::ElementState& e = element(i);
    return e.element->kind == kIcon ? e.value == 0 : !e.hidden();
  }
  std::vector<int> displayed_elements() {
    std::vector<int> list;
    for (int i = kHorizon; i <= kGpsPointer; ++i) {
      if (displayed(i)) list.push_back(i);
    }
    return list;
  }
};

// --- Definition ------------------------------------------------------------------

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Attitude, DescribeMatchesTheTables) {
  const json described = json::parse(host::describe(gauge));
  EXPECT_EQ(described["name"], "Veltrix_Attitude");
  EXPECT_EQ(described["tooltip"], nullptr);
  EXPECT_EQ(described["rects"], json::array());
  // Tokens 612 and 349 and the record without a token are refreshed but not read.
  EXPECT_EQ(described["vars"],
            json({80, 78, 612, 793, 794, 769, 0, 349, 792, 69, 773, 49, 848, 44, 41, 40, 837}));
  auto sprite = [](int bitmap, double y, double rot) {
    return json{{"kind", "sprite"}, {"bitmap", bitmap},     {"x", 0},
                {"y", 0},           {"offset", {175, 153}}, {"scale", {0.0, y, rot}}};
  };
  const json expected = {
      gauge_test::static_element(0x100),
      sprite(0x1800, 5.2, -1),
      sprite(0x1600, 5.2, -1),
      sprite(0x1200, -1.11111111111111, 1),
      gauge_test::needle(0x2000, 174, 156, 4, 12, {{66, 91, -60}, {174, 27, 0}, {284, 91, 60}}),
      gauge_test::icon(0x1700, 43, 152),
      gauge_test::slider(0x1400, 164, 310, 0.409448818897638, 0),
      gauge_test::icon(0x1500, 100, 276),
      gauge_test::icon(0x2300, 315, 81),
      gauge_test::slider(0x2400, 316, 147, 0, 0.533333333333333),
      gauge_test::slider(0x2500, 166, 277, 0.507874015748031, 0),
      gauge_test::slider(0x2600, 166, 277, 0.0215, 0),
  };
  gauge_test::expect_elements(described["elements"], expected);
  // What describe leaves out: the sprites' texture scale, and that no element
  // reads a source token of its own (every axis reads module variables).
  for (int i : {kHorizon, kLadder, kDirector}) {
    const SpriteParams& s = element(i).element->sprite;
    EXPECT_EQ(s.texture_scale_x, 1.0F) << i;
    EXPECT_EQ(s.texture_scale_y, 1.0F) << i;
    EXPECT_EQ(s.source_x.token + s.source_y.token + s.source_rot.token, 0U) << i;
  }
  for (const host::ElementState& e : gauge.elements)
    EXPECT_EQ(e.element->image_flags & 0x83, 0x83U) << e.index;
}

// --- Power -----------------------------------------------------------------------

// Power 0.7 truncates to 0: everything but the background hidden or blank.
// From 1 up every element whose rule asks for a non-zero power flag shows;
// the slip ball asks for the power flag to equal 1.
TEST_F(Attitude, PowerTokenDecidesWhichElementsShow) {
  const std::vector<int> nav_all = {
      kHorizon,  kLadder,         kDirector,        kBankPointer,       kSymbol,
      kSlipBall, kLocalizerScale, kGlideslopeScale, kGlideslopePointer, kLocalizerPointer};
  const std::vector<int> nav_without_ball = {
      kHorizon,        kLadder,          kDirector,          kBankPointer,     kSymbol,
      kLocalizerScale, kGlideslopeScale, kGlideslopePointer, kLocalizerPointer};
  const struct {
    double power;
    std::vector<int> shown;
  } cases[] = {
      {0.7, {}},
      {0, {}},
      {-0.9, {}},
      {1, nav_all},
      {1.99, nav_all},
      {2, nav_without_ball},
      {7, nav_without_ball},
      {-1, nav_without_ball},
      {NAN, nav_without_ball},  // the whole part of NaN is INT32_MIN: non-zero
  };
  for (const auto& c : cases) {
    Tokens tokens = kOnTheIls;
    tokens.push_back({token::kAvionicsPower, c.power});
    show(tokens);
    EXPECT_EQ(displayed_elements(), c.shown) << "power " << c.power;
    for (int i = kHorizon; i <= kGpsPointer; ++i) {
      EXPECT_TRUE(element(i).bright()) << "power " << c.power << ", element " << i;
    }
    // The frame rule leaves the icons' hidden flag alone.
    for (int i : {kSymbol, kLocalizerScale, kGlideslopeScale}) {
      EXPECT_FALSE(element(i).hidden()) << "power " << c.power << ", element " << i;
    }
  }
}

TEST_F(Attitude, PowerFollowsEveryUpdate) {
  show(kOnTheIls);
  EXPECT_TRUE(displayed(kHorizon));
  show({{token::kAvionicsPower, 0}});
  EXPECT_FALSE(displayed(kHorizon));
  EXPECT_FALSE(displayed(kSymbol));
  show({{token::kAvionicsPower, 1}});
  EXPECT_TRUE(displayed(kHorizon));
  EXPECT_TRUE(displayed(kSymbol));
}

// --- Values ----------------------------------------------------------------------

TEST_F(Attitude, AxesReturnTheirTokensAndOwnValues) {
  show(kOnTheIls);
  for (int i : {kHorizon, kLadder}) {
    EXPECT_EQ(element(i).x, 0) << i;
    EXPECT_EQ(element(i).y, 3) << i;
    EXPECT_EQ(element(i).rot, 10) << i;
  }
  EXPECT_EQ(element(kDirector).x, 0);
  EXPECT_EQ(element(kDirector).y, 2);
  EXPECT_EQ(element(kDirector).rot, -4);
  EXPECT_EQ(element(kBankPointer).value, 10);
  EXPECT_EQ(element(kSlipBall).x, 20);
  EXPECT_EQ(element(kSlipBall).y, 0);
  EXPECT_EQ(element(kGlideslopePointer).x, 0);
  EXPECT_EQ(element(kGlideslopePointer).y, -40);
  EXPECT_EQ(element(kLocalizerPointer).x, 30);
  EXPECT_EQ(element(kLocalizerPointer).y, 0);
  EXPECT_EQ(element(kGpsPointer).x, 700);
  EXPECT_EQ(element(kGpsPointer).y, 0);
  // Values are computed while hidden too.
  show({{token::kAvionicsPower, 0}, {token::kBank, -20}, {token::kSlipBall, -127}});
  EXPECT_EQ(element(kHorizon).rot, -20);
  EXPECT_EQ(element(kSlipBall).x, -127);
}

// The bank pointer stops at its 60 marks; the horizon turns the full bank.
TEST_F(Attitude, BankPointerIsLimitedToSixtyEachWay) {
  const struct {
    double bank, pointer;
  } cases[] = {{75, 60}, {-75, -60}, {60, 60}, {-60, -60}, {59.5, 59.5}, {-30, -30}, {180, 60}, {-1e9, -60}};
  for (const auto& c : cases) {
    show({{token::kAvionicsPower, 1}, {token::kBank, c.bank}});
    EXPECT_EQ(element(kBankPointer).value, c.pointer) << "bank " << c.bank;
    EXPECT_EQ(element(kHorizon).rot, c.bank);
    EXPECT_EQ(element(kLadder).rot, c.bank);
  }
}

// In GPS mode the pointer shows the cross-track deviation limited to
// [-3000, 3000], 0.0215 px per unit: 64.5 px at the limit.
TEST_F(Attitude, GpsDeviationIsLimitedToThreeThousandEachWay) {
  const struct {
    double deviation, shown;
  } cases[] = {{-5000, -3000}, {5000, 3000}, {3000, 3000}, {-2999.5, -2999.5}, {1200, 1200}, {0, 0}};
  for (const auto& c : cases) {
    show({{token::kAvionicsPower, 1},
          {token::kNavigationPower, 1},
          {token::kVor1Gps, 1},
          {token::kGpsCrossTrack, c.deviation}});
    EXPECT_EQ(element(kGpsPointer).x, c.shown) << c.deviation;
    EXPECT_FALSE(element(kGpsPointer).hidden());
  }
  show({{token::kGpsCrossTrack, -5000}});
  EXPECT_DOUBLE_EQ(element(kGpsPointer).x * element(kGpsPointer).element->slider.scale_x, -64.5);
}

// --- Flight director and deviations ----------------------------------------------

TEST_F(Attitude, DirectorBarsNeedTheirFlagAndPower) {
  const struct {
    double flag, power;
    bool shown;
  } cases[] = {{1, 1, true}, {-1, 1, true}, {0.25, 2, true}, {0, 1, false}, {1, 0.7, false}, {NAN, 1, true}};
  for (const auto& c : cases) {
    show({{token::kDirectorShown, c.flag}, {token::kAvionicsPower, c.power}});
    EXPECT_EQ(displayed(kDirector), c.shown) << "792 = " << c.flag << ", power " << c.power;
  }
}

// Which deviation elements show, from navigation power, the NAV 1 signal,
// the glideslope flag and the VOR 1 input (0 NAV, 1 GPS).
TEST_F(Attitude, DeviationElementsFollowNavAndGpsConditions) {
  const struct {
    const char* what;
    double nav_power, signal, glideslope, input;
    std::vector<int> shown;
  } cases[] = {
      {"NAV, localizer and glideslope",
       1,
       1,
       1,
       0,
       {kLocalizerScale, kGlideslopeScale, kGlideslopePointer, kLocalizerPointer}},
      {"NAV, localizer only", 1, 1, 0, 0, {kLocalizerScale, kLocalizerPointer}},
      // Non-zero but not above 0: the pointer shows, the localizer scale stays blank.
      {"NAV, signal -1", 1, -1, 1, 0, {kGlideslopeScale, kGlideslopePointer, kLocalizerPointer}},
      {"NAV, signal -1 without glideslope", 1, -1, 0, 0, {kLocalizerPointer}},
      // The glideslope pointer needs the glideslope flag only.
      {"NAV, glideslope without signal", 1, 0, 1, 0, {kGlideslopePointer}},
      {"NAV, nothing received", 1, 0, 0, 0, {}},
      // GPS: the localizer scale shows through the localizer-scale flag.
      {"GPS, no NAV signal", 1, 0, 0, 1, {kLocalizerScale, kGpsPointer}},
      {"GPS, NAV signal and glideslope", 1, 1, 1, 1, {kLocalizerScale, kGpsPointer}},
      // An input that is neither 0 nor 1 passes both "not 1" and "not 0".
      {"input 2",
       1,
       1,
       1,
       2,
       {kLocalizerScale, kGlideslopeScale, kGlideslopePointer, kLocalizerPointer, kGpsPointer}},
      {"input 2, no signal", 1, 0, 0, 2, {kGpsPointer}},
      {"navigation power off", 0, 1, 1, 0, {}},
      {"navigation power off, GPS", 0, 1, 1, 1, {}},
      {"navigation power 0.5", 0.5, 1, 1, 1, {kLocalizerScale, kGpsPointer}},
  };
  for (const auto& c : cases) {
    show({{token::kAvionicsPower, 1},
          {token::kNavigationPower, c.nav_power},
          {token::kNav1Signal, c.signal},
          {token::kGlideslopeFlag, c.glideslope},
          {token::kVor1Gps, c.input}});
    std::vector<int> deviations;
    for (int i = kLocalizerScale; i <= kGpsPointer; ++i) {
      if (displayed(i)) deviations.push_back(i);
    }
    EXPECT_EQ(deviations, c.shown) << c.what;
  }
  // Unpowered (power flag 0), nothing shows even with navigation power.
  show({{token::kAvionicsPower, 0.7},
        {token::kNavigationPower, 1},
        {token::kNav1Signal, 1},
        {token::kGlideslopeFlag, 1},
        {token::kVor1Gps, 0}});
  for (int i = kLocalizerScale; i <= kGpsPointer; ++i) EXPECT_FALSE(displayed(i)) << i;
}

// --- Bitmaps ---------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return gauge_test::bitmap("Veltrix_Attitude", id); }

bool white(art::Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool green(art::Rgb c) { return c.g > 150 && c.r < 80 && c.b < 80; }
bool magenta(art::Rgb c) { return c.r > 200 && c.g < 80 && c.b > 180; }

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(AttitudeBitmaps, IdsSizesAndDepths) {
  const struct {
    uint32_t id;
    int width, height;
    bool black;
  } bitmaps[] = {
      {0x100, 350, 315, true},    {0x1800, 499, 1497, false}, {0x1801, 350, 310, false},
      {0x1600, 499, 1497, false}, {0x1601, 350, 310, false},  {0x1200, 186, 345, false},
      {0x1201, 350, 310, false},  {0x2000, 127, 24, false},   {0x1700, 266, 183, false},
      {0x1701, 3, 3, true},       {0x1400, 28, 28, false},    {0x1500, 152, 26, false},
      {0x1501, 3, 3, true},       {0x2300, 26, 152, false},   {0x2301, 3, 3, true},
      {0x2400, 26, 21, false},    {0x2500, 21, 26, false},    {0x2600, 21, 26, false},
  };
  for (const auto& b : bitmaps) {
    const art::Image image = bitmap(b.id);
    const std::string name = art::bitmap_file_name(b.id);
    EXPECT_EQ(image.width, b.width) << name;
    EXPECT_EQ(image.height, b.height) << name;
    EXPECT_EQ(image.bits, 8) << name;
    bool black = true;
    for (const art::Rgb& p : image.pixels) black = black && p == art::kBlack;
    EXPECT_EQ(black, b.black) << name;
  }
}

// Sky above the middle row 748, ground below it, a light line on it; the
// ladder texture the same outside its marks.
TEST(AttitudeBitmaps, HorizonLiesOnTheMiddleRow) {
  const art::Rgb sky = art::from_hex(0x0067C7), ground = art::from_hex(0x784808);
  for (uint32_t id : {0x1800U, 0x1600U}) {
    const art::Image t = bitmap(id);
    for (int x : {0, 30, 249, 498}) {
      EXPECT_EQ(t.at(x, 0), sky) << id << " column " << x;
      EXPECT_EQ(t.at(x, 747), sky) << id << " column " << x;
      EXPECT_TRUE(white(t.at(x, 748))) << id << " column " << x;
      EXPECT_EQ(t.at(x, 749), ground) << id << " column " << x;
      EXPECT_EQ(t.at(x, 1496), ground) << id << " column " << x;
    }
  }
}

// Marks every 2.5 degrees to 40 each way, 5.2 px per degree from row 748:
// 27 px at the odd 2.5-degree steps, 55 at 5, 91 at 10, then 91 at 50 ... 90.
TEST(AttitudeBitmaps, LadderMarksLieEvery13RowsWithTheirWidths) {
  const art::Image t = bitmap(0x1600);
  auto white_run = [&](int row) {  // white pixels of the row between the labels
    int count = 0;
    for (int x = 249 - 46; x <= 249 + 46; ++x) count += white(t.at(x, row));
    return count;
  };
  for (int step = -36; step <= 36; ++step) {
    if (step == 0) continue;
    const double degrees = step * 2.5;
    const int row = 748 - step * 13;
    int width = 0;
    if (std::fabs(degrees) <= 40) {
      width = std::fmod(degrees, 10) == 0 ? 91 : std::fmod(degrees, 5) == 0 ? 55 : 27;
    } else if (std::fmod(degrees, 10) == 0) {
      width = 91;
    }
    EXPECT_EQ(white_run(row), width) << degrees << " degrees, row " << row;
    if (width) {
      EXPECT_EQ(white_run(row - 1), 0) << degrees;
      EXPECT_EQ(white_run(row + 1), 0) << degrees;
    }
    // Labels 10, 20, 30, 40, 60 and 90 on both sides of their marks.
    const bool labelled =
        degrees == std::round(degrees) &&
        (std::abs(int(degrees)) <= 40 ? std::fmod(degrees, 10) == 0
                                      : std::abs(int(degrees)) == 60 || std::abs(int(degrees)) == 90);
    for (int side : {-1, 1}) {
      int ink = 0;
      for (int y = row - 5; y <= row + 5; ++y) {
        for (int x = 249 + side * 52; x != 249 + side * 68; x += side) ink += white(t.at(x, y));
      }
      EXPECT_EQ(ink > 5, labelled) << degrees << " degrees, side " << side;
    }
  }
}

// The ladder window: glass in the middle, and the bank scale at 10, 20, 30,
// 45 and 60 each way, drawn where the bank pointer points for those values.
TEST(AttitudeBitmaps, LadderWindowCarriesTheBankScale) {
  const art::Image w = bitmap(0x1601);
  EXPECT_EQ(w.at(175, 153), art::kGlass);
  EXPECT_EQ(w.at(175, 100), art::kGlass);
  EXPECT_EQ(w.at(10, 300), art::kBlack);
  const art::NeedleScale pointer{174.5, 156.5, {{66.5, 91.5, -60}, {174.5, 27.5, 0}, {284.5, 91.5, 60}}};
  auto white_at = [&](double bank, double radius) {
    double x, y;
    pointer.point(bank, radius, &x, &y);
    return white(w.at(int(x), int(y)));
  };
  for (double bank : {10.0, 20.0, 30.0, 45.0, 60.0}) {
    for (double side : {-1.0, 1.0}) {
      EXPECT_TRUE(white_at(side * bank, 134)) << side * bank;
      EXPECT_EQ(white_at(side * bank, 142), bank == 30) << side * bank << ": only 30 is longer";
    }
  }
  for (double bank : {5.0, 15.0, 25.0, 40.0, 52.0}) EXPECT_FALSE(white_at(bank, 134)) << bank;
  EXPECT_TRUE(white_at(0, 136)) << "the zero triangle";
  // The windows of the horizon picture and of the command bars are glass throughout.
  for (uint32_t id : {0x1801U, 0x1201U}) {
    for (const art::Rgb& p : bitmap(id).pixels) ASSERT_EQ(p, art::kGlass) << id;
  }
}

TEST(AttitudeBitmaps, ColoursOfBarsPointersAndSymbols) {
  // The command bars' apex lies just above the texture centre (93, 172).
  const art::Image bars = bitmap(0x1200);
  EXPECT_TRUE(magenta(bars.at(93, 166)));
  EXPECT_TRUE(magenta(bars.at(20, 200)));
  EXPECT_TRUE(magenta(bars.at(166, 200)));
  EXPECT_EQ(bars.at(93, 100), art::kBlack);
  for (uint32_t id : {0x2400U, 0x2500U, 0x2600U}) {
    const art::Image p = bitmap(id);
    EXPECT_TRUE(green(p.at(p.width / 2, p.height / 2))) << id;
    EXPECT_EQ(p.at(0, 0), art::kBlack) << id << ": a diamond leaves its corners empty";
  }
  EXPECT_TRUE(white(bitmap(0x1400).at(14, 14)));
  // The bank pointer: a white triangle at its outer end, nothing at the pivot.
  const art::Image pointer = bitmap(0x2000);
  EXPECT_TRUE(white(pointer.at(115, 12)));
  EXPECT_EQ(pointer.at(4, 12), art::kBlack);
  // The aircraft symbol's apex lies on the texture centre, gauge (175, 153).
  const art::Image symbol = bitmap(0x1700);
  EXPECT_TRUE(white(symbol.at(175 - 43, 153 - 152 + 2)));
  // Scales: the centre bar on the pointers' middle.
  EXPECT_TRUE(white(bitmap(0x1500).at(76, 13)));
  EXPECT_TRUE(white(bitmap(0x2300).at(13, 76)));
}

// --- Drawn -----------------------------------------------------------------------

using gauge_test::Drawn;

struct DrawnAttitude : Attitude {
  host::Renderer renderer;
  Drawn draw() { return gauge_test::draw(renderer, gauge); }
};

bool sky_blue(art::Rgb c) { return c.b > 150 && c.r < 60; }
bool brown(art::Rgb c) { return c.r > 90 && c.b < 60 && c.g < c.r; }

// At pitch 0 the horizon line lies on the texture centre's row 153, and it
// moves 5.2 px per degree of pitch (up for a positive value: nose down, the
// ground fills more of the picture), seen both beside the ladder (the
// horizon picture) and through the ladder's window.
TEST_F(DrawnAttitude, HorizonLiesOnTheCentreRowAndMovesFivePointTwoPixelsPerDegree) {
  for (double pitch : {0.0, 2.5, 5.0, 15.0, 20.0, -2.5, -10.0, -20.0}) {
    show({{token::kAvionicsPower, 1}, {token::kPitch, pitch}, {token::kBank, 0}});
    const Drawn d = draw();
    const int row = static_cast<int>(std::lround(153 - 5.2 * pitch));
    // Beside the ladder, and through the ladder's window inside the bank scale.
    for (int x : {20, 330, std::fabs(pitch) <= 15 ? 100 : 20}) {
      EXPECT_TRUE(white(d.at(x, row))) << "pitch " << pitch << ", column " << x << ", row " << row;
      EXPECT_TRUE(sky_blue(d.at(x, row - 1))) << "pitch " << pitch << ", column " << x;
      EXPECT_TRUE(brown(d.at(x, row + 1))) << "pitch " << pitch << ", column " << x;
    }
  }
  // Between whole pixels the line is shared by its two rows: at -1 degree,
  // 5.2 px down, mostly on row 158.
  show({{token::kPitch, -1}});
  const Drawn d = draw();
  const art::Rgb on = d.at(20, 158), next = d.at(20, 159);
  EXPECT_GT(on.r, next.r);
  EXPECT_GT(next.r, 125) << "a fifth of the line on row 159 over the ground";
}

// The ladder's marks move with the horizon: at pitch 5 (nose down) the
// centre reads -5, the 10-degree mark lies 78 px above the centre row, the
// -10 mark 26 px below it.
TEST_F(DrawnAttitude, LadderMarksAreFivePointTwoPixelsPerDegree) {
  for (double pitch : {0.0, 5.0}) {
    show({{token::kAvionicsPower, 1}, {token::kPitch, pitch}});
    const Drawn d = draw();
    for (double mark : {10.0, -10.0, -20.0}) {
      const int row = static_cast<int>(std::lround(153 - 5.2 * (pitch + mark)));
      EXPECT_TRUE(white(d.at(140, row))) << "pitch " << pitch << ", mark " << mark << ", row " << row;
      EXPECT_FALSE(white(d.at(140, row - 2))) << "pitch " << pitch << ", mark " << mark;
    }
  }
}

// Bank 75: the horizon turns the full 75 degrees (clockwise on the screen
// for a positive bank), while the bank pointer stands on the scale's 60 mark.
TEST_F(DrawnAttitude, AtBankSeventyFiveTheHorizonTurnsFullyAndThePointerStopsAtSixty) {
  show({{token::kAvionicsPower, 1}, {token::kPitch, 0}, {token::kBank, 75}});
  const Drawn d = draw();
  const double a = 75 * std::numbers::pi / 180;
  const double ux = std::cos(a), uy = std::sin(a);  // along the turned horizon
  const double nx = uy, ny = -ux;                   // the turned "up": towards the sky
  for (double t : {-100.0, -50.0, 50.0, 100.0}) {
    const double x = 175.5 + t * ux, y = 153.5 + t * uy;
    EXPECT_TRUE(sky_blue(d.at(int(x + 4 * nx), int(y + 4 * ny)))) << t;
    EXPECT_TRUE(brown(d.at(int(x - 4 * nx), int(y - 4 * ny)))) << t;
  }
  // The pointer's triangle, 107 .. 125 px from the pivot, along the 60 mark.
  const art::NeedleScale pointer{174.5, 156.5, {{66.5, 91.5, -60}, {174.5, 27.5, 0}, {284.5, 91.5, 60}}};
  double x, y;
  pointer.point(60, 114, &x, &y);
  EXPECT_TRUE(white(d.at(int(x), int(y))));
  pointer.point(75, 114, &x, &y);
  EXPECT_FALSE(white(d.at(int(x), int(y))));
}

// The edges of the aircraft symbol's wings and of the director's V fade
// straight into the sky or ground behind them at every scale a page draws
// the panel at: no pixel along them is darker than the pixels on both sides
// of it and than the sky and ground themselves (a black fringe, which a
// scaled drawing would widen into a dotted black edge). Level with the bars
// at rest, and banked with the bars turned and raised.
TEST_F(DrawnAttitude, SymbolAndDirectorEdgesHaveNoDarkFringeAtAnyScale) {
  auto light = [](art::Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
  const double darkest_behind =
      std::min(light(art::Rgb{0x00, 0x67, 0xC7}), light(art::Rgb{0x78, 0x48, 0x08}));
  const struct { double bank, director_bank, director_pitch; } attitudes[] = {{0, 0, 0}, {20, 12, -4}};
  for (const auto& a : attitudes) {
    show({{token::kAvionicsPower, 1},
          {token::kPitch, 0},
          {token::kBank, a.bank},
          {token::kDirectorShown, 1},
          {token::kDirectorBank, a.director_bank},
          {token::kDirectorPitch, a.director_pitch}});
    for (double scale : {1.0, 1.5, 1.785, 2.0, 2.5, 3.0, 4.0}) {
      const Drawn d = gauge_test::draw(renderer, gauge, scale);
      // The wings and the V round the texture centre (175.5, 153.5), clear
      // of the level bars at the symbol's corners and of the bank scale.
      const int reach = int(std::ceil(scale)) + 1;  // a fringe's width at this scale, and a pixel
      const int left = int(100 * scale), right = int(251 * scale);
      const int top = int(118 * scale), bottom = int(212 * scale);
      int fringe = 0;
      std::string first;
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          const double here = light(d.at(x, y));
          if (here >= darkest_behind - 16) continue;
          const bool across = here + 16 < std::min(light(d.at(x - reach, y)), light(d.at(x + reach, y)));
          const bool along = here + 16 < std::min(light(d.at(x, y - reach)), light(d.at(x, y + reach)));
          if (!across && !along) continue;
          if (fringe++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
      }
      EXPECT_EQ(fringe, 0) << "bank " << a.bank << ", scale " << scale << ": dark pixels along the edges, "
                           << "the first at " << first;
    }
  }
}

// At its limits a deviation pointer covers the outer dot of its scale.
TEST_F(DrawnAttitude, PointersAtFullScaleStandOnTheOuterDots) {
  show({{token::kAvionicsPower, 1},
        {token::kNavigationPower, 1},
        {token::kVor1Gps, 1},
        {token::kGpsCrossTrack, -5000}});
  Drawn d = draw();
  EXPECT_TRUE(green(d.at(112, 290))) << "GPS pointer pinned at -3000 on the left outer dot";
  EXPECT_FALSE(green(d.at(176, 290)));
  show({{token::kVor1Gps, 0},
        {token::kNav1Signal, 1},
        {token::kGlideslopeFlag, 1},
        {token::kNav1Deviation, 127},
        {token::kGlideslopeDeviation, -120}});
  d = draw();
  EXPECT_TRUE(green(d.at(241, 290))) << "localizer pointer at 127 on the right outer dot";
  EXPECT_TRUE(green(d.at(329, 157 - 64))) << "glideslope pointer at -120 on the upper outer dot";
}

}  // namespace
