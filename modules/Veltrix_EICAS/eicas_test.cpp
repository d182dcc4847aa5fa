// The engine-indication display through the host: its definition as
// `panel describe` prints it, the power rule, every readout's conversion,
// clamp, format and visibility, and the face's bands under the needles.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "host/core/host.h"
#include "modules/engine_display_common/display_test.h"
#include "support/bitmaps/bmp.h"
#include "support/bitmaps/geometry.h"

namespace {

using namespace display_test;

struct Eicas : DisplayHost {
  Eicas() : DisplayHost("Veltrix_EICAS") {}
};

// --- Definition ------------------------------------------------------------------

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Eicas, DescribeMatchesTheElementTable) {
  const json described = json::parse(host::describe(gauge));
  EXPECT_EQ(described["name"], "Veltrix_EICAS");
  EXPECT_EQ(described["tooltip"], "EICAS");
  EXPECT_EQ(described["rects"], json::array());
  EXPECT_EQ(described["vars"], json({631, 650, 561, 571, 567, 577, 562, 572, 791, 638, 657, 61,  328, 329,
                                     352, 769, 0,   750, 626, 645, 128, 163, 627, 646, 624, 643, 644, 642,
                                     304, 305, 303, 752, 751, 907, 326, 325, 327, 350, 800, 783, 787, 785,
                                     332, 333, 334, 734, 764, 763, 761, 732, 762, 832, 903, 700, 403, 404}));

  const double spoiler = -0.00445556640625;
  const json expected = {
      static_element(0x3800),
      icon(0x4900, 0, 0, 2),
      value_string(90, 25, 572),
      needle(0x6100, 74, 77, {{128, 101, 0}, {74, 22, 120}}),
      needle(0x1600, 74, 77, {{128, 101, 0}, {40, 36, 16384}}),
      value_string(218, 25, 444),
      needle(0x1800, 203, 77, {{257, 100, 0}, {203, 22, 1200}}),
      value_string(84, 168, 578),
      needle(0x1400, 74, 216, {{128, 242, 0}, {74, 165, 2500}}),
      value_string(212, 168, 450),
      needle(0x1900, 202, 216, {{257, 246, 0}, {202, 164, 8000}}),
      value_string(175, 299, 487),
      value_string(175, 324, 487),
      value_string(175, 349, 487),
      value_string(175, 374, 487),
      value_string(175, 399, 487),
      value_string(175, 424, 487),
      value_string(175, 449, 487),
      value_string(355, 25, 307),
      moving(0x3000, 358, 56, 0, 1600),
      value_string(369, 174, 293),
      value_string(369, 199, 293),
      value_string(369, 224, 293),
      value_string(330, 299, 332),
      value_string(395, 299, 267),
      moving(0x2800, 369, 331, 0, 225),
      moving(0x2000, 380, 331, 0, 225),
      value_string(529, 25, 133),
      slider(0x3400, 497, 123, spoiler),
      moving(0x1200, 512, 56, 0, 16384),
      slider(0x3500, 571, 123, spoiler),
      moving(0x2600, 563, 56, 9, 16384),
      value_string(607, 25, 55),
      slider(0x3200, 594, 50, 1.825),
      moving(0x2400, 608, 57, 40, 0),
      value_string(590, 174, 72, 100),
      value_string(589, 174, 73),
      value_string(590, 199, 72),
      value_string(589, 199, 73),
      value_string(590, 224, 72),
      value_string(589, 224, 73),
      icon(0x6400, 497, 307, 3),
      icon(0x6500, 497, 341, 3),
      icon(0x6600, 580, 341, 3),
      icon(0x4000, 538, 376, 2),
      value_string(590, 424, 72),
      value_string(590, 449, 72),
      label(98, 0, 564),
      label(221, 0, 441),
      label(88, 142, 574),
      label(216, 142, 446),
      label(55, 299, 607),
      label(55, 324, 607),
      label(55, 349, 607),
      label(55, 374, 607),
      label(55, 399, 607),
      label(55, 424, 607),
      label(55, 449, 607),
      label(335, 0, 327),
      label(349, 149, 313),
      label(329, 174, 333),
      label(329, 199, 333),
      label(329, 224, 333),
      label(324, 274, 338),
      label(497, 0, 165),
      label(551, 149, 111),
      label(497, 174, 165),
      label(497, 199, 165),
      label(497, 224, 165),
      label(549, 274, 113),
      label(497, 424, 165),
      label(497, 449, 165),
      icon(0x2200, 580, 307, 3),
  };
  // Every string box reaches two pixels past the gauge's right edge.
  expect_elements(described["elements"], expected, 662);
}

// --- Power -----------------------------------------------------------------------

// The power rule and the first-draw reset (display_test.cpp): the face is
// frame 0, the blank frame 1; elements 36 to 41 are the three trim pairs;
// element 3 is the N1 number.
INSTANTIATE_TEST_SUITE_P(Eicas, PoweredDisplay,
                         ::testing::Values(Display{.module = "Veltrix_EICAS",
                                                   .elements = 73,
                                                   .face = 0,
                                                   .blank = 1,
                                                   .first_trim = 36,
                                                   .last_trim = 41,
                                                   .readout = 3}),
                         display_name);

// Each bar and pointer gets a value inside its range that is not zero, so a callback that moved
// its element sideways as well as vertically would show up in x.
TEST_F(Eicas, BarsAndPointersStayOnTheirColumn) {
  show({{325, 8000}, {326, 8000}, {327, 8000}, {328, 8000}, {907, 20}, {638, 800}, {304, 100}, {303, 100}});
  for (int i : {20, 26, 27, 29, 30, 31, 32, 34, 35}) EXPECT_EQ(element(i).x, 0) << "element " << i;
}

// --- Readouts --------------------------------------------------------------------

struct Readout {
  // The element number counts from 1 through the whole element table. The text is compared in
  // full, including padding and sign.
  int element;
  uint32_t token;
  double value;
  const char* text;
};

TEST_F(Eicas, EngineAndSystemNumbers) {
  // The temperature conversion is ((T - 459.7) - 32) x 0.5556: 1000 gives 508.3 x 0.5556 = 282.4,
  // shown as "282", and 400 goes negative and stops at zero. Pressures scale first and round
  // afterwards: 4000 x 0.00694 = 27.76 reads "28". The voltage 28.05 lies just below the tie in
  // single precision, so it reads "28.0", while the exact tie 0.25 rounds up to "00.3".
  const Readout cases[] = {
      // N1: [0, 110], "%03.0f"; a tie rounds away from zero.
      {3, 626, 58.5, "059"},
      {3, 626, 110.4, "110"},
      {3, 626, 200, "110"},
      {3, 626, -5, "000"},
      {3, 626, -0.0, "000"},
      {3, 626, 0.49, "000"},
      // ITT: degrees Rankine to Celsius, [0, 1100].
      {6, 631, 2700, "1100"},
      {6, 631, 1000, "282"},
      {6, 631, 400, "000"},
      // RPM: [0, 5000], "%04.0f".
      {8, 700, 3000, "3000"},
      {8, 700, 1350.5, "1351"},
      {8, 700, 6000, "5000"},
      {8, 700, -1, "0000"},
      // TRQ: [0, 8000].
      {10, 404, 2500.5, "2501"},
      {10, 404, 9000, "8000"},
      {10, 404, -3, "0000"},
      // N2: [0, 110].
      {12, 627, 58.5, "059"},
      {12, 627, 111, "110"},
      // EGT: Celsius, [0, 999].
      {13, 567, 1000, "282"},
      {13, 567, 5000, "999"},
      {13, 567, 300, "000"},
      // Oil temperature: Celsius, [0, 99], "%02.0f".
      {14, 561, 600, "60"},
      {14, 561, 500, "05"},
      {14, 561, 1000, "99"},
      {14, 561, 400, "00"},
      // Oil pressure: x 0.00694, [0, 99].
      {15, 562, 4000, "28"},
      {15, 562, 20000, "99"},
      {15, 562, -10, "00"},
      // Generator voltage and current: no clamp, "%04.1f", single precision first.
      {16, 761, 5, "05.0"},
      {16, 761, -3.2, "-3.2"},
      {16, 761, 0.25, "00.3"},
      {16, 761, 28.05, "28.0"},
      {16, 761, 1000, "1000.0"},
      {17, 762, 45.25, "45.3"},
      {17, 762, -0.04, "-0.0"},
      // Hydraulic pressure: x 0.00694, no clamp, "%04.0f".
      {18, 732, 2000, "0014"},
      {18, 732, 432277, "3000"},
      {18, 732, -1000, "-007"},
      // Battery voltage and load current: no clamp, "%5.1f".
      {46, 752, 24.5, " 24.5"},
      {46, 752, 12.25, " 12.3"},
      {46, 752, -3.2, " -3.2"},
      {46, 752, 1234.5, "1234.5"},
      {47, 751, 100, "100.0"},
      {47, 751, 0.05, "  0.1"},
  };
  for (const Readout& c : cases) {
    show({{c.token, c.value}});
    EXPECT_EQ(text(c.element), c.text)
        << "element " << c.element << ", token " << c.token << " = " << c.value;
    // A reading outside its range is clamped or printed as it is, but never blanked.
    EXPECT_FALSE(element(c.element).hidden());
  }
}

// The inputs are scaled up by the inverse of each readout's conversion, so that the converted
// result lands near 3e38. For the flaps the input is about 1.2e41, which fits a double but not a
// single. Narrowing before the division would therefore give infinity, and the length check would
// fail.
TEST_F(Eicas, UnclampedNumbersStayWithinTheHostBuffer) {
  // The largest single-precision values print 39 digits before the point.
  show({{761, 3e38},
        {762, -3e38},
        {732, 3e38 / 0.00694},
        {752, 3e38},
        {751, -3e38},
        {327, 3e38 * 273},
        {328, 3e38 * 409.6}});
  for (int i : {16, 17, 18, 28, 33, 46, 47}) {
    const std::string& t = text(i);
    // The comparison is strict because the buffer must also hold the terminating zero.
    ASSERT_LT(t.size(), element(i).element->string.text_size) << "element " << i;
    EXPECT_GE(t.size(), 39U) << "element " << i << ": " << t;
    // This rules out "inf" and "nan", so the values really were printed as digits.
    EXPECT_EQ(t.find_first_not_of("-.0123456789"), std::string::npos) << "element " << i << ": " << t;
  }
  // Beyond the single-precision range a value is infinite.
  show({{761, 1e300}, {751, -1e300}});
  // Zero padding does not apply to infinity, so "%04.1f" fills up to four characters with a space.
  // The load current's width of five gives " -inf".
  EXPECT_EQ(text(16), " inf");
  EXPECT_EQ(text(47), " -inf");
}

// The expected needle is the value handed to the dial, in the dial's own unit and not as an angle.
// It is separate from the printed number, which may have other limits.
struct NeedleCase {
  int element;
  uint32_t token;
  double value;
  double needle;
};

// The needles keep the token's double precision, unlike the printed numbers: 1234.5678 and
// 4321.123 would not survive a detour through single precision unchanged.
TEST_F(Eicas, DialNeedles) {
  const NeedleCase cases[] = {
      {4, 626, -10, -10},  // N1 unclamped both ways
      {4, 626, 150, 150},
      {5, 128, -5, 0},  // marker: no negative, no upper bound
      {5, 128, 8192, 8192},
      {5, 128, 20000, 20000},
      {7, 631, 2700, 1200},  // ITT in Celsius, [0, 1200], double precision
      {7, 631, 400, 0},
      // ((T - 459.7) - 32) x 0.5556 in that order; (T - 491.7) x 0.5556 differs in the last bit.
      {7, 631, 980, 271.29947999999996},
      {9, 700, 3000, 2500},  // RPM [0, 2500]
      {9, 700, -5, 0},
      {9, 700, 1234.5678, 1234.5678},
      {11, 404, 9000, 8000},  // TRQ [0, 8000]
      {11, 404, -5, 0},
      {11, 404, 4321.123, 4321.123},
  };
  for (const NeedleCase& c : cases) {
    show({{c.token, c.value}});
    // The comparison is exact on purpose. A tolerance would hide a changed order of subtraction in
    // the ITT conversion, which differs only in the last bit.
    EXPECT_EQ(element(c.element).value, c.needle) << "element " << c.element << ", token value " << c.value;
    EXPECT_FALSE(element(c.element).hidden());
  }
  // The ITT needle stops at 1200 while its number stops at 1100; RPM at 2500 and 5000.
  show({{631, 2700}, {700, 3000}});
  // 2700 converts to about 1226.9 degrees, which is above both limits, so one input shows the
  // needle and the number stopping at different values.
  EXPECT_EQ(element(7).value, 1200);
  EXPECT_EQ(text(6), "1100");
  EXPECT_EQ(element(9).value, 2500);
  EXPECT_EQ(text(8), "3000");
}

// Endurance is quantity over flow in hours, and range is that times the ground speed in metres per
// second times 3.6: 2000 / 400 = 5 hours, and 5 x 216 = 1080 km or 583 nautical miles. Clamping
// and rounding apply only to what is shown. With 1700 / 380 the range is 1449, where the displayed
// 4.47 hours would give 1448.
TEST_F(Eicas, FuelFlowEnduranceAndRange) {
  // The flow of 12000 shows as 9999, yet the endurance divides by the full flow: 2000 / 12000
  // reads "00.17", where 9999 would give "00.20". In the same way, a million at flow 1 and speed
  // 100 reaches the range limit, although 99.99 hours at 360 km/h would give only 35996.
  const struct {
    double flow, quantity, ground_speed;
    const char* flow_text;
    double bar;
    const char *endurance, *km, *nm;
  } cases[] = {
      {400, 2000, 60, "0400", 400, "05.00", "01080", "00583"},
      {380, 1700, 90, "0380", 380, "04.47", "01449", "00783"},
      {0, 2000, 60, "0000", 0, "99.99", "99999", "99999"},  // no flow: endless
      {12000, 2000, 60, "9999", 1600, "00.17", "00036", "00019"},
      {8, 17, 0, "0008", 8, "02.13", "00000", "00000"},         // 2.125 h: a tie
      {200, 19999, 0, "0200", 200, "99.99", "00000", "00000"},  // 99.995 h is past the bound
      {100, 9999, 0, "0100", 100, "99.99", "00000", "00000"},   // 99.99 h is the bound itself
      {1, 1e6, 100, "0001", 1, "99.99", "99999", "99999"},
      {-100, 2000, 60, "0000", 0, "00.00", "00000", "00000"},
  };
  for (const auto& c : cases) {
    show({{638, c.flow}, {791, c.quantity}, {832, c.ground_speed}});
    const std::string where = "flow " + std::to_string(c.flow) + ", quantity " + std::to_string(c.quantity);
    EXPECT_EQ(text(19), c.flow_text) << where;
    // The bar follows the flow only up to 1600, the end of its scale, while the number beside it
    // continues to 9999.
    EXPECT_EQ(element(20).y, c.bar) << where;
    EXPECT_EQ(text(21), c.endurance) << where;
    EXPECT_EQ(text(22), c.km) << where;
    EXPECT_EQ(text(23), c.nm) << where;
  }
}

// A positive quantity over zero flow is infinite and clamps to the upper bound, but infinity times
// a speed of zero is not a number. The second case also shows that the range is built from the
// unclamped endurance, since 99.99 hours at zero speed would read "00000".
TEST_F(Eicas, EnduranceOrRangeThatIsNotANumberReadsAsDashes) {
  const struct {
    const char* what;
    double flow, quantity, ground_speed;
    const char* endurance;
    const char* range;
  } cases[] = {
      {"no fuel, no flow (0 / 0)", 0, 0, 60, "--.--", "-----"},
      {"engine off on the water (endless x 0)", 0, 2000, 0, "99.99", "-----"},
      {"endless and moving: the clamp holds", 0, 2000, 1, "99.99", "99999"},
  };
  for (const auto& c : cases) {
    show({{638, c.flow}, {791, c.quantity}, {832, c.ground_speed}});
    EXPECT_EQ(text(21), c.endurance) << c.what;
    EXPECT_EQ(text(22), c.range) << c.what;
    EXPECT_EQ(text(23), c.range) << c.what;
    // The dashes are a text of their own, and the field stays visible while it shows them.
    EXPECT_FALSE(element(22).hidden()) << c.what;
  }
}

// The number rounds to whole gallons, but the bar takes the unrounded quantity: 112.6 reads "113"
// and moves the bar to 112.6. Both stop at 0 and 225.
TEST_F(Eicas, Tanks) {
  const struct {
    double gallons;
    const char* text;
    double bar;
  } cases[] = {
      {112.6, "113", 112.6}, {112.5, "113", 112.5}, {300, "225", 225}, {-1, "000", 0}, {0, "000", 0}};
  for (const auto& c : cases) {
    show({{304, c.gallons}, {303, c.gallons}});
    EXPECT_EQ(text(24), c.text) << c.gallons;
    EXPECT_EQ(text(25), c.text) << c.gallons;
    EXPECT_EQ(element(26).y, c.bar) << c.gallons;
    EXPECT_EQ(element(27).y, c.bar) << c.gallons;
  }
  // Unequal quantities reveal a swap of the two tokens, which the loop above cannot, because it
  // gives both tanks the same value.
  show({{304, 50}, {303, 200}});
  EXPECT_EQ(text(24), "050");
  EXPECT_EQ(text(25), "200");
}

// Dividing by 273 turns 16384 into 60.01, shown as "60". The number has no limits, so 20000 reads
// "73" while the pointers and bars stop at 16384. An input of -5 gives -0.02, which rounds to zero
// but keeps its sign.
TEST_F(Eicas, Spoilers) {
  const struct {
    double value;
    const char* number;  // token 327 / 273, no clamp
    double position;     // every pointer and bar: [0, 16384]
  } cases[] = {
      {16384, "60", 16384}, {136.5, "01", 136.5}, {0, "00", 0}, {20000, "73", 16384}, {-5, "-0", 0},
  };
  for (const auto& c : cases) {
    show({{325, c.value}, {326, c.value}, {327, c.value}});
    EXPECT_EQ(text(28), c.number) << c.value;
    for (int i : {29, 30, 31, 32}) EXPECT_EQ(element(i).y, c.position) << "element " << i << ", " << c.value;
  }
  // Pointers follow 325, the bars 326 and 327, the number 327.
  show({{325, 1000}, {326, 2000}, {327, 3000}});
  EXPECT_EQ(element(29).y, 1000);
  EXPECT_EQ(element(31).y, 1000);
  EXPECT_EQ(element(30).y, 2000);
  EXPECT_EQ(element(32).y, 3000);
  EXPECT_EQ(text(28), "11");
}

// The handle divided by 409.6 gives degrees, so 16384 is 40. The number rounds this, while the
// pointer rests on the highest of 0, 10, 20, 30 and 40 that has been fully reached: 9.99 degrees
// reads "10" with the pointer still at 0. The value 1e12 gives 2441406250, and the printed
// 2441406208 is the nearest single-precision number.
TEST_F(Eicas, FlapNumberAndDetent) {
  const struct {
    double handle;
    const char* number;
    double detent;
  } cases[] = {
      // clang-format off
      {0, "00", 0},
      {4091.904, "10", 0},  // 9.99 degrees
      {4096, "10", 10},
      {8151.04, "20", 10},  // 19.9: the number rounds, the pointer stays
      {8192, "20", 20},
      {12288, "30", 30},
      {16383, "40", 30},    // 39.998
      {16384, "40", 40},
      {20000, "49", 40},
      {-500, "-1", 0},
      {NAN, "nan", 0},
      {1e12, "2441406208", 0},  // beyond 32 bits the whole part is INT32_MIN, as the processor converts
      // clang-format on
  };
  for (const auto& c : cases) {
    show({{328, c.handle}});
    EXPECT_EQ(text(33), c.number) << c.handle;
    // The pointer receives degrees, not pixels. Its factor of 1.825 in the element table turns 40
    // into 73 pixels of travel.
    EXPECT_EQ(element(34).y, c.detent) << c.handle;
  }
  // The flap bar reads token 907 within [0, 40].
  for (auto [flap, bar] : {std::pair{25.0, 25.0}, {50.0, 40.0}, {-1.0, 0.0}}) {
    show({{907, flap}});
    // The value goes to the bar as plain degrees. The reversal of the flap bar lies in its bounds,
    // which run from 40 to 0 in the element table, and not in this value.
    EXPECT_EQ(element(35).y, bar) << flap;
  }
}

// Radians become degrees, so 0.1 reads 5.7. Both strings of a pair are written on each update and
// only visibility picks one, which is why the hidden positive string can hold "+-5.7". The limit
// of 99.99 prints as "100.0" with one decimal, whereas 99.9 stays "99.9".
TEST_F(Eicas, TrimPairsShowOneSignedString) {
  const struct {
    uint32_t token;
    int positive;  // element of the positive string; the negative one follows it
    double radians;
    bool positive_shown;
    const char* positive_text;
    const char* negative_text;
  } cases[] = {
      {783, 36, 0.1, true, "+05.7", "005.7"},
      {783, 36, -0.1, false, "+-5.7", "-05.7"},
      {783, 36, 0, true, "+00.0", "000.0"},
      {783, 36, -0.0, true, "+00.0", "-00.0"},  // a negative zero is not negative
      {783, 36, -0.0007, false, "+-0.0", "-00.0"},
      {783, 36, 10, true, "+100.0", "100.0"},  // limit: single-precision 99.99
      {783, 36, -10, false, "+-100.0", "-100.0"},
      {787, 38, 0.1, true, "+05.7", "005.7"},
      {787, 38, -10, false, "+-100.0", "-100.0"},
      {787, 38, 10, true, "+100.0", "100.0"},
      {785, 40, 10, true, "+99.9", "099.9"},  // limit: single-precision 99.9
      {785, 40, -10, false, "+-99.9", "-99.9"},
      {785, 40, -0.1, false, "+-5.7", "-05.7"},
  };
  for (const auto& c : cases) {
    show({{c.token, c.radians}});
    const std::string where = "token " + std::to_string(c.token) + " = " + std::to_string(c.radians);
    // The choice depends on the sign of the value and not on the printed digits: -0.0007 radians
    // is -0.04 degrees, which prints as zero but still selects the negative string.
    EXPECT_EQ(element(c.positive).hidden(), !c.positive_shown) << where;
    EXPECT_EQ(element(c.positive + 1).hidden(), c.positive_shown) << where;
    EXPECT_EQ(text(c.positive), c.positive_text) << where;
    EXPECT_EQ(text(c.positive + 1), c.negative_text) << where;
  }
  // A trim that is not a number is neither positive nor negative.
  show({{783, NAN}});
  // Every ordering comparison with NaN is false, so neither string of the pair is shown.
  EXPECT_TRUE(element(36).hidden());
  EXPECT_TRUE(element(37).hidden());
}

// The limits apply to the fractional value. Taking the whole part first would turn 9.5 into 9,
// which is up, and 16374.5 into 16374, which is still in transit. NaN fits neither the up range
// nor the transit range and so lands on down.
TEST_F(Eicas, GearBoxes) {
  const struct {
    double gear;
    double frame;
  } cases[] = {
      {9, kUp},       {9.5, kTransit}, {10, kTransit}, {16374, kTransit}, {16374.5, kDown},
      {16375, kDown}, {16384, kDown},  {-5, kUp},      {0, kUp},          {NAN, kDown},
  };
  for (const auto& c : cases) {
    show({{332, c.gear}, {333, c.gear}, {334, c.gear}});
    // Three tokens drive four boxes. All get the same value here, and the assignment of tokens to
    // boxes is checked after the loop.
    for (int i : {42, 43, 44, 73})
      EXPECT_EQ(element(i).value, c.frame) << "element " << i << ", gear " << c.gear;
  }
  // Each box follows its own token; 42 and 73 both show 332.
  show({{332, 0}, {333, 8000}, {334, 16384}});
  EXPECT_EQ(element(42).value, kUp);
  EXPECT_EQ(element(73).value, kUp);
  EXPECT_EQ(element(43).value, kTransit);
  EXPECT_EQ(element(44).value, kDown);
}

// Going back to 0 at the end shows that the box follows its token in both directions and does not
// latch. It has two frames, where a gear box has three.
TEST_F(Eicas, WaterRudderBox) {
  for (double water_rudder : {0.0, 1.0, 0.0}) {
    show({{903, water_rudder}});
    EXPECT_EQ(element(45).value, water_rudder);
    EXPECT_FALSE(element(45).hidden());
  }
}

TEST_F(Eicas, CaptionRowsShowOnlyTheirCaption) {
  // The oil caption is split into two literals because a hexadecimal escape takes in every
  // hexadecimal digit after it: without the split, the C would become part of the escape instead
  // of a letter.
  const CaptionRow rows[] = {
      {48, "N1", 130},
      {49, "ITT", 135},
      {50, "RPM", 134},
      {51, "TRQ", 101},
      {52, "N2", 123},
      {53, "EGT", 124},
      {54,
       "OIL \xB0"
       "C",
       120},
      {55, "OIL PR", 112},
      {56, "GEN VOLT", 105},
      {57, "GEN AMPS", 123},
      {58, "HYDR. PR", 139},
      {59, "FUEL PPH", 69},
      {60, "RANGE", 61},
      {61, "HR", 70},
      {62, "KM", 74},
      {63, "NM", 81},
      {64, "QUANT. GAL", 75},
      {65, "SPOILER  FLAPS", 15},
      {66, "TRIM", 31},
      {67, "ELEV.\xB0", 38},
      {68, "RUDD.\xB0", 35},
      {69, "AILER.\xB0", 38},
      {70, "GEAR", 40},
      {71, "BATT V.", 34},
      {72, "LOAD A.", 26},
  };
  show({});
  expect_caption_rows(gauge, rows);
  EXPECT_EQ(text(58).size(), 148U);  // the longest row
}

// --- Bitmaps ---------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return display_test::bitmap("Veltrix_EICAS", id); }

TEST(EicasBitmaps, TheFaceLabelsTheWaterRudderBox) {
  display_test::expect_water_rudder_label("Veltrix_EICAS", 0x4900, 538, 376);
}

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(EicasBitmaps, IdsSizesAndDepths) {
  const BitmapSize bitmaps[] = {
      {0x3800, 660, 484}, {0x4900, 660, 484}, {0x4901, 6, 6},   {0x6100, 62, 11}, {0x1600, 74, 11},
      {0x1800, 62, 11},   {0x1400, 62, 11},   {0x1900, 62, 11}, {0x3000, 8, 148}, {0x3001, 8, 74},
      {0x2800, 8, 272},   {0x2801, 8, 136},   {0x2000, 8, 272}, {0x2001, 8, 136}, {0x3400, 14, 13},
      {0x1200, 8, 148},   {0x1201, 8, 74},    {0x3500, 14, 13}, {0x2600, 8, 148}, {0x2601, 8, 74},
      {0x3200, 14, 13},   {0x2400, 8, 148},   {0x2401, 8, 74},  {0x6400, 67, 27}, {0x6401, 67, 27},
      {0x6402, 67, 27},   {0x6500, 67, 27},   {0x6501, 67, 27}, {0x6502, 67, 27}, {0x6600, 67, 27},
      {0x6601, 67, 27},   {0x6602, 67, 27},   {0x4000, 67, 27}, {0x4001, 67, 27}, {0x2200, 67, 27},
      {0x2201, 67, 27},   {0x2202, 67, 27},
  };
  expect_bitmap_sizes("Veltrix_EICAS", bitmaps);
  // The background and the blank frame are entirely black.
  expect_black("Veltrix_EICAS", {0x3800, 0x4901});
}

// kNone covers the black background as well as pixels that match no band colour, such as white
// ticks and grey lettering.
enum class Hue { kNone, kGreen, kYellow, kRed };

// The thresholds leave gaps between the colours, so a blended pixel at a band's edge counts as
// kNone rather than as the wrong band.
Hue hue(art::Rgb c) {
  if (c.r < 60 && c.g < 60 && c.b < 60) return Hue::kNone;
  if (c.g > 150 && c.r < 100 && c.b < 100) return Hue::kGreen;
  if (c.r > 150 && c.g > 150 && c.b < 100) return Hue::kYellow;
  if (c.r > 150 && c.g < 100 && c.b < 100) return Hue::kRed;
  return Hue::kNone;
}

// A dial as the host reads its needle's table: the needle's pivot pixel
// lies on the gauge's pivot pixel and the table's pixels are read at their
// centres likewise.
art::NeedleScale dial(double px, double py, double zx, double zy, double fx, double fy, double full) {
  // The zero point and the full-scale point carry the values that positions between them are
  // derived from. These figures repeat those in the drawing code and the element table, so moving
  // a dial means changing all three.
  return art::NeedleScale{px + 0.5, py + 0.5, {{zx + 0.5, zy + 0.5, 0}, {fx + 0.5, fy + 0.5, full}}};
}

// The band colour under a needle's direction for a value, read on the face
// along the host's own reading of the needle table.
TEST(EicasBitmaps, DialBandsLieWhereTheNeedlesPointForTheirValues) {
  const art::Image face = bitmap(0x4900);
  // The samples keep clear of the exact limits, where two colours meet: 98 and 102.5 lie on either
  // side of the N1 limit at 100. The torque dial has only a red band, so 7000 must still find
  // nothing.
  const struct {
    art::NeedleScale scale;
    std::initializer_list<std::pair<double, Hue>> samples;
  } dials[] = {
      {dial(74, 77, 128, 101, 74, 22, 120),
       {{30, Hue::kNone},
        {62, Hue::kGreen},
        {80, Hue::kGreen},
        {98, Hue::kGreen},
        {102.5, Hue::kYellow},
        {107, Hue::kRed},
        {118, Hue::kRed}}},
      {dial(203, 77, 257, 100, 203, 22, 1200),
       {{400, Hue::kNone},
        {620, Hue::kGreen},
        {830, Hue::kGreen},
        {875, Hue::kYellow},
        {920, Hue::kRed},
        {1180, Hue::kRed}}},
      {dial(74, 216, 128, 242, 74, 165, 2500),
       {{1000, Hue::kNone},
        {1480, Hue::kGreen},
        {1950, Hue::kGreen},
        {2100, Hue::kYellow},
        {2250, Hue::kRed},
        {2480, Hue::kRed}}},
      {dial(202, 216, 257, 246, 202, 164, 8000),
       {{3000, Hue::kNone}, {7000, Hue::kNone}, {7300, Hue::kRed}, {7900, Hue::kRed}}},
  };
  for (const auto& d : dials) {
    for (const auto& [value, want] : d.samples) {
      double x, y;
      // The radius 53 is the middle of the band, which is drawn from 50 to 56. The ticks end at
      // 50, so they do not disturb the sample.
      d.scale.point(value, 53, &x, &y);
      EXPECT_EQ(hue(face.at(static_cast<int>(x), static_cast<int>(y))), want)
          << "dial at (" << d.scale.pivot_x << "," << d.scale.pivot_y << "), value " << value;
    }
  }
}

// The scale numbers stand inside the ticks where the needle points for
// their values, and nothing is written halfway between two of them.
TEST(EicasBitmaps, DialNumbersStandWhereTheNeedlesPointForTheirValues) {
  const art::Image face = bitmap(0x4900);
  // The numbers are drawn with their outer edge at radius 38, so a point at radius 31 falls within
  // them. The search covers five by five pixels because a single pixel could hit a gap inside a
  // digit.
  auto written_near = [&face](const art::NeedleScale& scale, double value) {
    double x, y;
    scale.point(value, 31, &x, &y);
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const art::Rgb c = face.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
        // The limit of 200 in each channel accepts white digits but not the grey legend under the
        // hub, whose channels stay below 180.
        if (c.r > 200 && c.g > 200 && c.b > 200) return true;
      }
    }
    return false;
  };
  const struct {
    art::NeedleScale scale;
    double step;
    double last;
  } dials[] = {
      {dial(74, 77, 128, 101, 74, 22, 120), 20, 100},
      {dial(203, 77, 257, 100, 203, 22, 1200), 200, 1000},
      {dial(74, 216, 128, 242, 74, 165, 2500), 500, 2000},
      {dial(202, 216, 257, 246, 202, 164, 8000), 2000, 6000},
  };
  for (const auto& d : dials) {
    for (double value = 0; value <= d.last; value += d.step) {
      EXPECT_TRUE(written_near(d.scale, value)) << "pivot x " << d.scale.pivot_x << ", number " << value;
      // Minor ticks can lie at these halfway values, but they end at radius 45, well outside the
      // searched square. The last round looks past the final number, for example at 110 on the N1
      // dial, and so also confirms that the numbering stops there.
      EXPECT_FALSE(written_near(d.scale, value + d.step / 2))
          << "pivot x " << d.scale.pivot_x << ", between " << value << " and " << value + d.step;
    }
  }
}

}  // namespace
