// The load factor, angle of attack and wind display through the host: its
// definition as `panel describe` prints it, the two power conditions, the
// pointer values and clamps, the wind arrow, the readouts and their sign
// split, and the dial faces' labels and red arcs where the needle tables
// put their values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_described.h"
#include "tests/gauge_test.h"

namespace {

using nlohmann::json;

namespace token = host::token;

// Chain positions, as numbered in the element table.
constexpr int kFaces = 2;
constexpr int kWindSpeedReadout = 3;
constexpr int kWindDirectionReadout = 4;
constexpr int kWindArrow = 5;
constexpr int kOutsideAirPositive = 6;
constexpr int kOutsideAirNegative = 7;
constexpr int kOutsideAirLabel = 8;
constexpr int kTotalAirPositive = 9;
constexpr int kTotalAirNegative = 10;
constexpr int kTotalAirLabel = 11;
constexpr int kAngleOfAttackPointer = 12;
constexpr int kLoadFactorPointer = 13;
// Positions count from 1, so this is both the number of elements and the position of the last one.
constexpr int kElements = 13;

using gauge_test::expect_elements;
using gauge_test::icon;
using gauge_test::needle;
using gauge_test::static_element;
using gauge_test::Tokens;

struct GAoaWind : gauge_test::GaugeTest {
  GAoaWind()
      : GaugeTest({.gauge = "Veltrix_G_AOA_Wind", .sound = false, .on_start = gauge_test::kAvionicsOn}) {}
};

// --- Definition ------------------------------------------------------------------

// Every string of this gauge is a 36-pixel Quartz line.
json string_element(int x, int y, int width, uint32_t colour) {
  return gauge_test::string_element(x, y, width, 36, colour);
}

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(GAoaWind, DescribeMatchesTheElementTable) {
  const json described = json::parse(host::describe(gauge));
  EXPECT_EQ(described["name"], "Veltrix_G_AOA_Wind");
  EXPECT_EQ(described["tooltip"], nullptr);
  EXPECT_EQ(described["rects"], json::array());
  EXPECT_EQ(described["vars"], json({344, 769, 343, 84, 800, 350, 349, 351, 605, 606}));
  const uint32_t green = 0x00FF00, white = 0xFFFFFF, blue = 0xFF871C;  // blue: RGB 1C87FF
  json expected = {
      static_element(0x1300),
      icon(0x1500, 0, 0),
      string_element(75, 214, 141, white),
      string_element(75, 238, 141, green),
      needle(0x1800, 90, 239, 55, 7, {{91, 185, 0}, {90, 185, 360}}),
      string_element(45, 0, 171, white),
      string_element(45, 0, 171, white),
      string_element(2, 1, 214, blue),
      string_element(162, 0, 54, white),
      string_element(162, 0, 54, white),
      string_element(118, 1, 98, blue),
      needle(0x1900, 209, 142, 0, 5, {{195, 194, 0}, {194, 89, 100}}),
      needle(0x2000, 89, 97, 0, 5, {{90, 153, -6}, {35, 98, 0}, {139, 70, 10}}),
  };
  expect_elements(described["elements"], expected, 216);  // the background is 214 pixels wide
}

// --- Power -----------------------------------------------------------------------

// Faces, wind, labels and the non-negative temperatures ask for a non-zero
// power flag (the whole part of token 769); the negative temperatures and
// the two bar pointers for a flag equal to 1.
TEST_F(GAoaWind, TwoPowerConditions) {
  const std::set<int> any_power = {1,          kFaces,           kWindSpeedReadout, kWindDirectionReadout,
                                   kWindArrow, kOutsideAirLabel, kTotalAirLabel};
  const std::set<int> exactly_one = {kAngleOfAttackPointer, kLoadFactorPointer};
  const struct {
    double power;
    int flag;
  } cases[] = {{1, 1}, {0.7, 0}, {2, 2}, {1.5, 1}, {0, 0}, {-1, -1}, {NAN, INT32_MIN}};
  for (const auto& c : cases) {
    for (double temperature : {15.0, -15.0}) {
      show({{token::kAvionicsPower, c.power},
            {token::kOutsideAirTemperature, temperature},
            {token::kTotalAirTemperature, temperature / 256}});
      std::set<int> want = {1, kFaces};
      if (c.flag != 0) {
        want.insert(any_power.begin(), any_power.end());
        if (temperature >= 0) want.insert({kOutsideAirPositive, kTotalAirPositive});
      }
      if (c.flag == 1) {
        want.insert(exactly_one.begin(), exactly_one.end());
        if (temperature < 0) want.insert({kOutsideAirNegative, kTotalAirNegative});
      }
      EXPECT_EQ(shown(), want) << "power token " << c.power << ", temperature " << temperature;
      // The faces are never hidden: the blank frame stands in for them.
      EXPECT_EQ(element(kFaces).value, c.flag != 0 ? 0 : 1) << "power token " << c.power;
      for (int i = 2; i <= kElements; ++i) EXPECT_TRUE(element(i).bright()) << "element " << i;
    }
  }
}

// Needs a gauge that has not been drawn yet, since the reset belongs to the first draw. The steps
// must keep this order: update, first draw, then a full cycle.
TEST_F(GAoaWind, FirstDrawResetsThePowerFlagOnce) {
  Element* pointer = element(kLoadFactorPointer).element;
  Element* faces = element(kFaces).element;
  host.service(gauge, kServiceUpdate);
  // Calling the callback directly applies the present flag to the element without another update,
  // which would derive the flag from the token again and mask the reset.
  pointer->needle.callback(pointer);
  EXPECT_FALSE(element(kLoadFactorPointer).hidden());
  host.service(gauge, kServiceDraw);
  pointer->needle.callback(pointer);
  EXPECT_TRUE(element(kLoadFactorPointer).hidden());
  // Frame 1 is the blank one, so the faces see the cleared flag too.
  EXPECT_EQ(faces->icon.callback(faces), 1);
  // Token 769 still holds 1, so the flag is restored, and it must survive now that the first draw
  // is over.
  host.cycle();
  EXPECT_FALSE(element(kLoadFactorPointer).hidden());
  EXPECT_EQ(faces->icon.callback(faces), 0);
}

// --- Pointers and wind arrow ---------------------------------------------------------

TEST_F(GAoaWind, LoadFactorIsTheTokenOver624HeldInMinus6To10) {
  const struct {
    double token, g;
  } cases[] = {{624, 1}, {0, 0}, {7000, 10}, {6240, 10}, {-4000, -6}, {-3744, -6}, {-1248, -2}, {3120, 5}};
  for (const auto& c : cases) {
    show({{token::kLoadFactor, c.token}});
    EXPECT_DOUBLE_EQ(element(kLoadFactorPointer).value, c.g) << "token " << c.token;
  }
}

TEST_F(GAoaWind, AngleOfAttackRunsFrom0AtFullTokenTo100AtZero) {
  const struct {
    double token, value;
  } cases[] = {{32767, 0}, {16383.5, 50}, {0, 100}, {6553.4, 80}, {40000, -22.074037903988764}};
  for (const auto& c : cases) {
    show({{token::kAngleOfAttack, c.token}});
    EXPECT_NEAR(element(kAngleOfAttackPointer).value, c.value, 1e-9) << "token " << c.token;
  }
}

TEST_F(GAoaWind, WindArrowIsDirectionLessHeadingUnwrapped) {
  const struct {
    double direction, heading, arrow;
  } cases[] = {{10, 350, -340}, {350, 10, 340}, {270, 90, 180}, {90, 90, 0}, {0, 359, -359}};
  for (const auto& c : cases) {
    show({{token::kWindFrom, c.direction}, {token::kHeading, c.heading}});
    EXPECT_EQ(element(kWindArrow).value, c.arrow) << c.direction << " - " << c.heading;
  }
}

// --- Readouts ----------------------------------------------------------------------

TEST_F(GAoaWind, WindNumbers) {
  const struct {
    uint32_t token;
    int element;
    double value;
    const char* text;
  } cases[] = {
      {token::kWindFrom, kWindDirectionReadout, 5, "005"},
      {token::kWindFrom, kWindDirectionReadout, 270, "270"},
      {token::kWindFrom, kWindDirectionReadout, 359.5, "360"},
      {token::kWindSpeed, kWindSpeedReadout, 12.5, "013"},
      {token::kWindSpeed, kWindSpeedReadout, 0, "000"},
      {token::kWindSpeed, kWindSpeedReadout, 1234, "1234"},
  };
  for (const auto& c : cases) {
    show({{c.token, c.value}});
    EXPECT_EQ(text(c.element), c.text) << "token " << c.token << " = " << c.value;
  }
}

// Each temperature shows in exactly one of its two strings, split on the
// sign of the single-precision value.
TEST_F(GAoaWind, TemperaturesSplitOnTheSign) {
  const struct {
    double outside;
    const char* text;
    bool positive;
  } outside[] = {{0, "+00.0", true},       {-0.0, "+00.0", true},  {5, "+05.0", true},
                 {15.2, "+15.2", true},    {-5.3, "-05.3", false}, {-0.04, "-00.0", false},
                 {-40.25, "-40.3", false}, {0.05, "+00.1", true}};
  for (const auto& c : outside) {
    show({{token::kOutsideAirTemperature, c.outside}});
    const int shown_element = c.positive ? kOutsideAirPositive : kOutsideAirNegative;
    const int other = c.positive ? kOutsideAirNegative : kOutsideAirPositive;
    EXPECT_EQ(text(shown_element), c.text) << "OAT " << c.outside;
    EXPECT_FALSE(element(shown_element).hidden()) << "OAT " << c.outside;
    EXPECT_TRUE(element(other).hidden()) << "OAT " << c.outside;
  }
  const struct {
    double total;  // token 350, shown x 256
    const char* text;
    bool positive;
  } total[] = {{12.0 / 256, "+012", true}, {-12.0 / 256, "-012", false}, {0, "+000", true},
               {0.5 / 256, "+001", true},  {-1.0 / 512, "-001", false},  {1, "+256", true}};
  for (const auto& c : total) {
    show({{token::kTotalAirTemperature, c.total}});
    const int shown_element = c.positive ? kTotalAirPositive : kTotalAirNegative;
    const int other = c.positive ? kTotalAirNegative : kTotalAirPositive;
    EXPECT_EQ(text(shown_element), c.text) << "TAT token " << c.total;
    EXPECT_FALSE(element(shown_element).hidden()) << "TAT token " << c.total;
    EXPECT_TRUE(element(other).hidden()) << "TAT token " << c.total;
  }
}

TEST_F(GAoaWind, LabelsShowOnlyTheirWord) {
  show({});
  // The last three characters are the number 0 padded to width 3, so its two blanks come on top of
  // the 56 in the format; the other label has 12.
  EXPECT_EQ(text(kOutsideAirLabel), "OAT" + std::string(56, ' ') + "  0");
  EXPECT_EQ(text(kTotalAirLabel), "TAT" + std::string(12, ' ') + "  0");
}

// --- Bitmaps -------------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return gauge_test::bitmap("Veltrix_G_AOA_Wind", id); }

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(GAoaWindBitmaps, IdsSizesAndDepths) {
  // The faces icon has two frames: 0x1500 holds the dials and 0x1501 its small blank. The two bar
  // pointers share one size.
  const struct {
    uint32_t id;
    int width, height;
  } sizes[] = {{0x1300, 214, 310}, {0x1500, 214, 310}, {0x1501, 4, 3},
               {0x1800, 111, 15},  {0x1900, 59, 11},   {0x2000, 59, 11}};
  for (const auto& s : sizes) {
    const art::Image image = bitmap(s.id);
    EXPECT_EQ(image.width, s.width) << art::bitmap_file_name(s.id);
    EXPECT_EQ(image.height, s.height) << art::bitmap_file_name(s.id);
    EXPECT_EQ(image.bits, 8) << art::bitmap_file_name(s.id);
  }
  for (uint32_t id : {0x1300u, 0x1501u}) {
    // The assertion ends the test at the first wrong pixel, rather than reporting a failure for
    // each of the thousands in the background.
    for (const art::Rgb& p : bitmap(id).pixels) ASSERT_EQ(p, art::kBlack) << art::bitmap_file_name(id);
  }
}

// Red needs weak green and blue as well, so white markings do not pass.
bool red(art::Rgb c) { return c.r > 120 && c.g < 60 && c.b < 60; }
// The channels sum to at most 765. Pure red reaches just 255 and is not lit, so it cannot pass for
// a tick or label.
bool lit(art::Rgb c) { return c.r + c.g + c.b > 300; }

// The needle tables as the host reads them: table pixels at their centres.
art::NeedleScale scale(int px, int py, std::initializer_list<art::NeedleMark> table) {
  // Half a pixel moves each point from the pixel's corner to its centre.
  art::NeedleScale s{px + 0.5, py + 0.5, {}};
  for (art::NeedleMark m : table) s.table.push_back({m.x + 0.5, m.y + 0.5, m.value});
  return s;
}
// These repeat the pivots and tables of the needle elements. If a table changes only in the gauge,
// the bitmap tests go on measuring along the old directions.
const art::NeedleScale kLoadFactorScale = scale(89, 97, {{90, 153, -6}, {35, 98, 0}, {139, 70, 10}});
const art::NeedleScale kAngleOfAttackScale = scale(209, 142, {{195, 194, 0}, {194, 89, 100}});

art::Rgb face_at(const art::Image& face, const art::NeedleScale& s, double value, double radius) {
  double x, y;
  s.point(value, radius, &x, &y);
  // Pixel n covers n up to n + 1, so dropping the fraction picks the pixel that contains the
  // point; 89.5 falls in pixel 89.
  return face.at(static_cast<int>(x), static_cast<int>(y));
}

// Red just outside the scale where the pointers' tables put the limits:
// load factor from 4 up and from -2 down, angle of attack above .8.
TEST(GAoaWindBitmaps, RedArcsLieWhereThePointersPointForTheirValues) {
  const art::Image face = bitmap(0x1500);
  // Samples stand a little to each side of a limit, such as 3.7 and 4.3 round 4 or 77 and 83 round
  // 80, which pins the arc's end without reading its blended edge.
  const struct {
    const art::NeedleScale* scale;
    double value;
    bool red;
  } samples[] = {
      {&kLoadFactorScale, -5.8, true},   {&kLoadFactorScale, -4, true},     {&kLoadFactorScale, -2.2, true},
      {&kLoadFactorScale, -1.7, false},  {&kLoadFactorScale, 0, false},     {&kLoadFactorScale, 2, false},
      {&kLoadFactorScale, 3.7, false},   {&kLoadFactorScale, 4.3, true},    {&kLoadFactorScale, 9.8, true},
      {&kAngleOfAttackScale, 10, false}, {&kAngleOfAttackScale, 50, false}, {&kAngleOfAttackScale, 77, false},
      {&kAngleOfAttackScale, 83, true},  {&kAngleOfAttackScale, 99, true},
  };
  for (const auto& s : samples) {
    // Radius 60 lies outside the ticks, which are read at 52, and the labels at 38.
    EXPECT_EQ(red(face_at(face, *s.scale, s.value, 60)), s.red)
        << "dial at " << s.scale->pivot_x << ", value " << s.value;
  }
}

// A tick at every labelled value on the scale line, and the label's ink
// round the point inside it in the same direction.
TEST(GAoaWindBitmaps, TicksAndLabelsLieWhereThePointersPointForTheirValues) {
  const art::Image face = bitmap(0x1500);
  // Counts lit pixels in a 9 by 9 square, 81 in all, round the point where a label should be
  // centred. It shows that something is drawn there, not which digits.
  auto ink_near = [&](const art::NeedleScale& s, double value) {
    double x, y;
    s.point(value, 38, &x, &y);
    int count = 0;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx)
        count += lit(face.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy));
    return count;
  };
  // Steps of 2 are exact in a double, so the loop does reach 10.
  for (double g = -6; g <= 10; g += 2) {
    EXPECT_TRUE(lit(face_at(face, kLoadFactorScale, g, 52))) << "tick at " << g << " g";
    EXPECT_GT(ink_near(kLoadFactorScale, g), 6) << "label at " << g << " g";
  }
  // Between the labels, no ink where a label would stand.
  EXPECT_EQ(ink_near(kLoadFactorScale, -5), 0);
  // Values run in hundredths of the dial's marks, so 20 is the .2 label.
  for (double aoa = 0; aoa <= 100; aoa += 20) {
    EXPECT_TRUE(lit(face_at(face, kAngleOfAttackScale, aoa, 52))) << "tick at " << aoa;
    EXPECT_GT(ink_near(kAngleOfAttackScale, aoa), 4) << "label at " << aoa;
  }
}

// The arrow: its head at the left end, the tail at the right end, and the
// pivot (55, 7) on the shaft; the bar pointers end in their tips at the
// right end and are lit at their pivot (0, 5).
TEST(GAoaWindBitmaps, ArrowAndPointersPointAlongTheirX) {
  const art::Image arrow = bitmap(0x1800);
  // Counts the pixels in a column that are not black, as a measure of how thick the shape is
  // there.
  auto column_height = [](const art::Image& image, int x) {
    int n = 0;
    for (int y = 0; y < image.height; ++y) n += image.at(x, y) != art::kBlack;
    return n;
  };
  // The arrow's table puts value 0 straight above the pivot, so with the wind on the nose the tail
  // at the right end is on top and the head points down.
  EXPECT_GT(column_height(arrow, 16), 10) << "the head's base";
  EXPECT_LE(column_height(arrow, 1), 3) << "the head's point";
  EXPECT_NE(arrow.at(55, 7), art::kBlack);
  EXPECT_GT(arrow.at(55, 7).g, 200);
  EXPECT_GT(column_height(arrow, 108), 6) << "the fletching";
  for (uint32_t id : {0x1900u, 0x2000u}) {
    const art::Image pointer = bitmap(id);
    EXPECT_TRUE(lit(pointer.at(0, 5))) << art::bitmap_file_name(id);
    EXPECT_TRUE(lit(pointer.at(56, 5))) << art::bitmap_file_name(id);
    // The column nearer the right end must be the thinner one, which proves that the tip tapers
    // that way.
    EXPECT_GT(column_height(pointer, 44), column_height(pointer, 57)) << art::bitmap_file_name(id);
  }
  // Tells the two pointers apart, as their bitmaps have equal size: yellow for angle of attack,
  // grey for load factor. The upper bound on the grey's red keeps white from passing.
  const art::Rgb yellow = bitmap(0x1900).at(30, 5), grey = bitmap(0x2000).at(30, 5);
  EXPECT_TRUE(yellow.r > 230 && yellow.g > 210 && yellow.b < 40);
  EXPECT_TRUE(grey.r > 170 && grey.g > 170 && grey.b > 160 && grey.r < 210);
}

}  // namespace
