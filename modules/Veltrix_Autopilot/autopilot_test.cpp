// The autopilot panel through the host: its definition as `panel describe`
// prints it, every rectangle's key events, the AP button on the cached master
// flag, the speed display select, the target strings, the timed disconnect
// with its series, cancel and re-arm, the panel without power, and the
// bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/scenario/scenario.h"
#include "support/bitmaps/bmp.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_described.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

using nlohmann::json;
using Events = std::vector<host::KeyEvent>;

namespace token = host::token;

// Chain positions (1-based).
constexpr int kOffLight = 4;
// These are 1-based, so position n is chain[n - 1] in gauge.cpp. Inserting or moving an element
// there shifts every constant after it. Airspeed and Mach are alternatives for one window, and so
// are climb and descent.
constexpr int kCourseText = 14, kHeadingText = 15, kAirspeedText = 16, kMachText = 17, kAltitudeText = 18,
              kClimbText = 19, kDescentText = 20, kVertSpeedLabel = 21;

// Child rectangles (1-based, list order).
constexpr int kFdButton = 1, kMchButton = 2, kSpeedDown = 3, kSpeedUp = 4, kIasButton = 5, kApButton = 11,
              kHeadingDown = 12, kHeadingUp = 13, kOffButton = 22;

// The disconnect series after the flight director event.
const Events kSeriesAfterFd = {{key_event::kAutopilotOff, 0},      {key_event::kDisconnectSeries1, 0},
                               {key_event::kDisconnectSeries2, 0}, {key_event::kDisconnectSeries3, 0},
                               {key_event::kDisconnectSeries4, 0}, {key_event::kDisconnectSeries5, 0},
                               {key_event::kDisconnectSeries6, 0}, {key_event::kAirspeedHoldOff, 0},
                               {key_event::kMachHoldOff, 0},       {key_event::kDisconnectSeries7, 0}};

// Puts the flight director event in front of a copy of the list, because the disconnect sends it
// before the fixed series, and only when the director flag reads exactly 1.0 at the moment of
// firing.
Events with_fd(const Events& rest) {
  Events all = {{key_event::kFlightDirectorSwitch, 0}};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

struct Autopilot : gauge_test::GaugeTest {
  Autopilot()
      : GaugeTest({.gauge = "Veltrix_Autopilot", .sound = false, .on_start = gauge_test::kAvionicsOn}) {}
  // The first draw zeroes the state words, so a click made before it would lose its speed select
  // or its armed disconnect. Running one cycle here and emptying the event list lets each test
  // start from select 0, nothing armed and no events waiting.
  void SetUp() override {
    GaugeTest::SetUp();
    host.cycle();  // the first draw's reset is behind us
    host.take_events();
  }
};

// --- Definition ------------------------------------------------------------------

using gauge_test::icon;

// The magenta target readouts along the top row.
json target(int x, int width) { return gauge_test::string_element(x, 14, width, 42, 0xFF00FF); }

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Autopilot, DescribeMatchesTheTables) {
  const json d = json::parse(host::describe(gauge));
  EXPECT_EQ(d["name"], "Veltrix_Autopilot");
  EXPECT_EQ(d["tooltip"], "Autopilot");
  // The order matters as much as the tokens: gauge.cpp reads its variables through references
  // bound by index, such as mach_hold to vars[1], so token 117 has to stay second.
  EXPECT_EQ(d["vars"], json({123, 117, 115, 116, 118, 792, 109, 120, 103, 105, 769, 0, 854, 107}));

  // The rows follow the chain order. The two equal rows at x = 665 are the climb and descent
  // strings, which share one box and are told apart only by their callbacks.
  const json elements = {
      gauge_test::static_element(0x4800),
      icon(0x2400, 27, 8),
      icon(0x3200, 27, 57),
      icon(0x3900, 27, 113),
      icon(0x3400, 121, 57),
      icon(0x2300, 196, 57),
      icon(0x2800, 271, 8),
      icon(0x3300, 271, 57),
      icon(0x3000, 346, 8),
      icon(0x3500, 346, 57),
      icon(0x1800, 421, 57),
      icon(0x1500, 496, 57),
      icon(0x2000, 571, 57),
      target(132, 640),
      target(206, 566),
      target(470, 302),
      target(465, 307),
      target(567, 205),
      target(665, 107),
      target(665, 107),
      icon(0x4300, 669, 57),
  };
  // Each target box ends at the same right edge: 132 + 640, 470 + 302 and 665 + 107 all give 772.
  gauge_test::expect_elements(d["elements"], elements, 772);

  constexpr int kHand = 5, kDown = 2, kUp = 1;
  // A knob half carries the button's flag plus the repeat flag: 0x20000000 | 0x00200000 =
  // 0x20200000.
  constexpr int64_t kButton = 0x20000000, kKnob = 0x20200000;
  const json rects = {
      {{25, 7, 62, 43}, kHand, kButton},   {{494, 57, 62, 41}, kHand, kButton},
      {{456, 103, 30, 58}, kDown, kKnob},  {{487, 105, 29, 55}, kUp, kKnob},
      {{420, 57, 61, 43}, kHand, kButton}, {{569, 56, 62, 44}, kHand, kButton},
      {{569, 104, 31, 56}, kDown, kKnob},  {{601, 106, 26, 53}, kUp, kKnob},
      {{674, 102, 28, 59}, kDown, kKnob},  {{704, 105, 26, 53}, kUp, kKnob},
      {{25, 56, 62, 42}, kHand, kButton},  {{196, 106, 30, 53}, kDown, kKnob},
      {{225, 105, 26, 55}, kUp, kKnob},    {{195, 56, 61, 44}, kHand, kButton},
      {{123, 105, 28, 56}, kDown, kKnob},  {{152, 104, 25, 56}, kUp, kKnob},
      {{120, 57, 60, 43}, kHand, kButton}, {{269, 8, 62, 42}, kHand, kButton},
      {{269, 56, 63, 43}, kHand, kButton}, {{344, 7, 62, 42}, kHand, kButton},
      {{344, 56, 63, 43}, kHand, kButton}, {{26, 113, 60, 41}, kHand, kButton},
  };
  // Fatal on a mismatch, because the loop below indexes the described list by the expected count.
  ASSERT_EQ(d["rects"].size(), rects.size());
  for (size_t k = 0; k < rects.size(); ++k) {
    const json want = {{"i", k + 1}, {"box", rects[k][0]}, {"cursor", rects[k][1]}, {"flags", rects[k][2]}};
    EXPECT_EQ(d["rects"][k], want) << "rect " << k + 1;
  }
}

// The sources are copied from the gauge's published element table.
TEST_F(Autopilot, EachElementBindsItsOwnSourceToken) {
  // 0: no token. The strings read the module variables instead.
  const uint32_t sources[] = {0,   792, 103, 0, 105, 106, 112, 113, 104, 114, 115,
                              117, 108, 0,   0, 0,   0,   0,   0,   0,   0};
  ASSERT_EQ(gauge.elements.size(), std::size(sources));
  for (size_t k = 0; k < gauge.elements.size(); ++k) {
    const Element& e = *gauge.elements[k].element;
    // The hidden and bright bits are masked out because the callbacks change them as the panel
    // runs. What remains has to be the same for each element.
    EXPECT_EQ(e.image_flags & ~(kImageHidden | kImageBright), 0x83U) << "element " << k + 1;
    if (e.kind == kIcon) {
      EXPECT_EQ(e.icon.source.token, sources[k]) << "element " << k + 1;
    } else if (e.kind == kString) {
      for (const ModuleVar& v : e.string.sources) EXPECT_EQ(v.token, 0U) << "element " << k + 1;
    }
  }
}

// --- Lights ------------------------------------------------------------------------

TEST_F(Autopilot, EachLightFollowsItsOwnToken) {
  // The OFF light (4) and the VERT. SPEED label (21) are left out: neither has a source token, so
  // no simulator value can light them directly.
  const std::pair<int, uint32_t> lights[] = {{2, 792}, {3, 103},  {5, 105},  {6, 106},  {7, 112}, {8, 113},
                                             {9, 104}, {10, 114}, {11, 115}, {12, 117}, {13, 108}};
  for (const auto& [lit, token] : lights) {
    SCOPED_TRACE(token);
    // One token is raised at a time and dropped again at the end of the pass, so a light bound to
    // a neighbour's token shows up twice: dark when it should be lit, and lit in another light's
    // turn.
    host.set_token(token, 1);
    host.cycle();
    for (const auto& [i, other] : lights) {
      EXPECT_EQ(element(i).value, i == lit ? 1.0 : 0.0) << "element " << i;
      EXPECT_TRUE(shown(i) && element(i).bright()) << "element " << i;
    }
    host.set_token(token, 0);
  }
  // The VERT. SPEED label never lights.
  host.set_token(token::kAvionicsPower, 1);
  host.cycle();
  // label_rule returns the element's own source number, which stays 0 without a token, so power
  // makes the label visible but leaves it on frame 0.
  EXPECT_EQ(element(kVertSpeedLabel).value, 0.0);
  EXPECT_TRUE(shown(kVertSpeedLabel));
}

// The power word is 1 only when the token equals 1.0 exactly, so 0.999 and 2.0 count as no power,
// and NaN does too because it equals nothing.
TEST_F(Autopilot, WithoutExactPowerTheWholePanelIsHidden) {
  for (double power : {0.0, 0.999, 2.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(power);
    show(
        {{token::kAvionicsPower, power}, {token::kVerticalSpeedTarget, -500}, {token::kAutopilotEngaged, 1}});
    for (const host::ElementState& e : gauge.elements) {
      // The background is a static image without a callback, so nothing ever hides it.
      if (e.index == 1) continue;
      EXPECT_TRUE(e.hidden()) << "element " << e.index;
      EXPECT_TRUE(e.bright()) << "element " << e.index;
    }
  }
  // The vertical-speed target is still -500 from the loop, which is why the descent string is the
  // one expected to come back and not the climb string.
  show({{token::kAvionicsPower, 1}});
  for (int i : {2, 3, kOffLight, kCourseText, kAltitudeText, kDescentText, kVertSpeedLabel})
    EXPECT_TRUE(shown(i)) << "element " << i;
}

// --- Rectangles ----------------------------------------------------------------------

struct RectCase {
  int rect;
  Box box;
  bool repeats;
  Events events;  // per press
};

// The events are those of a panel whose tokens other than power are untouched. With Mach hold at 0
// the speed knob steps the airspeed target, and with the master flag at 0 the AP button sends its
// engage event.
const RectCase kRects[] = {
    {1, {25, 7, 62, 43}, false, {{key_event::kFlightDirectorSwitch, 0}}},
    {2, {494, 57, 62, 41}, false, {{key_event::kMachHoldOn, 0}, {key_event::kAirspeedHoldOff, 0}}},
    {3, {456, 103, 30, 58}, true, {{key_event::kAirspeedTargetDown, 0}}},
    {4, {487, 105, 29, 55}, true, {{key_event::kAirspeedTargetUp, 0}}},
    {5, {420, 57, 61, 43}, false, {{key_event::kAirspeedHoldOn, 0}, {key_event::kMachHoldOff, 0}}},
    {6, {569, 56, 62, 44}, false, {{key_event::kAutopilotAltButton, 0}}},
    {7, {569, 104, 31, 56}, true, {{key_event::kAltitudeTargetDown, 0}}},
    {8, {601, 106, 26, 53}, true, {{key_event::kAltitudeTargetUp, 0}}},
    {9, {674, 102, 28, 59}, true, {{key_event::kVerticalSpeedTargetDown, 0}}},
    {10, {704, 105, 26, 53}, true, {{key_event::kVerticalSpeedTargetUp, 0}}},
    {11, {25, 56, 62, 42}, false, {{key_event::kAutopilotOn, 0}}},  // autopilot disengaged
    {12, {196, 106, 30, 53}, true, {{key_event::kHeadingKnobLeft, 0}}},
    {13, {225, 105, 26, 55}, true, {{key_event::kHeadingKnobRight, 0}}},
    {14, {195, 56, 61, 44}, false, {{key_event::kAutopilotHdgButton, 0}}},
    {15, {123, 105, 28, 56}, true, {{key_event::kCourseKnobLeft, 0}}},
    {16, {152, 104, 25, 56}, true, {{key_event::kCourseKnobRight, 0}}},
    {17, {120, 57, 60, 43}, false, {{key_event::kAutopilotNavButton, 0}}},
    {18, {269, 8, 62, 42}, false, {{key_event::kAutopilotAprButton, 0}}},
    {19, {269, 56, 63, 43}, false, {{key_event::kAutopilotBcButton, 0}}},
    {20, {344, 7, 62, 42}, false, {{key_event::kAutopilotLvlButton, 0}}},
    {21, {344, 56, 63, 43}, false, {{key_event::kAutopilotYdButton, 0}}},
    {22, {26, 113, 60, 41}, false, {}},  // arms the disconnect only
};

// Joins n copies end to end, keeping the order inside each copy. An empty list stays empty for any
// n, which the OFF button's row relies on.
Events times(const Events& events, int n) {
  Events all;
  for (int k = 0; k < n; ++k) all.insert(all.end(), events.begin(), events.end());
  return all;
}

// Powered and unpowered alike: a press sends its events once, a held knob
// half again at each repeat, a held button never again.
TEST(AutopilotRects, EachRectangleSendsItsEventsOncePerPressAndRepeatsOnlyKnobs) {
  // The click handlers never look at the power word, so the expected events are the same for both
  // values.
  for (double power : {1.0, 0.0}) {
    for (const RectCase& c : kRects) {
      SCOPED_TRACE("rect " + std::to_string(c.rect) + ", power " + std::to_string(power));
      // A new host for each rectangle keeps the speed select and the armed disconnect of one press
      // from leaking into the next case.
      host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
      host::Gauge& gauge = host.load("Veltrix_Autopilot");
      host.start();
      host.set_token(token::kAvionicsPower, power);
      host.cycle(2);
      host.take_events();

      host.click(gauge, c.rect);
      EXPECT_EQ(host.take_events(), c.events);
      // The last argument counts repeats after the press: with 3, a knob half sends its event 1 +
      // 3 = 4 times, while the MCH button sends its pair once.
      host.click(gauge, c.rect, 3);
      EXPECT_EQ(host.take_events(), times(c.events, c.repeats ? 4 : 1));
      // The first cycle after these presses sends nothing of its own (the
      // OFF button's countdown has only begun).
      host.cycle();
      EXPECT_EQ(host.take_events(), Events{});
    }
  }
}

// The hit test finds each rectangle at its four corners, except where the
// heading knob's left half, listed first, takes the shared column x = 225.
TEST_F(Autopilot, EveryRectangleIsHitAtItsCorners) {
  for (const RectCase& c : kRects) {
    // The far edges are exclusive, hence the - 1 below: the heading knob's left half, x = 196 and
    // width 30, covers columns 196 to 225.
    const Box& b = c.box;
    for (auto [x, y] : {std::pair{b.x, b.y},
                        {b.x + b.width - 1, b.y},
                        {b.x, b.y + b.height - 1},
                        {b.x + b.width - 1, b.y + b.height - 1}}) {
      const bool in_left_half = x == 225 && y >= 106 && y < 106 + 53;
      const int want = c.rect == kHeadingUp && in_left_half ? kHeadingDown : c.rect;
      EXPECT_EQ(host::Host::hit_test(gauge, x, y), want) << x << "," << y;
    }
  }
  // Column 226 is the first that belongs to the right half alone, and 224 lies in the left half
  // only.
  EXPECT_EQ(host::Host::hit_test(gauge, 226, 130), kHeadingUp);
  EXPECT_EQ(host::Host::hit_test(gauge, 224, 130), kHeadingDown);
  // Zero means no child rectangle. The last two points sit just outside the FD button, which
  // covers columns 25 to 86 (25 + 62 - 1).
  for (auto [x, y] : {std::pair{0, 0}, {100, 30}, {300, 130}, {640, 70}, {769, 168}, {24, 7}, {87, 7}}) {
    EXPECT_EQ(host::Host::hit_test(gauge, x, y), 0) << x << "," << y;
  }
}

// The knob handlers compare the flag with 1.0, so 0.5 and 2 fall back to the airspeed events. They
// read the value cached by the last update, so each case needs its show() before the click.
TEST_F(Autopilot, SpeedKnobStepsTheMachTargetOnlyWhileMachHoldIsExactlyOn) {
  const struct {
    double mach_hold;
    Events down, up;
  } cases[] = {
      {0, {{key_event::kAirspeedTargetDown, 0}}, {{key_event::kAirspeedTargetUp, 0}}},
      {1, {{key_event::kMachTargetDown, 0}}, {{key_event::kMachTargetUp, 0}}},
      {2, {{key_event::kAirspeedTargetDown, 0}}, {{key_event::kAirspeedTargetUp, 0}}},
      {0.5, {{key_event::kAirspeedTargetDown, 0}}, {{key_event::kAirspeedTargetUp, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mach_hold);
    show({{token::kMachHold, c.mach_hold}});
    host.click(gauge, kSpeedDown, 1);
    // One press and one repeat make two events, and each repeat goes through the same Mach or
    // airspeed choice.
    EXPECT_EQ(host.take_events(), times(c.down, 2));
    host.click(gauge, kSpeedUp);
    EXPECT_EQ(host.take_events(), c.up);
  }
}

TEST_F(Autopilot, ApButtonDecidesOnTheMasterFlagOfTheLastUpdate) {
  const struct {
    double master;
    Events sent;
  } cases[] = {
      {0, {{key_event::kAutopilotOn, 0}}},
      {1, {{key_event::kAutopilotOff, 0}}},
      {2, {}},
      {0.5, {}},
      {-1, {}},
      {std::numeric_limits<double>::quiet_NaN(), {}},
  };
  // The handler makes two separate equality tests, against 0.0 and 1.0. NaN fails both, just as 2,
  // 0.5 and -1 do, so no event goes out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    show({{token::kAutopilotEngaged, c.master}});
    host.click(gauge, kApButton);
    EXPECT_EQ(host.take_events(), c.sent);
  }
  // The simulator engages the autopilot, but until the next update the
  // button still sees it disengaged.
  show({{token::kAutopilotEngaged, 0}});
  host.click(gauge, kApButton);
  host.set_token(token::kAutopilotEngaged, 1);
  host.click(gauge, kApButton);
  EXPECT_EQ(host.take_events(), (Events{{key_event::kAutopilotOn, 0}, {key_event::kAutopilotOn, 0}}));
  // This update copies the new master flag into the module variable, so the same button now sends
  // the disengage event.
  host.cycle();
  host.click(gauge, kApButton);
  EXPECT_EQ(host.take_events(), (Events{{key_event::kAutopilotOff, 0}}));
}

// --- Speed display select ----------------------------------------------------------------

TEST_F(Autopilot, IasAndMchChooseTheSpeedTargetShown) {
  // Select is 0 after the reset, so the airspeed string shows. Both targets get a value so that a
  // mix-up of the two strings would show in the text.
  show({{token::kAirspeedTarget, 160}, {token::kMachTarget, 0.3}});
  EXPECT_TRUE(shown(kAirspeedText));
  EXPECT_FALSE(shown(kMachText));
  EXPECT_EQ(text(kAirspeedText), "160");

  host.click(gauge, kMchButton);
  // The click changes the select word at once, but the strings take up their visibility only when
  // their callbacks run, so an update has to follow.
  host.cycle();
  EXPECT_FALSE(shown(kAirspeedText));
  EXPECT_TRUE(shown(kMachText));
  EXPECT_EQ(text(kMachText), "0.30");

  host.click(gauge, kIasButton);
  host.cycle();
  EXPECT_TRUE(shown(kAirspeedText));
  EXPECT_FALSE(shown(kMachText));

  // Mach hold hides the airspeed target whatever the select.
  show({{token::kMachHold, 1}});
  // With Mach hold on and select 0 both strings are dark: the airspeed string is stopped by the
  // hold, the Mach string by the select. Pressing MCH then lifts the second condition.
  EXPECT_FALSE(shown(kAirspeedText));
  EXPECT_FALSE(shown(kMachText));
  host.click(gauge, kMchButton);
  host.cycle();
  EXPECT_TRUE(shown(kMachText));
}

TEST_F(Autopilot, MchPressedWhileAirspeedHoldStaysOnShowsNeitherTarget) {
  show({{token::kAirspeedHold, 1}});
  EXPECT_TRUE(shown(kAirspeedText));  // select 0, Mach hold off
  host.click(gauge, kMchButton);
  EXPECT_EQ(host.take_events(), (Events{{key_event::kMachHoldOn, 0}, {key_event::kAirspeedHoldOff, 0}}));
  host.cycle(3);  // the simulator keeps airspeed hold on
  // Select is now 1, which hides the airspeed string, and airspeed hold at 1 hides the Mach
  // string.
  EXPECT_FALSE(shown(kAirspeedText));
  EXPECT_FALSE(shown(kMachText));
  // No new press is needed: select stayed at 1, so dropping the hold is enough to bring the Mach
  // target up.
  show({{token::kAirspeedHold, 0}});
  EXPECT_TRUE(shown(kMachText));
}

// --- Target strings ----------------------------------------------------------------------

TEST_F(Autopilot, TargetTextsAreFormattedInSinglePrecision) {
  const struct {
    int element;
    uint32_t token;
    double value;
    const char* text;
  } cases[] = {
      {kCourseText, token::kCourse, 270, "270"},
      {kCourseText, token::kCourse, 5.5, "006"},  // halfway rounds away from zero
      {kHeadingText, token::kHeadingBug, 0, "000"},
      {kHeadingText, token::kHeadingBug, 359.4, "359"},
      {kAirspeedText, token::kAirspeedTarget, 160.5, "161"},
      {kAirspeedText, token::kAirspeedTarget, -5, "000"},
      {kAirspeedText, token::kAirspeedTarget, -0.0, "000"},
      {kAirspeedText, token::kAirspeedTarget, 1200, "1200"},
      {kMachText, token::kMachTarget, 0.305, "0.31"},  // single 0.305 lies above the tie
      {kMachText, token::kMachTarget, 0.72, "0.72"},
      {kAltitudeText, token::kAltitudeTarget, 8500, "08500"},
      {kAltitudeText, token::kAltitudeTarget, 41000, "41000"},
      {kAltitudeText, token::kAltitudeTarget, 16777217, "16777216"},  // single precision
      {kClimbText, token::kVerticalSpeedTarget, 500, "+0500"},
      {kClimbText, token::kVerticalSpeedTarget, 0, "+0000"},
      {kClimbText, token::kVerticalSpeedTarget, -0.0, "+0000"},
      {kDescentText, token::kVerticalSpeedTarget, -500, "-0500"},
      {kDescentText, token::kVerticalSpeedTarget, -0.4, "-0000"},
      {kDescentText, token::kVerticalSpeedTarget, -1500, "-1500"},
  };
  // The text is set whether or not the string is shown, so the Mach rows can be checked while
  // select 0 keeps that string hidden. The widths in the formats are minimums: 1200 keeps its four
  // digits under %03.0f. For descent the sign counts towards the width of five, so -500 gives
  // -0500.
  for (const auto& c : cases) {
    host.set_token(c.token, c.value);
    host.cycle();
    EXPECT_EQ(text(c.element), c.text) << "element " << c.element << ", value " << c.value;
  }
}

// The sign is tested on the full double before any rounding. So -1e-30 and -0.4 count as descent
// although they round to zero, while -0.0 is not below zero and belongs to the climb string.
TEST_F(Autopilot, ExactlyOneOfClimbAndDescentShowsWhilePowered) {
  const struct {
    double rate;
    bool climb;
  } cases[] = {{500, true},   {0, true},     {-0.0, true},   {-0.4, false},
               {-500, false}, {1e-30, true}, {-1e-30, false}};
  for (const auto& c : cases) {
    show({{token::kVerticalSpeedTarget, c.rate}});
    EXPECT_EQ(shown(kClimbText), c.climb) << c.rate;
    EXPECT_EQ(shown(kDescentText), !c.climb) << c.rate;
  }
  // A rate that is not a number is not below zero: the climb string shows it.
  show({{token::kVerticalSpeedTarget, std::numeric_limits<double>::quiet_NaN()}});
  // The climb string's condition is written as not below zero. A test for zero or more would be
  // false for NaN as well, and the window would go blank.
  EXPECT_TRUE(shown(kClimbText));
  EXPECT_FALSE(shown(kDescentText));
}

// --- Timed disconnect --------------------------------------------------------------------

TEST_F(Autopilot, OffArmsADisconnectThatFiresOnTheTwentiethEvaluation) {
  // Both passes run on one panel, so the second also shows that firing leaves the armed word and
  // the count at zero, ready for a full new countdown.
  for (double director : {0.0, 1.0}) {
    SCOPED_TRACE(director);
    show({{token::kDirectorShown, director}});
    host.take_events();
    host.click(gauge, kOffButton);
    // The click leaves the count at 0 and each update adds one, so after nineteen updates it
    // stands at 19 and nothing may have been sent.
    for (int n = 1; n <= 19; ++n) {
      host.cycle();
      EXPECT_EQ(element(kOffLight).value, 1.0) << "update " << n;
      ASSERT_EQ(host.take_events(), Events{}) << "update " << n;
    }
    host.cycle();  // the twentieth: the light still shows the armed word it began with
    EXPECT_EQ(element(kOffLight).value, 1.0);
    EXPECT_EQ(host.take_events(), director == 1.0 ? with_fd(kSeriesAfterFd) : kSeriesAfterFd);
    // Firing clears the armed word, so the light goes out at the next update and the series is not
    // sent again.
    host.cycle(5);
    EXPECT_EQ(element(kOffLight).value, 0.0);
    EXPECT_EQ(host.take_events(), Events{});
  }
}

TEST_F(Autopilot, TheFlightDirectorFlagIsReadAtTheUpdateThatFires) {
  host.click(gauge, kOffButton);
  show({{token::kDirectorShown, 1}});
  // One update from the first show(), these 18 and one from the next show() make twenty. The
  // director reads 2 at the last one, which is not exactly 1.0, so its event is left out although
  // the flag was 1 all along before.
  host.cycle(18);
  show({{token::kDirectorShown, 2}});  // twentieth
  EXPECT_EQ(host.take_events(), kSeriesAfterFd);
}

TEST_F(Autopilot, SecondClickOnTheTenthUpdateCancelsAndAThirdArmsAFreshCountdown) {
  show({{token::kDirectorShown, 1}});
  host.click(gauge, kOffButton);
  // The count is now 10. A click while the count is not 0 disarms and also sets it back to 0, so
  // nothing of this countdown is left over.
  host.cycle(10);
  host.click(gauge, kOffButton);
  host.cycle();
  EXPECT_EQ(element(kOffLight).value, 0.0);
  // Twice the length of a countdown, so a cancel that only delayed the series would be caught.
  host.cycle(40);
  EXPECT_EQ(host.take_events(), Events{});

  host.click(gauge, kOffButton);
  // A countdown that resumed at 10 would already have fired on the tenth of these updates.
  host.cycle(19);
  EXPECT_EQ(element(kOffLight).value, 1.0);
  EXPECT_EQ(host.take_events(), Events{});
  host.cycle();
  EXPECT_EQ(host.take_events(), with_fd(kSeriesAfterFd));
}

TEST_F(Autopilot, TwoClicksBetweenUpdatesBothArm) {
  // No evaluation in between: the count is still 0, so the second click arms.
  host.click(gauge, kOffButton);
  host.click(gauge, kOffButton);
  // The second click neither cancels nor queues a second disconnect: the series still goes out
  // once, twenty updates after the clicks.
  host.cycle(19);
  EXPECT_EQ(host.take_events(), Events{});
  host.cycle();
  EXPECT_EQ(host.take_events(), kSeriesAfterFd);
}

// The OFF light's callback runs and counts even while it is hidden, so its value stays 1 on a dark
// panel. The updates add up as 5, one in show(), 13 and the last one: 20.
TEST_F(Autopilot, PendingDisconnectCompletesWithoutPower) {
  host.click(gauge, kOffButton);
  host.cycle(5);
  show({{token::kAvionicsPower, 0}});
  EXPECT_TRUE(element(kOffLight).hidden());
  EXPECT_EQ(element(kOffLight).value, 1.0);
  host.cycle(13);
  EXPECT_EQ(host.take_events(), Events{});
  host.cycle();  // twentieth
  EXPECT_EQ(host.take_events(), kSeriesAfterFd);

  // Armed while dark, it also completes.
  host.click(gauge, kOffButton);
  // The whole countdown runs in the dark here. The director flag was never raised, so the bare
  // series is expected.
  host.cycle(20);
  EXPECT_EQ(host.take_events(), kSeriesAfterFd);
}

// The clicks come before the first update on purpose. This test does without the fixture, whose
// set-up would already have used up the reset.
TEST(AutopilotFirstDraw, ResetsEveryStateWordOnce) {
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  host::Gauge& gauge = host.load("Veltrix_Autopilot");
  host.start();
  host.set_token(token::kAvionicsPower, 1);
  host.click(gauge, kMchButton);
  host.click(gauge, kOffButton);
  host.take_events();
  host.cycle();  // the callbacks still see the clicks; the draw then resets
  // The element list is 0-based while the position constants are 1-based, hence the - 1.
  EXPECT_FALSE(gauge.elements.at(kMachText - 1).hidden());
  // Longer than the twenty updates of a countdown, so a disconnect that survived the reset would
  // have fired by now.
  host.cycle(30);
  EXPECT_TRUE(gauge.elements.at(kMachText - 1).hidden());
  EXPECT_FALSE(gauge.elements.at(kAirspeedText - 1).hidden());
  EXPECT_EQ(gauge.elements.at(kOffLight - 1).value, 0.0);
  EXPECT_EQ(host.take_events(), Events{});

  // No second reset after kill and a new initialise.
  host.click(gauge, kMchButton);
  host.kill();
  host.service(gauge, 4);
  host.cycle(2);
  // Select is still 1, so the state words outlive the kill. A second reset would have put the
  // airspeed string back.
  EXPECT_FALSE(gauge.elements.at(kMachText - 1).hidden());
}

// --- Sample scenario --------------------------------------------------------------------

TEST(AutopilotScenario, SampleStaysInHeadingAndAltitudeHold) {
  std::ostringstream out;
  host::run_scenario_file(SAMPLE_SCENARIO, {.gauges_dir = GAUGES_DIR, .sound = false}, out);
  std::vector<json> dumps;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) dumps.push_back(json::parse(line));
  // One dump per output line. The count is fatal because the checks below index dumps 0 to 3.
  ASSERT_EQ(dumps.size(), 4U);
  const json heading_up = {{key_event::kHeadingKnobRight, 0},
                           {key_event::kHeadingKnobRight, 0},
                           {key_event::kHeadingKnobRight, 0}};
  EXPECT_EQ(dumps[0]["events"], json::array());
  EXPECT_EQ(dumps[1]["events"], heading_up);
  EXPECT_EQ(dumps[2]["events"], json::array());
  EXPECT_EQ(dumps[3]["events"], json::array());
  for (size_t k : {size_t{0}, size_t{3}}) {
    std::vector<int> lit;
    std::vector<std::string> texts;
    for (const json& e : dumps[k]["gauges"]["Veltrix_Autopilot"]) {
      // Lights are collected by value alone, strings only when visible. The Mach and descent
      // strings are therefore missing from the expected texts, which come in chain order: course,
      // heading, airspeed, altitude, climb.
      if (e["kind"] == "icon" && e["value"] == 1) lit.push_back(e["i"]);
      if (e["kind"] == "string" && !e["hidden"].get<bool>()) texts.push_back(e["text"]);
    }
    EXPECT_EQ(lit, (std::vector<int>{2, 3, 6, 13})) << "dump " << k + 1;  // FD, AP, HDG, ALT
    // The heading target moves from 245 to 248, three degrees for the three knob events in the
    // second dump.
    EXPECT_EQ(texts, (std::vector<std::string>{"270", k == 0 ? "245" : "248", "160", "08500", "+0000"}))
        << "dump " << k + 1;
  }
}

// --- Bitmaps ---------------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return gauge_test::bitmap("Veltrix_Autopilot", id); }

bool greenish(art::Rgb c) { return c.g > 150 && c.r < 120 && c.b < 120; }
// Grey means channels less than 16 apart and red above 100, so the dark parts of a label do not
// count: 150, 155, 160 passes, 40, 40, 40 does not.
bool greyish(art::Rgb c) { return c.r > 100 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 16; }

TEST(AutopilotBitmaps, LightsAreGreyLabelsUnlitAndGreenLit) {
  const uint32_t lights[] = {0x2400, 0x3200, 0x3900, 0x3400, 0x2300, 0x2800, 0x3300,
                             0x3000, 0x3500, 0x1800, 0x1500, 0x2000, 0x4300};
  for (uint32_t id : lights) {
    for (int frame : {0, 1}) {
      // The two frames are consecutive bitmaps: the FD light is 0x2400 unlit and 0x2401 lit.
      const art::Image image = bitmap(id + frame);
      SCOPED_TRACE(art::bitmap_file_name(id + frame));
      EXPECT_EQ(image.width, id == 0x4300 ? 63 : 62);
      EXPECT_EQ(image.height, 42);
      EXPECT_EQ(image.bits, 8);
      const auto green = std::count_if(image.pixels.begin(), image.pixels.end(), greenish);
      const auto grey = std::count_if(image.pixels.begin(), image.pixels.end(), greyish);
      if (frame == 0) {
        EXPECT_EQ(green, 0);
        EXPECT_GT(grey, 20);
      } else {
        EXPECT_GT(green, 20);
      }
    }
  }
}

TEST(AutopilotBitmaps, FaceHasTheRedOffFrameAndDarkWindowsBehindTheTargets) {
  const art::Image face = bitmap(0x4800);
  EXPECT_EQ(face.width, 770);
  EXPECT_EQ(face.height, 169);
  auto red = [](art::Rgb c) { return c.r > 180 && c.g < 60 && c.b < 60; };
  // The frame round the OFF button on all four sides, and nowhere else.
  for (auto [x, y] : {std::pair{57, 108}, {57, 161}, {22, 133}, {93, 133}}) {
    // Looks one pixel each way along both axes, so a horizontal or a vertical edge that lies a
    // pixel off the given point is still found.
    bool found = false;
    for (int d = -1; d <= 1 && !found; ++d) {
      found = red(face.at(x, y + d)) || red(face.at(x + d, y));
    }
    EXPECT_TRUE(found) << x << "," << y;
  }
  for (int y = 0; y < face.height; ++y) {
    for (int x = 0; x < face.width; ++x) {
      // Skips columns 20 to 95 and rows 106 to 163, the area around the OFF button's click box
      // with its frame.
      if (x >= 20 && x < 96 && y >= 106 && y < 164) continue;
      // Fatal, so the scan stops at the first stray red pixel and does not report up to 770 x 169
      // of them.
      ASSERT_FALSE(red(face.at(x, y))) << x << "," << y;
    }
  }
  // Where the digits are drawn, both windows are dark but opaque.
  for (auto [x0, x1] : {std::pair{132, 246}, {465, 731}}) {
    for (int y = 24; y < 47; ++y) {
      for (int x = x0; x < x1; ++x) {
        const art::Rgb c = face.at(x, y);
        // Comparing with art::Rgb{} is what tests for opaque: a pixel of exactly that colour fails
        // although it is dark enough.
        ASSERT_TRUE(c.r < 30 && c.g < 30 && c.b < 30 && !(c == art::Rgb{})) << x << "," << y;
      }
    }
  }
}

}  // namespace
