// The altimeter through the host: its definition as `panel describe` prints
// it, the radar altimeter rows with and without the utility strip's
// "ra_mode_r", the first-draw write, the power rules, the limits and split
// readouts, and the tape's marks under the pointer as the renderer draws them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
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

using json = nlohmann::json;

namespace token = host::token;

// Chain positions, as numbered in the element table.
enum : int {
  kTape = 2,
  kGroundMarker = 3,
  kAltitudeBug = 4,
  kAltitudeReadout = 5,
  kNegativeAltitudeReadout = 6,
  kSelectedAltitudeReadout = 7,
  kAltitudeHoldOff = 8,
  kRadarReadout = 9,
  kRadarStandby = 10,
  kRadarOff = 11,
  kRadarLabel = 12,
  kBaroReadout = 13,
  kVerticalSpeedScale = 14,
  kClimbBar = 15,
  kDescentBar = 16,
  kSelectedClimb = 17,
  kSelectedZero = 18,
  kSelectedDescent = 19,
  kVerticalSpeedHoldOff = 20,
  kClimbReadout = 21,
  kZeroReadout = 22,
  kDescentReadout = 23,
  kVerticalSpeedBug = 24,
};
constexpr int kElements = 24;

constexpr int kRadioAltButton = 3;  // the utility strip's RADIO ALT rectangle

// A host with the altimeter, after `modules_before` and before
// `modules_after`; started, powered, altitude hold engaged.
struct Panel : gauge_test::GaugeHost {
  explicit Panel(const std::vector<std::string>& before = {}, const std::vector<std::string>& after = {})
      : GaugeHost({.gauge = "Veltrix_PFD_Altimeter", .sound = false, .before = before, .after = after}) {
    host.start();
    host.set_token(token::kAvionicsPower, 1);
    host.set_token(token::kAltitudeHold, 1);
  }
  ~Panel() { host.kill(); }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  host::Gauge* altimeter = &gauge;
  // The chain positions of every element that is not hidden.
  std::vector<int> shown_elements() {
    std::vector<int> all;
    for (int i = 1; i <= kElements; ++i) {
      if (shown(i)) all.push_back(i);
    }
    return all;
  }
};

// Alone, after two cycles: the first draw has reset the radar mode to 1.
struct Altimeter : ::testing::Test, Panel {
  void SetUp() override { host.cycle(2); }
};

// With the utility strip loaded first, after the first cycle.
struct WithUtils : ::testing::Test, Panel {
  WithUtils() : Panel({"Veltrix_utils"}) {}
  void SetUp() override { host.cycle(); }
  host::Gauge& utils() { return host.gauge("Veltrix_utils"); }
};

// --- Definition ------------------------------------------------------------------

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Altimeter, DescribeMatchesTheTables) {
  const json d = json::parse(host::describe(*altimeter));
  EXPECT_EQ(d["name"], "Veltrix_PFD_Altimeter");
  EXPECT_EQ(d["tooltip"], "Altimeter");
  EXPECT_EQ(d["rects"], json::array());
  EXPECT_EQ(d["vars"], json({769, 74, 109, 108, 76, 75, 275, 614, 556, 119, 120}));

  using gauge_test::moving;
  auto text = [](int x, int y, int w, int h, uint32_t colour, int weight = 400) {
    return gauge_test::string_element(x, y, w, h, colour, "Quartz", weight);
  };
  constexpr uint32_t green = 0x00FF00, magenta = 0xFF00FF, yellow = 0x00ECFF, blue = 0xFF871C,
                     white = 0xFFFFFF;
  const json expected = {
      gauge_test::static_element(0x2500), moving(0x100, 0, 0, 70160, -1500),
      moving(0x1200, 0, 38, 460, -460),   moving(0x1400, 0, 38, 920, 0),
      text(30, 138, 222, 50, green, 500), text(30, 138, 222, 50, green, 500),
      text(9, 6, 243, 36, magenta),       text(9, 6, 243, 36, magenta),
      text(40, 278, 152, 36, yellow),     text(40, 278, 212, 36, yellow),
      text(40, 278, 212, 36, yellow),     text(0, 278, 252, 36, blue),
      text(9, 303, 243, 36, white),       gauge_test::icon(0x1600, 120, 0),
      moving(0x1800, 141, 45, 0, 3000),   moving(0x2000, 141, 155, -3000, 0),
      text(106, 6, 86, 36, magenta),      text(106, 6, 86, 36, magenta),
      text(106, 6, 86, 36, magenta),      text(106, 6, 86, 36, magenta),
      text(100, 278, 80, 36, white),      text(101, 278, 79, 36, white),
      text(101, 278, 79, 36, white),      gauge_test::slider(0x2200, 131, 152, 0, -0.0361666666666667),
  };
  gauge_test::expect_elements(d["elements"], expected);
}

TEST_F(Altimeter, LabelsCarryTheirBlanksAndFormatTheOwnValue) {
  host.set_token(token::kAltitudeHold, 0);
  host.set_token(token::kRadarAltitude, 400);  // standby
  host.cycle();
  EXPECT_EQ(text(kAltitudeHoldOff), " OFF" + std::string(45, ' ') + "0");
  EXPECT_EQ(text(kRadarStandby), "SBY" + std::string(80, ' ') + "0");
  EXPECT_EQ(text(kRadarOff), "OFF" + std::string(47, ' ') + "0");
  EXPECT_EQ(text(kRadarLabel), "RA" + std::string(43, ' ') + "0");
  EXPECT_EQ(text(kVerticalSpeedHoldOff), " OFF" + std::string(30, ' ') + "0");
  EXPECT_TRUE(altimeter->children.empty());
  EXPECT_FALSE(host.click_at(*altimeter, 50, 150));
  EXPECT_TRUE(host.events().empty());
}

// --- Radar altimeter -------------------------------------------------------------

struct RadarCase {
  double metres;
  const char* readout;  // the radar readout's text
  bool standby;         // the standby label instead of the readout
  double marker;        // the ground marker's y value
};

// With the radar altimeter on: the height is 3.28084 x metres - 8,
// truncated; up to 999 feet it shows (a negative height as 000), from 1000
// the standby label; the marker stays within [0, 460].
constexpr RadarCase kRadarCases[] = {
    {120, "385", false, 385},    // trunc(393.7008 - 8)
    {2, "000", false, 0},        // trunc(-1.43832) = -1
    {0, "000", false, 0},        // -8
    {142.6, "459", false, 459},  //
    {307.2, "999", false, 460},  // trunc(999.874)
    {307.5, "1000", true, 460},  // trunc(1000.858)
    {5000, "16396", true, 460},
};

TEST_F(Altimeter, RadarHeightRowsAndGroundMarker) {
  for (const RadarCase& c : kRadarCases) {
    SCOPED_TRACE(c.metres);
    host.set_token(token::kRadarAltitude, c.metres);
    host.cycle();
    EXPECT_EQ(text(kRadarReadout), c.readout);
    EXPECT_EQ(shown(kRadarReadout), !c.standby);
    EXPECT_EQ(shown(kRadarStandby), c.standby);
    EXPECT_FALSE(shown(kRadarOff));
    EXPECT_TRUE(shown(kRadarLabel));
    EXPECT_TRUE(shown(kGroundMarker));
    EXPECT_EQ(element(kGroundMarker).y, c.marker);
    EXPECT_EQ(element(kGroundMarker).x, 0.0);
  }
}

// Without the utility strip the binding finds no variable: the radar mode
// keeps its reset value 1 and nothing is registered or written.
TEST(AltimeterAlone, WithoutTheUtilityStripTheRadarStaysOn) {
  Panel panel;
  panel.host.set_token(token::kRadarAltitude, 120);
  panel.host.cycle(3);
  EXPECT_TRUE(panel.host.named().empty());
  EXPECT_TRUE(panel.shown(kRadarReadout));
  EXPECT_EQ(panel.text(kRadarReadout), "385");
  EXPECT_FALSE(panel.shown(kRadarOff));
  EXPECT_TRUE(panel.shown(kGroundMarker));
}

TEST_F(WithUtils, RadarModeRows) {
  const struct {
    int32_t mode;
    double metres;
    std::vector<int> radar_rows;  // of the readout, standby, off and RA rows, those shown
    bool marker;
  } cases[] = {
      {1, 120, {kRadarReadout, kRadarLabel}, true},
      {1, 400, {kRadarStandby, kRadarLabel}, true},
      {0, 120, {kRadarOff, kRadarLabel}, false},
      {0, 400, {kRadarOff, kRadarLabel}, false},
      // A value only another writer could store: off and on rows together.
      {2, 120, {kRadarReadout, kRadarOff, kRadarLabel}, true},
      {2, 400, {kRadarStandby, kRadarOff, kRadarLabel}, true},
      // Negative: the readout (mode not 0) and off, but not standby (mode > 0).
      {-1, 120, {kRadarReadout, kRadarOff, kRadarLabel}, true},
      {-1, 400, {kRadarOff, kRadarLabel}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.metres << " m");
    host.set_named("ra_mode_r", c.mode);
    host.set_token(token::kRadarAltitude, c.metres);
    host.cycle();
    std::vector<int> rows;
    for (int i : {kRadarReadout, kRadarStandby, kRadarOff, kRadarLabel}) {
      if (shown(i)) rows.push_back(i);
    }
    EXPECT_EQ(rows, c.radar_rows);
    EXPECT_EQ(shown(kGroundMarker), c.marker);
    EXPECT_EQ(host.named().at("ra_mode_r"), c.mode);  // read, never written back
  }
}

TEST_F(WithUtils, RadioAltButtonTurnsTheRadarAltitudeOffAndOn) {
  host.set_token(token::kRadarAltitude, 120);
  host.cycle();
  ASSERT_TRUE(shown(kRadarReadout));
  host.click(utils(), kRadioAltButton);
  host.cycle();
  EXPECT_EQ(host.named().at("ra_mode_r"), 0);
  EXPECT_EQ(shown_elements(),
            (std::vector<int>{1, kTape, kAltitudeBug, kAltitudeReadout, kSelectedAltitudeReadout, kRadarOff,
                              kRadarLabel, kBaroReadout, kVerticalSpeedScale, kClimbBar, kDescentBar,
                              kSelectedZero, kZeroReadout, kVerticalSpeedBug}));
  host.click(utils(), kRadioAltButton);
  host.cycle();
  EXPECT_EQ(host.named().at("ra_mode_r"), 1);
  EXPECT_TRUE(shown(kRadarReadout));
  EXPECT_TRUE(shown(kGroundMarker));
  EXPECT_FALSE(shown(kRadarOff));
}

// The binding works whichever module the panel loads first: the host
// installs every module before it initialises any.
TEST(AltimeterBinding, BindsInBothLoadOrders) {
  for (bool utils_first : {true, false}) {
    SCOPED_TRACE(utils_first ? "utility strip first" : "altimeter first");
    Panel panel(utils_first ? std::vector<std::string>{"Veltrix_utils"} : std::vector<std::string>{},
                utils_first ? std::vector<std::string>{} : std::vector<std::string>{"Veltrix_utils"});
    panel.host.set_token(token::kRadarAltitude, 120);
    panel.host.cycle(2);
    EXPECT_EQ(panel.host.named().at("ra_mode_r"), 1);
    EXPECT_TRUE(panel.shown(kRadarReadout));
    panel.host.set_named("ra_mode_r", 0);
    panel.host.cycle();
    EXPECT_FALSE(panel.shown(kRadarReadout));
    EXPECT_TRUE(panel.shown(kRadarOff));
    panel.host.click(panel.host.gauge("Veltrix_utils"), kRadioAltButton);
    panel.host.cycle();
    EXPECT_TRUE(panel.shown(kRadarReadout));
  }
}

// The first draw writes 1 into "ra_mode_r" once, whatever it held; later
// draws leave it to the utility strip.
TEST(AltimeterFirstDraw, WritesRadarOnOnce) {
  Panel panel({"Veltrix_utils"});
  host::Gauge& utils = panel.host.gauge("Veltrix_utils");
  panel.host.service(utils, kServiceDraw);  // the strip's own first draw, out of the way
  panel.host.set_named("ra_mode_r", 0);
  panel.host.service(*panel.altimeter, kServiceUpdate);
  panel.host.service(*panel.altimeter, kServiceDraw);
  EXPECT_EQ(panel.host.named().at("ra_mode_r"), 1);

  panel.host.set_named("ra_mode_r", 0);
  panel.host.cycle(2);
  EXPECT_EQ(panel.host.named().at("ra_mode_r"), 0);
  EXPECT_TRUE(panel.shown(kRadarOff));

  // A kill and a new initialise bind again but do not reset again.
  panel.host.service(*panel.altimeter, kServiceKill);
  panel.host.service(*panel.altimeter, kServiceInitialise);
  panel.host.cycle();
  EXPECT_EQ(panel.host.named().at("ra_mode_r"), 0);
  EXPECT_TRUE(panel.shown(kRadarOff));
}

// --- Power rules -------------------------------------------------------------------

// Elements shown for each power flag with the radar on at 385 feet, a climb,
// a selected climb and altitude hold engaged. Some rows ask for the power
// flag to be 1, others only for it not to be 0.
struct Flight {
  const char* name;
  std::vector<std::pair<uint32_t, double>> tokens;
  std::vector<int> power_one;       // shown while the power flag is 1
  std::vector<int> power_not_zero;  // shown while it is 2, -1 or INT32_MIN
};

TEST_F(Altimeter, PowerFlagRules) {
  const Flight flights[] = {
      {"hold on, climbing, radar 385 feet",
       {{token::kAltitudeHold, 1},
        {token::kRadarAltitude, 120},
        {token::kVerticalSpeed, 10},
        {token::kVerticalSpeedTarget, 500},
        {token::kIndicatedAltitude, 1200}},
       {1, kTape, kGroundMarker, kAltitudeBug, kAltitudeReadout, kSelectedAltitudeReadout, kRadarReadout,
        kRadarLabel, kBaroReadout, kVerticalSpeedScale, kClimbBar, kSelectedClimb, kClimbReadout,
        kVerticalSpeedBug},
       {1, kGroundMarker, kAltitudeReadout, kSelectedAltitudeReadout, kRadarReadout, kBaroReadout,
        kVerticalSpeedScale, kClimbBar}},
      {"hold off, level below 0 feet, radar standing by",
       {{token::kAltitudeHold, 0},
        {token::kRadarAltitude, 400},
        {token::kVerticalSpeed, 0},
        {token::kVerticalSpeedTarget, 0},
        {token::kIndicatedAltitude, -100}},
       {1, kTape, kGroundMarker, kNegativeAltitudeReadout, kAltitudeHoldOff, kRadarStandby, kRadarLabel,
        kBaroReadout, kVerticalSpeedScale, kClimbBar, kDescentBar, kVerticalSpeedHoldOff, kZeroReadout},
       {1, kGroundMarker, kNegativeAltitudeReadout, kBaroReadout, kVerticalSpeedScale, kClimbBar,
        kDescentBar}},
  };
  // The background and the scale icon, whose callback touches no hidden flag.
  const std::vector<int> unpowered = {1, kVerticalSpeedScale};
  for (const Flight& flight : flights) {
    SCOPED_TRACE(flight.name);
    for (auto [token, value] : flight.tokens) host.set_token(token, value);
    const struct {
      double power;
      const std::vector<int>& shown;
      double scale_frame;
    } cases[] = {
        {1, flight.power_one, 0},
        {1.9, flight.power_one, 0},
        {0, unpowered, 1},
        {0.9, unpowered, 1},
        {-0.5, unpowered, 1},
        {2, flight.power_not_zero, 1},
        {-1, flight.power_not_zero, 1},
        {NAN, flight.power_not_zero, 1},  // whole part INT32_MIN
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.power);
      host.set_token(token::kAvionicsPower, c.power);
      host.cycle();
      EXPECT_EQ(shown_elements(), c.shown);
      EXPECT_EQ(element(kVerticalSpeedScale).value, c.scale_frame);
      for (int i = 2; i <= kElements; ++i) EXPECT_TRUE(element(i).bright()) << "element " << i;
    }
  }
}

// --- Limits and split readouts ---------------------------------------------------

struct AltitudeCase {
  double feet;
  int readout;  // the altitude readout shown
  const char* text;
  double tape;
};

constexpr AltitudeCase kAltitudeCases[] = {
    {0, kAltitudeReadout, "00000", 0},
    {12345.4, kAltitudeReadout, "12345", 12345.4},
    {12345.4999, kAltitudeReadout, "12346", 12345.4999},  // 12345.5 in single precision
    {1350.5, kAltitudeReadout, "01351", 1350.5},          // ties away from zero
    {123456, kAltitudeReadout, "99999", 70600},
    {70500, kAltitudeReadout, "70500", 70500},  // in the margin above the range: passed on
    {-150, kNegativeAltitudeReadout, "-0150", -150},
    {-0.4, kNegativeAltitudeReadout, "-0000", -0.4},
    {-1800, kNegativeAltitudeReadout, "-1800", -1800},
    {-2500, kNegativeAltitudeReadout, "-2500", -2000},
    {-123456, kNegativeAltitudeReadout, "-123456", -2000},  // no limit below
};

TEST_F(Altimeter, AltitudeReadoutsSplitOnTheSignAndTheTapeIsClamped) {
  for (const AltitudeCase& c : kAltitudeCases) {
    SCOPED_TRACE(c.feet);
    host.set_token(token::kIndicatedAltitude, c.feet);
    host.cycle();
    const int other = c.readout == kAltitudeReadout ? kNegativeAltitudeReadout : kAltitudeReadout;
    EXPECT_TRUE(shown(c.readout));
    EXPECT_FALSE(shown(other));
    EXPECT_EQ(text(c.readout), c.text);
    EXPECT_EQ(element(kTape).y, c.tape);
    EXPECT_EQ(element(kTape).x, 0.0);
  }
}

TEST_F(Altimeter, SelectedAltitudeAndItsBug) {
  const struct {
    double altitude, selected;
    const char* text;
    double bug;
  } cases[] = {
      {5000, 4800, "04800", 660},           {5000, 5000, "05000", 460}, {5000, 6000, "06000", 0},
      {5000, 3000, "03000", 920},           {5000, -50, "00000", 920},  {5000, 123456, "99999", 0},
      {5000, 4999.4999, "05000", 460.5001},  // the text in single precision (4999.5), the bug in double
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    host.set_token(token::kIndicatedAltitude, c.altitude);
    host.set_token(token::kAltitudeTarget, c.selected);
    host.cycle();
    EXPECT_EQ(text(kSelectedAltitudeReadout), c.text);
    EXPECT_NEAR(element(kAltitudeBug).y, c.bug, 1e-9);
    EXPECT_TRUE(shown(kSelectedAltitudeReadout));
    EXPECT_TRUE(shown(kAltitudeBug));
    EXPECT_FALSE(shown(kAltitudeHoldOff));
  }
  // Altitude hold: the readout for any value but 0, the bug only for 1.
  const struct {
    double hold;
    std::vector<int> shown;
  } holds[] = {
      {1, {kAltitudeBug, kSelectedAltitudeReadout}},
      {0, {kAltitudeHoldOff}},
      {2, {kSelectedAltitudeReadout}},
      {0.5, {kSelectedAltitudeReadout}},
  };
  for (const auto& h : holds) {
    SCOPED_TRACE(h.hold);
    host.set_token(token::kAltitudeHold, h.hold);
    host.cycle();
    std::vector<int> rows;
    for (int i : {kAltitudeBug, kSelectedAltitudeReadout, kAltitudeHoldOff}) {
      if (shown(i)) rows.push_back(i);
    }
    EXPECT_EQ(rows, h.shown);
  }
}

TEST_F(Altimeter, BarometricSettingWithTwoDecimals) {
  for (auto [setting, shown_text] : {std::pair{29.92, "29.92"}, {1013.25, "1013.25"}, {2.5, "02.50"}}) {
    host.set_token(token::kBaroSetting, setting);
    host.cycle();
    EXPECT_EQ(text(kBaroReadout), shown_text);
  }
}

struct VerticalSpeedCase {
  double per_second;
  int readout;
  const char* text;
  double climb, descent;  // the bars' y values
  bool climb_shown, descent_shown;
};

// The word is the truncation of 60 x token 556; its rows format it exactly,
// so 16777217 keeps its last digit (single precision would make it ...216).
constexpr VerticalSpeedCase kVerticalSpeedCases[] = {
    {8.3333, kClimbReadout, "+00499", 499, 499, true, false},
    {0, kZeroReadout, " 00000", 0, 0, true, true},
    {0.01, kZeroReadout, " 00000", 0, 0, true, true},  // 0.6 per minute: word 0
    {-8.3333, kDescentReadout, "-00499", -499, -499, false, true},
    {100, kClimbReadout, "+06000", 3000, 6000, true, false},
    {-100, kDescentReadout, "-06000", -6000, -3000, false, true},
    {279620.2917, kClimbReadout, "+16777217", 3000, 16777217, true, false},
    {-279620.2917, kDescentReadout, "-16777217", -16777217, -3000, false, true},
};

TEST_F(Altimeter, VerticalSpeedReadoutsAndBars) {
  for (const VerticalSpeedCase& c : kVerticalSpeedCases) {
    SCOPED_TRACE(c.per_second);
    host.set_token(token::kVerticalSpeed, c.per_second);
    host.cycle();
    for (int i : {kClimbReadout, kZeroReadout, kDescentReadout}) EXPECT_EQ(shown(i), i == c.readout) << i;
    EXPECT_EQ(text(c.readout), c.text);
    EXPECT_EQ(element(kClimbBar).y, c.climb);
    EXPECT_EQ(element(kDescentBar).y, c.descent);
    EXPECT_EQ(shown(kClimbBar), c.climb_shown);
    EXPECT_EQ(shown(kDescentBar), c.descent_shown);
  }
}

TEST_F(Altimeter, SelectedVerticalSpeedRowsAndBug) {
  const struct {
    double target;
    int row;
    const char* text;
    double bug;
  } cases[] = {
      {500, kSelectedClimb, "+0500", 500},
      {0, kSelectedZero, "+0000", 0},
      {-700, kSelectedDescent, "-0700", -700},
      {0.4, kSelectedClimb, "+0000", 0.4},
      {-5000, kSelectedDescent, "-5000", -3000},
      {5000, kSelectedClimb, "+5000", 3000},
      {16777217, kSelectedClimb, "+16777217", 3000},  // formatted as the double it is
      {-16777217, kSelectedDescent, "-16777217", -3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    host.set_token(token::kVerticalSpeedTarget, c.target);
    host.cycle();
    for (int i : {kSelectedClimb, kSelectedZero, kSelectedDescent, kVerticalSpeedHoldOff})
      EXPECT_EQ(shown(i), i == c.row) << i;
    EXPECT_EQ(text(c.row), c.text);
    EXPECT_EQ(element(kVerticalSpeedBug).y, c.bug);
    EXPECT_EQ(element(kVerticalSpeedBug).x, 0.0);
    EXPECT_TRUE(shown(kVerticalSpeedBug));
  }
  host.set_token(token::kAltitudeHold, 0);
  host.cycle();
  for (int i : {kSelectedClimb, kSelectedZero, kSelectedDescent, kVerticalSpeedBug})
    EXPECT_FALSE(shown(i)) << i;
  EXPECT_TRUE(shown(kVerticalSpeedHoldOff));
}

// --- Bitmaps and drawing -----------------------------------------------------------

// The row of an altitude mark on the tape strip: the row that lies on the
// window's centre row when the tape shows that altitude.
double tape_row(double feet) { return 155 + (70160 - feet) * 18032 / 71660; }

constexpr art::Rgb kSky{0x1F, 0x25, 0x5F};
constexpr art::Rgb kGround{0x45, 0x25, 0x16};

bool is_white(art::Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
// Within the palette's rounding of a colour.
bool near(art::Rgb a, art::Rgb b) {
  return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
}

TEST(AltimeterBitmaps, TapeMarksLieOnTheirRows) {
  const art::Image tape = gauge_test::bitmap("Veltrix_PFD_Altimeter", 0x0100);
  ASSERT_EQ(tape.width, 75);
  ASSERT_EQ(tape.height, 18342);
  EXPECT_EQ(tape.bits, 8);
  const int zero = static_cast<int>(std::lround(tape_row(0)));
  EXPECT_TRUE(near(tape.at(74, zero - 3), kSky));
  EXPECT_TRUE(near(tape.at(74, zero + 3), kGround));
  EXPECT_TRUE(near(tape.at(74, 0), kSky));
  EXPECT_TRUE(near(tape.at(74, 18341), kGround));
  // A white tick on the left edge at every 100 feet and nowhere else on
  // that column; a label every 200 feet.
  std::vector<bool> tick_rows(tape.height, false);
  for (int feet = -2000; feet <= 70600; feet += 100) {
    const int row = static_cast<int>(std::lround(tape_row(feet)));
    tick_rows.at(row) = true;
    auto label_ink = [&] {
      int ink = 0;
      for (int y = row - 6; y <= row + 6; ++y) {
        for (int x = 30; x < 75; ++x) ink += is_white(tape.at(x, y));
      }
      return ink;
    };
    if (feet % 200 == 0) {
      EXPECT_GT(label_ink(), 20) << feet << " has no label";
    } else {
      EXPECT_EQ(label_ink(), 0) << feet << " is labelled";
    }
  }
  for (int y = 0; y < tape.height; ++y) ASSERT_EQ(is_white(tape.at(2, y)), tick_rows[y]) << "row " << y;

  const art::Image climb = gauge_test::bitmap("Veltrix_PFD_Altimeter", 0x1800);
  const art::Image descent = gauge_test::bitmap("Veltrix_PFD_Altimeter", 0x2000);
  for (int y : {0, 109, 110, 219}) {
    EXPECT_EQ(climb.at(3, y), y < 110 ? art::kBlack : art::kWhite) << y;
    EXPECT_EQ(descent.at(3, y), y < 110 ? art::kWhite : art::kBlack) << y;
  }
}

// What the renderer drew for the gauge alone.
using gauge_test::Drawn;

Drawn draw(host::Gauge& gauge) {
  host::Renderer renderer;
  return gauge_test::draw(renderer, gauge);
}

// The tape mark under the pointer (gauge row 155) is the altitude shown:
// at a whole hundred its tick lies on that row; fifty feet off, the two
// neighbouring ticks lie 12.6 rows above and below it.
TEST_F(Altimeter, TapeMarkUnderThePointerIsTheAltitude) {
  host.set_token(token::kRadarAltitude, 1000);  // marker out of the way
  host.set_token(token::kAltitudeHold, 0);      // no bug
  for (double feet : {-1500.0, -200.0, 0.0, 1200.0, 12300.0, 35000.0, 70100.0}) {
    SCOPED_TRACE(feet);
    host.set_token(token::kIndicatedAltitude, feet);
    host.cycle();
    Drawn d = draw(*altimeter);
    EXPECT_TRUE(is_white(d.at(2, 155)));
    EXPECT_FALSE(is_white(d.at(2, 154)));
    EXPECT_FALSE(is_white(d.at(2, 156)));
    EXPECT_TRUE(near(d.at(20, 60), feet < -377 ? kGround : kSky));  // 377 feet above: sky, or ground

    host.set_token(token::kIndicatedAltitude, feet + 50);
    host.cycle();
    d = draw(*altimeter);
    EXPECT_FALSE(is_white(d.at(2, 155)));
    const double above = tape_row(feet + 100) - tape_row(feet + 50);
    EXPECT_NEAR(above, -12.58, 0.01);
    for (int row : {155 - 12, 155 + 13}) {
      const bool tick = is_white(d.at(2, row - 1)) || is_white(d.at(2, row)) || is_white(d.at(2, row + 1));
      EXPECT_TRUE(tick) << "no tick near row " << row;
    }
  }
}

// At radar height 0 the ground line lies just below the pointer row; at
// 385 feet it stands 19.4 pixels (19 whole) higher than at 460, where it
// lies just below the window.
TEST_F(Altimeter, GroundMarkerFollowsTheRadarHeight) {
  auto yellow_rows = [&](double metres) {
    host.set_token(token::kRadarAltitude, metres);
    host.cycle();
    const Drawn d = draw(*altimeter);
    std::vector<int> rows;
    for (int y = 38; y < 274; ++y) {
      const art::Rgb c = d.at(30, y);
      if (c.r > 200 && c.g > 200 && c.b < 80) rows.push_back(y);
    }
    return rows;
  };
  EXPECT_EQ(yellow_rows(2).front(), 157);         // height -1: value 0
  EXPECT_EQ(yellow_rows(120).front(), 276 - 19);  // 385 feet; at 460 the line would lie on row 276
  EXPECT_TRUE(yellow_rows(300).empty());          // 976 feet: value 460, below the window
}

}  // namespace
