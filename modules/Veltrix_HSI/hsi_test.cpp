// The HSI through the host: power words, the two navigation modes and other
// values of the VOR 1 input flag, the unwrapped relative angles, the
// deviation bars, limits and time fields, dashes, legends, the marker light,
// the click, the first-draw reset, and the picture: the card's north and the
// heading bug where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/drawing/render.h"
#include "tests/gauge_drawing.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Chain positions (1-based) of the elements the tests look at.
enum : int {
  kCard = 2,
  kBug = 3,
  kOverlay = 4,
  kAdfPointer = 5,
  kTrackPointer = 6,
  kNav2Pointer = 7,
  kHeadingReadout = 8,
  kCourseArrow = 9,
  kCrs = 10,
  kDtk = 11,
  kNav1Bar = 12,
  kGpsBar = 13,
  kHdg = 14,
  kHdgOff = 15,
  kVor1 = 16,
  kVor1Number = 17,
  kGpsSource = 18,
  kUpperNm = 19,
  kNav1Distance = 20,
  kGpsDistance = 21,
  kNav1Speed = 23,
  kGpsSpeed = 24,
  kNav1Time = 26,
  kGpsTime = 27,
  kAdfLegend = 28,
  kGpsTrkLegend = 29,
  kNav2Distance = 33,
  kNav2Speed = 35,
  kNav2Time = 37,
  kMarker = 38,
  kNav1DistanceDashes = 39,
  kNav1SpeedDashes = 40,
  kNav1TimeDashes = 41,
  kNav2DistanceDashes = 42,
  kNav2SpeedDashes = 43,
  kNav2TimeDashes = 44,
};

using Tokens = std::map<uint32_t, double>;

// Powered, every receiver valid, heading hold on, NAV mode.
const Tokens kPoweredNav = {{769, 1}, {773, 1}, {848, 0}, {20, 1}, {49, 1}, {58, 1}, {106, 1}};

struct Hsi : gauge_test::GaugeTest {
  Hsi() : GaugeTest("Veltrix_HSI") {}
  double value(int i) { return element(i).value; }
};

using Events = std::vector<host::KeyEvent>;

// --- Definition --------------------------------------------------------------------

TEST_F(Hsi, DeclaresItsVariablesInRefreshOrderWithTheEmptySlot) {
  EXPECT_STREQ(gauge.header->name, "Veltrix_HSI");
  EXPECT_STREQ(gauge.tooltip, "HSI");
  const std::vector<uint32_t> want = {86,  769, 84,  854, 107, 31, 32,  22,  39, 50,  35,  36,  59,  41, 40,
                                      773, 44,  848, 20,  58,  49, 835, 832, 0,  834, 836, 837, 354, 106};
  std::vector<uint32_t> got;
  for (uint32_t i = 0; i < gauge.header->var_count; ++i) got.push_back(gauge.header->vars[i].token);
  EXPECT_EQ(got, want);
}

// Every element of the chain: kind, bitmap (strings: none), position, and for
// strings the box width (each box ends at x = 432, 36 high) and colour.
// The rows are copied from the gauge's published element tables, not from
// gauge.cpp.
TEST_F(Hsi, ChainHoldsTheFortyFourElementsInDrawingOrder) {
  constexpr uint32_t W = 0xFFFFFF, G = 0x00FF00, M = 0xFF00FF, Y = 0x00ECFF, B = 0xFF8700;
  const struct Row {
    ElementKind kind;
    uint32_t bitmap;
    int x, y;
    uint32_t colour;
  } rows[] = {
      {kStaticImage, 0x3200, 0, 0, 0}, {kNeedle, 0x3300, 286, 166, 0}, {kNeedle, 0x1400, 286, 166, 0},
      {kIcon, 0x1800, 143, 26, 0},     {kNeedle, 0x3400, 286, 166, 0}, {kNeedle, 0x3500, 286, 166, 0},
      {kNeedle, 0x3600, 286, 166, 0},  {kString, 0, 268, 0, W},        {kNeedle, 0x3700, 286, 166, 0},
      {kString, 0, 142, 0, G},         {kString, 0, 142, 0, G},        {kSprite, 0x100, 0, 0, 0},
      {kSprite, 0x1200, 0, 0, 0},      {kString, 0, 15, 0, M},         {kString, 0, 15, 0, M},
      {kString, 0, 15, 40, G},         {kString, 0, 66, 40, G},        {kString, 0, 15, 40, G},
      {kString, 0, 15, 65, G},         {kString, 0, 66, 65, G},        {kString, 0, 66, 65, G},
      {kString, 0, 15, 90, G},         {kString, 0, 66, 90, G},        {kString, 0, 66, 90, G},
      {kString, 0, 15, 115, G},        {kString, 0, 66, 115, G},       {kString, 0, 66, 115, G},
      {kString, 0, 15, 155, Y},        {kString, 0, 15, 155, Y},       {kString, 0, 15, 195, B},
      {kString, 0, 66, 195, B},        {kString, 0, 15, 220, B},       {kString, 0, 66, 220, B},
      {kString, 0, 15, 245, B},        {kString, 0, 66, 245, B},       {kString, 0, 15, 270, B},
      {kString, 0, 66, 270, B},        {kIcon, 0x2800, 326, 4, 0},     {kString, 0, 66, 65, G},
      {kString, 0, 66, 90, G},         {kString, 0, 66, 115, G},       {kString, 0, 63, 220, B},
      {kString, 0, 66, 245, B},        {kString, 0, 66, 270, B},
  };
  ASSERT_EQ(gauge.elements.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("element " + std::to_string(i + 1));
    const Element& e = *gauge.elements[i].element;
    const Row& r = rows[i];
    EXPECT_EQ(e.kind, r.kind);
    EXPECT_EQ(e.bitmap, r.bitmap);
    EXPECT_EQ(e.position.x, r.x);
    EXPECT_EQ(e.position.y, r.y);
    EXPECT_EQ(e.image_flags & ~(kImageHidden | kImageBright), 0x83U);
    if (e.kind != kString) continue;
    EXPECT_EQ(e.position.x + e.string.box.width, 432);
    EXPECT_EQ(e.string.box.height, 36);
    EXPECT_EQ(e.string.foreground, r.colour);
    EXPECT_STREQ(e.string.font, "Quartz");
    EXPECT_EQ(e.string.weight, 400);
  }
  // The needles turn about the card's centre, from straight up (0) round to
  // (285,51): 360 for the two yellow pointers, 359 for the others.
  for (int i : {kCard, kBug, kAdfPointer, kTrackPointer, kNav2Pointer, kCourseArrow}) {
    const NeedleParams& n = element(i).element->needle;
    ASSERT_EQ(n.points, 2U) << i;
    EXPECT_EQ(n.table[0].x, 286) << i;
    EXPECT_EQ(n.table[0].y, 51) << i;
    EXPECT_EQ(n.table[0].value, 0) << i;
    EXPECT_EQ(n.table[1].x, 285) << i;
    EXPECT_EQ(n.table[1].y, 51) << i;
    const bool yellow = i == kAdfPointer || i == kTrackPointer;
    EXPECT_EQ(n.table[1].value, yellow ? 360 : 359) << i;
  }
  for (int i : {kNav1Bar, kGpsBar}) {
    const Element& e = *element(i).element;
    EXPECT_EQ(e.offset.x, 286);
    EXPECT_EQ(e.offset.y, 166);
    EXPECT_EQ(e.sprite.scale_x, 0);
    EXPECT_EQ(e.sprite.scale_y, i == kNav1Bar ? -0.47244094488189 : -0.02);
    EXPECT_EQ(e.sprite.scale_rot, -1);
  }
}

// --- Power words -------------------------------------------------------------------

// Power word A is the whole part of token 769, B of token 773. The card
// needs A only; the overlay shows its lubber frame only at A = 1; powered
// (A and B non-zero) shows the rest; HDG OFF and the dashes want both
// exactly 1 (HDG OFF token 773 itself).
TEST_F(Hsi, PowerWordsDecideWhatShows) {
  const struct {
    double avionics, navigation;
    bool card;
    double overlay_frame;
    bool rest, exactly_one;
  } cases[] = {
      {1, 1, true, 0, true, true},    {0.9, 1, false, 1, false, false}, {1, 0.5, true, 0, false, false},
      {0, 0, false, 1, false, false}, {2, 1, true, 1, true, false},     {1, 2, true, 0, true, false},
      {1.7, 1, true, 0, true, true},  {-1, 1, true, 1, true, false},    {kNaN, 1, true, 1, true, false},
      {1, 1.5, true, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.avionics) + " / " + std::to_string(c.navigation));
    // Heading hold off and NAV 1 without signal: HDG OFF and the NAV 1 dashes
    // are candidates.
    show({{769, c.avionics}, {773, c.navigation}, {848, 0}, {106, 0}, {49, 0}, {58, 1}});
    EXPECT_EQ(shown(kCard), c.card);
    EXPECT_TRUE(shown(kOverlay)) << "the overlay is never hidden";
    EXPECT_TRUE(element(kOverlay).bright());
    EXPECT_EQ(value(kOverlay), c.overlay_frame);
    for (int i : {kCourseArrow, kNav2Pointer, kHeadingReadout, kCrs, kVor1, kUpperNm, kNav2Distance, kMarker})
      EXPECT_EQ(shown(i), c.rest) << "element " << i;
    EXPECT_EQ(shown(kHdgOff), c.exactly_one && c.navigation == 1);
    EXPECT_EQ(shown(kNav1DistanceDashes), c.exactly_one);
    for (int i = 2; i <= 44; ++i) EXPECT_TRUE(element(i).bright()) << "element " << i;
  }
}

// --- Navigation modes ----------------------------------------------------------------

// Token 848 compared exactly: 0 NAV mode, 1 GPS mode, anything else both.
TEST_F(Hsi, VorInputFlagChoosesPointersBarsLegendsAndNumbers) {
  const int nav_side[] = {kAdfPointer,   kNav1Bar,   kCrs,      kVor1,     kVor1Number,
                          kNav1Distance, kNav1Speed, kNav1Time, kAdfLegend};
  const int gps_side[] = {kTrackPointer, kGpsBar,   kDtk,     kGpsSource,
                          kGpsDistance,  kGpsSpeed, kGpsTime, kGpsTrkLegend};
  for (double flag : {0.0, 1.0, 0.5, 2.0, -1.0}) {
    SCOPED_TRACE(flag);
    Tokens tokens = kPoweredNav;
    tokens[848] = flag;
    show(tokens);
    for (int i : nav_side) EXPECT_EQ(shown(i), flag != 1.0) << "element " << i;
    for (int i : gps_side) EXPECT_EQ(shown(i), flag != 0.0) << "element " << i;
    for (int i : {kCourseArrow, kNav2Pointer, kNav2Distance}) EXPECT_TRUE(shown(i)) << "element " << i;
    for (int i = kNav1DistanceDashes; i <= kNav2TimeDashes; ++i) EXPECT_FALSE(shown(i)) << "element " << i;
  }
}

// Without ADF reception and NAV 1 signal: in NAV mode the ADF pointer, the
// NAV 1 bar and numbers hide and the NAV 1 dashes show; in GPS mode (or any
// other flag value) no dashes.
TEST_F(Hsi, MissingNav1AndAdfInEachMode) {
  for (double flag : {0.0, 1.0, 0.5}) {
    SCOPED_TRACE(flag);
    Tokens tokens = kPoweredNav;
    tokens[848] = flag;
    tokens[20] = 0;
    tokens[49] = 0;
    show(tokens);
    for (int i : {kAdfPointer, kNav1Bar, kNav1Distance, kNav1Speed, kNav1Time})
      EXPECT_FALSE(shown(i)) << "element " << i;
    for (int i : {kNav1DistanceDashes, kNav1SpeedDashes, kNav1TimeDashes})
      EXPECT_EQ(shown(i), flag == 0.0) << "element " << i;
    for (int i : {kGpsBar, kTrackPointer, kGpsDistance}) EXPECT_EQ(shown(i), flag != 0.0) << "element " << i;
    EXPECT_EQ(shown(kAdfLegend), flag != 1.0) << "the legend does not follow the reception";
  }
}

TEST_F(Hsi, Nav2RowsFollowTheirValidFlagAndNotTheMode) {
  for (double flag : {0.0, 1.0}) {
    for (double valid : {1.0, 0.0, 0.5}) {
      SCOPED_TRACE(std::to_string(flag) + " / " + std::to_string(valid));
      Tokens tokens = kPoweredNav;
      tokens[848] = flag;
      tokens[58] = valid;
      show(tokens);
      for (int i : {kNav2Pointer, kNav2Distance, kNav2Speed, kNav2Time})
        EXPECT_EQ(shown(i), valid != 0.0) << "element " << i;
      for (int i : {kNav2DistanceDashes, kNav2SpeedDashes, kNav2TimeDashes})
        EXPECT_EQ(shown(i), valid == 0.0) << "element " << i;
    }
  }
}

TEST_F(Hsi, HeadingHoldShowsTheBugAndHdgReadoutElseHdgOff) {
  for (double hold : {1.0, 0.0, -2.0}) {
    SCOPED_TRACE(hold);
    Tokens tokens = kPoweredNav;
    tokens[106] = hold;
    tokens[107] = 95;
    show(tokens);
    EXPECT_EQ(shown(kBug), hold != 0.0);
    EXPECT_EQ(shown(kHdg), hold != 0.0);
    EXPECT_EQ(shown(kHdgOff), hold == 0.0);
    EXPECT_EQ(text(kHdg), "HDG 095");
  }
}

// --- Angles and bars -------------------------------------------------------------------

// Differences are handed to the needles and bars as they are, never wrapped.
TEST_F(Hsi, RelativeAnglesAreHandedOnUnwrapped) {
  const struct {
    double heading, bug, course, track_radians;
    double card, bug_value, course_value, bar_rotation, track;
  } cases[] = {
      {0, 0, 0, 0, 360, 0, 0, -90, 0},
      {350, 10, 10, std::numbers::pi / 2, 10, -340, -340, -430, -260},
      {10, 350, 350, 2 * std::numbers::pi, 350, 340, 340, 250, 350},
      {359.7, 0.3, 180, std::numbers::pi, 0.30000000000001137, -359.4, -179.7, -269.7, -179.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    Tokens tokens = kPoweredNav;
    tokens[848] = 2;  // both bars and both yellow pointers
    tokens[84] = c.heading;
    tokens[107] = c.bug;
    tokens[854] = c.course;
    tokens[836] = c.track_radians;
    tokens[39] = 275.5;
    tokens[59] = -12;
    show(tokens);
    EXPECT_DOUBLE_EQ(value(kCard), c.card);
    EXPECT_DOUBLE_EQ(value(kBug), c.bug_value);
    EXPECT_DOUBLE_EQ(value(kCourseArrow), c.course_value);
    EXPECT_NEAR(value(kTrackPointer), c.track, 1e-9);
    EXPECT_EQ(value(kAdfPointer), 275.5) << "bearings relative to the nose pass through";
    EXPECT_EQ(value(kNav2Pointer), -12);
    for (int bar : {kNav1Bar, kGpsBar}) {
      EXPECT_DOUBLE_EQ(element(bar).rot, c.bar_rotation) << "element " << bar;
      EXPECT_EQ(element(bar).x, 0) << "element " << bar;
    }
  }
}

// The NAV 1 bar takes token 40 as it is; the GPS bar token 837 limited to
// +-3000, so 5000 draws 60 pixels off centre as 3000 does.
TEST_F(Hsi, DeviationBarsTakeTheirDeviationAcross) {
  const struct {
    double nav1, gps;
    double nav1_value, gps_value;
  } cases[] = {
      {0, 0, 0, 0},
      {127, 3000, 127, 3000},
      {-127, -3000, -127, -3000},
      {64, 5000, 64, 3000},
      {-200, -4000, -200, -3000},
      {12.5, 1499.5, 12.5, 1499.5},
      {kNaN, kNaN, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nav1) + " / " + std::to_string(c.gps));
    Tokens tokens = kPoweredNav;
    tokens[848] = 2;
    tokens[40] = c.nav1;
    tokens[837] = c.gps;
    show(tokens);
    if (std::isnan(c.nav1_value)) {
      EXPECT_TRUE(std::isnan(element(kNav1Bar).y));
      EXPECT_TRUE(std::isnan(element(kGpsBar).y));
      continue;
    }
    EXPECT_EQ(element(kNav1Bar).y, c.nav1_value);
    EXPECT_EQ(element(kGpsBar).y, c.gps_value);
  }
  // Pixels off centre: the definition's scale times the value.
  EXPECT_NEAR(127 * element(kNav1Bar).element->sprite.scale_y, -60, 1e-9);
  EXPECT_NEAR(3000 * element(kGpsBar).element->sprite.scale_y, -60, 1e-9);
}

// --- Text --------------------------------------------------------------------------------

// Legends: the legend, its run of spaces and the element's own value, 0.
TEST_F(Hsi, LegendsCarryTheirRunsOfSpaces) {
  Tokens tokens = kPoweredNav;
  tokens[106] = 0;
  tokens[49] = 0;
  tokens[58] = 0;
  show(tokens);
  const struct {
    int element;
    const char* legend;
    int spaces;
  } legends[] = {
      {15, "HDG OFF", 88}, {16, "VOR", 64}, {17, "1", 51},    {18, "GPS", 62},     {19, "NM", 54},
      {22, "KT", 48},      {25, "MIN", 44}, {28, "ADF", 41},  {29, "GPS TRK", 42}, {30, "VOR", 44},
      {31, "2", 45},       {32, "NM", 48},  {34, "KT", 42},   {36, "MIN", 50},     {39, "--.-", 58},
      {40, "---", 49},     {41, "--", 50},  {42, "--.-", 53}, {43, "---", 45},     {44, "--", 48},
  };
  for (const auto& l : legends) {
    EXPECT_EQ(text(l.element), std::string(l.legend) + std::string(l.spaces, ' ') + "0")
        << "element " << l.element;
  }
}

TEST_F(Hsi, ReadoutsFormatHeadingCourseAndBug) {
  const struct {
    double heading, course, bug;
    const char *heading_text, *crs, *dtk, *hdg;
  } cases[] = {
      {0, 0, 0, "000", "CRS 000", "DTK 000", "HDG 000"},
      {359.7, 5.5, 359.5, "360", "CRS 006", "DTK 006", "HDG 360"},
      {89.49, 270.4, 12, "089", "CRS 270", "DTK 270", "HDG 012"},
  };
  for (const auto& c : cases) {
    Tokens tokens = kPoweredNav;
    tokens[848] = 2;
    tokens[84] = c.heading;
    tokens[854] = c.course;
    tokens[107] = c.bug;
    show(tokens);
    EXPECT_EQ(text(kHeadingReadout), c.heading_text);
    EXPECT_EQ(text(kCrs), c.crs);
    EXPECT_EQ(text(kDtk), c.dtk);
    EXPECT_EQ(text(kHdg), c.hdg);
  }
}

// Distances and speeds in single precision, limited, negatives as 0.
TEST_F(Hsi, DistanceAndSpeedLimits) {
  const struct {
    double nav1_nm, nav1_kt, nav2_nm, nav2_kt, gps_m, gps_ms;
    const char *nav1_distance, *nav1_speed, *nav2_distance, *nav2_speed, *gps_distance, *gps_speed;
  } cases[] = {
      {12.44, 142.5, 7.25, 99.5, 18520, 61.73, "12.4", "143", "07.3", "100", "010.0", "120"},
      {123.4, 1200, 99.96, 999.4, 2000000, 600, "99.9", "999", "99.9", "999", "999.9", "999"},
      {-3, -5, -0.04, -1, -10, -1, "00.0", "000", "00.0", "000", "000.0", "000"},
      {-0.0, -0.0, -0.0, -0.0, -0.0, -0.0, "00.0", "000", "00.0", "000", "000.0", "000"},
      {99.9, 999, 0.05, 0.5, 1851840, 513.9, "99.9", "999", "00.1", "001", "999.9", "999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nav1_nm);
    Tokens tokens = kPoweredNav;
    tokens[848] = 2;
    tokens[31] = c.nav1_nm;
    tokens[32] = c.nav1_kt;
    tokens[35] = c.nav2_nm;
    tokens[36] = c.nav2_kt;
    tokens[835] = c.gps_m;
    tokens[832] = c.gps_ms;
    show(tokens);
    EXPECT_EQ(text(kNav1Distance), c.nav1_distance);
    EXPECT_EQ(text(kNav1Speed), c.nav1_speed);
    EXPECT_EQ(text(kNav2Distance), c.nav2_distance);
    EXPECT_EQ(text(kNav2Speed), c.nav2_speed);
    EXPECT_EQ(text(kGpsDistance), c.gps_distance);
    EXPECT_EQ(text(kGpsSpeed), c.gps_speed);
  }
}

// Time to go: NAV 1 is 0 below a mile or a knot; NAV 2 and GPS divide as
// they stand, so no speed runs to the limit; no distance at no speed
// (no number at all) shows 0.
TEST_F(Hsi, TimeRules) {
  const struct {
    double distance, speed;
    const char *nav1, *nav2;
  } nav_cases[] = {
      {12, 120, "06", "06"},    {0.6, 120, "00", "00"},  {5, 0, "00", "99"},     {10, 0.5, "00", "99"},
      {0.99, 0.99, "00", "60"}, {1, 1, "60", "60"},      {99, 1, "99", "99"},    {0, 0, "00", "00"},
      {-5, 0, "00", "00"},      {5, -100, "00", "00"},   {2.5, 100, "02", "02"}, {2.55, 100, "02", "02"},
      {kNaN, 100, "00", "00"},  {12.5, 100, "08", "08"},
  };
  for (const auto& c : nav_cases) {
    SCOPED_TRACE(std::to_string(c.distance) + " nm at " + std::to_string(c.speed) + " kt");
    Tokens tokens = kPoweredNav;
    tokens[31] = c.distance;
    tokens[32] = c.speed;
    tokens[35] = c.distance;
    tokens[36] = c.speed;
    show(tokens);
    EXPECT_EQ(text(kNav1Time), c.nav1);
    EXPECT_EQ(text(kNav2Time), c.nav2);
  }
  const struct {
    double metres, metres_per_second;
    const char* gps;
  } gps_cases[] = {
      {18520, 61.73, "005"},  // 10 nautical miles at 120 knots
      {10000, 0, "999"},     {0, 0, "000"},      {0, 50, "000"},
      {2000000, 1, "999"},   {-10000, 0, "000"}, {1852, 0.5144, "060"},
  };
  for (const auto& c : gps_cases) {
    SCOPED_TRACE(std::to_string(c.metres) + " m at " + std::to_string(c.metres_per_second) + " m/s");
    Tokens tokens = kPoweredNav;
    tokens[848] = 1;
    tokens[835] = c.metres;
    tokens[832] = c.metres_per_second;
    show(tokens);
    EXPECT_EQ(text(kGpsTime), c.gps);
  }
}

TEST_F(Hsi, MarkerIconShowsTheBeaconFrame) {
  for (double marker : {0.0, 1.0, 2.0, 3.0}) {
    Tokens tokens = kPoweredNav;
    tokens[354] = marker;
    show(tokens);
    EXPECT_TRUE(shown(kMarker));
    EXPECT_EQ(value(kMarker), marker);
  }
  show({{773, 0}});
  EXPECT_FALSE(shown(kMarker));
}

// --- Click and lifecycle -------------------------------------------------------------------

TEST_F(Hsi, TheOneClickAreaBelowTheGaugeSendsTheNavigationSourceToggle) {
  ASSERT_EQ(gauge.children.size(), 1U);
  const MouseRect& r = *gauge.children[0];
  EXPECT_EQ(r.box.x, 189);
  EXPECT_EQ(r.box.y, 407);
  EXPECT_EQ(r.box.width, 36);
  EXPECT_EQ(r.box.height, 34);
  EXPECT_EQ(r.cursor, kCursorHand);
  EXPECT_EQ(r.mouse_flags, 0x20000000U);

  show(kPoweredNav);
  host.click(gauge, 1, 3);  // no repeat bit: one call
  EXPECT_TRUE(host.click_at(gauge, 189, 407));
  EXPECT_TRUE(host.click_at(gauge, 224, 440));
  EXPECT_EQ(host.take_events(), (Events{{key_event::kVor1InputNavGps, 0},
                                        {key_event::kVor1InputNavGps, 0},
                                        {key_event::kVor1InputNavGps, 0}}));
  for (auto [x, y] : {std::pair{188, 407}, {189, 406}, {225, 440}, {224, 441}, {286, 166}, {100, 300}})
    EXPECT_FALSE(host.click_at(gauge, x, y)) << x << "," << y;
  EXPECT_TRUE(host.take_events().empty());

  // The gauge keeps no source of its own: only the simulator's flag changes it.
  host.cycle();
  EXPECT_TRUE(shown(kCrs));
  EXPECT_FALSE(shown(kDtk));
}

// Every state word is derived at update, so the first draw's reset shows
// only to a callback run after that draw and before the next update.
TEST_F(Hsi, FirstDrawResetsTheStateWordsOnce) {
  show({{769, 1}, {773, 1}, {49, 0}, {58, 0}});
  EXPECT_TRUE(shown(kCard)) << "the first cycle's callbacks ran before its draw";
  EXPECT_TRUE(shown(kNav2DistanceDashes));
  auto rerun = [&](int i) {
    Element* e = element(i).element;
    return e->kind == kNeedle ? e->needle.callback(e) : e->string.callback(e);
  };
  rerun(kCard);
  rerun(kNav2DistanceDashes);
  EXPECT_FALSE(shown(kCard)) << "power word A is 0 after the first draw";
  EXPECT_FALSE(shown(kNav2DistanceDashes)) << "so is the NAV 2 dash flag";

  host.cycle();
  rerun(kCard);
  EXPECT_TRUE(shown(kCard)) << "no second reset";
  host.kill();
  host.start();
  host.cycle();
  rerun(kCard);
  rerun(kNav2DistanceDashes);
  EXPECT_TRUE(shown(kCard)) << "nor after kill and a new initialise";
  EXPECT_TRUE(shown(kNav2DistanceDashes));
}

// --- Picture -----------------------------------------------------------------------------------

using gauge_test::Drawn;

Drawn draw(host::Gauge& gauge) {
  host::Renderer renderer;
  return gauge_test::draw(renderer, gauge);
}

bool white(art::Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }

// Every bitmap with its id and size, all 8-bit; the background, the
// overlay's blank frame and the marker's frame 0 are all black.
// The ids and sizes are copied from the gauge's published tables, not from
// art.cpp.
TEST_F(Hsi, BitmapsHaveTheirIdsAndSizes) {
  const struct {
    uint32_t id;
    int width, height;
    bool black;
  } bitmaps[] = {
      {0x3200, 430, 310, true},  {0x3300, 238, 236, false}, {0x1400, 138, 45, false},
      {0x1800, 289, 282, false}, {0x1801, 4, 4, true},      {0x3400, 232, 25, false},
      {0x3500, 232, 25, false},  {0x3600, 222, 27, false},  {0x3700, 146, 125, false},
      {0x100, 416, 416, false},  {0x101, 430, 310, false},  {0x1200, 416, 416, false},
      {0x1201, 430, 310, false}, {0x2800, 97, 39, true},    {0x2801, 97, 39, false},
      {0x2802, 97, 39, false},   {0x2803, 97, 39, false},
  };
  for (const auto& b : bitmaps) {
    const std::string name = art::bitmap_file_name(b.id);
    const art::Image image = art::read_bmp(host::bitmap_folder(gauge) + "/" + name);
    EXPECT_EQ(image.width, b.width) << name;
    EXPECT_EQ(image.height, b.height) << name;
    EXPECT_EQ(image.bits, 8) << name;
    const bool black = std::all_of(image.pixels.begin(), image.pixels.end(),
                                   [](const art::Rgb& c) { return c == art::kBlack; });
    EXPECT_EQ(black, b.black) << name;
  }
  // The bar's window: glass in a disc 138 pixels across round the card's
  // centre, nothing outside it.
  const art::Image window = art::read_bmp(host::bitmap_folder(gauge) + "/0x0101.bmp");
  EXPECT_EQ(window.at(286, 166 - 68), art::kGlass);
  EXPECT_EQ(window.at(286 + 68, 166), art::kGlass);
  EXPECT_EQ(window.at(286, 166 + 71), art::kBlack);
  EXPECT_EQ(window.at(286 - 71, 166), art::kBlack);
  EXPECT_EQ(window.at(0, 0), art::kBlack);
}

// The card turns so that its north, drawn on the rose's +x side, stands
// under the lubber line at heading 0: the rose's N legend lands above the
// centre, at heading 90 left of it.
TEST_F(Hsi, CardNorthPointsUpAtHeadingZero) {
  const art::Image rose = art::read_bmp(host::bitmap_folder(gauge) + "/0x3300.bmp");
  // Where the rose's +x axis points at heading h: straight up (0 degrees on
  // the card) turned back by h, as a compass card turns.
  auto agreement = [&](double heading, double rose_up) {
    show({{769, 1}, {773, 0}, {84, heading}});  // the card and the lubber overlay only
    const Drawn d = draw(gauge);
    const double a = (-rose_up - 90) * std::numbers::pi / 180;  // screen angle of the rose's +x
    int lit = 0, matched = 0;
    // The N legend's patch on the rose, right of the pivot (118,116).
    for (int du = 70; du <= 100; ++du) {
      for (int dv = -12; dv <= 12; ++dv) {
        if (!white(rose.at(118 + du, 116 + dv))) continue;
        ++lit;
        const double x = 286.5 + du * std::cos(a) - dv * std::sin(a);
        const double y = 166.5 + du * std::sin(a) + dv * std::cos(a);
        const art::Rgb p = d.at(int(std::floor(x)), int(std::floor(y)));
        matched += p.r > 128 && p.g > 128 && p.b > 128;
      }
    }
    EXPECT_GT(lit, 40) << "the N legend is drawn on the rose's +x side";
    return double(matched) / lit;
  };
  EXPECT_GT(agreement(0, 0), 0.8) << "N above the centre at heading 0";
  EXPECT_GT(agreement(90, 90), 0.8) << "N left of the centre at heading 90";
  EXPECT_LT(agreement(180, 0), 0.6) << "at heading 180 what stands above the centre is not the N";
}

// The bug's magenta lies in the direction bug - heading from straight up.
TEST_F(Hsi, HeadingBugPointsAtTheBugHeading) {
  const struct {
    double heading, bug, screen;  // screen: degrees clockwise from up
  } cases[] = {{0, 0, 0}, {350, 10, 20}, {90, 0, 270}, {200, 110, 270}, {45, 180, 135}, {10, 350, 340}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.heading) + " / " + std::to_string(c.bug));
    show({{769, 1}, {773, 1}, {106, 1}, {84, c.heading}, {107, c.bug}});
    const Drawn d = draw(gauge);
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        const art::Rgb p = d.at(x, y);
        const double dx = x + 0.5 - 286.5, dy = y + 0.5 - 166.5, r = std::hypot(dx, dy);
        if (r < 100 || r > 140 || !(p.r > 200 && p.g < 60 && p.b > 200)) continue;
        sx += dx, sy += dy, ++count;
      }
    }
    ASSERT_GT(count, 50);
    double screen = std::atan2(sx, -sy) * 180 / std::numbers::pi;  // clockwise from up
    if (screen < 0) screen += 360;
    double off = std::fabs(screen - c.screen);
    off = std::min(off, 360 - off);
    EXPECT_LT(off, 2.0) << "bug drawn at " << screen;
  }
}

}  // namespace
