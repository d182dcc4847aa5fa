// The trim panel through the host: each side's key event and deflection, the
// spring-back when the simulator clock meets the expiry count exactly, repeats
// and the first-draw reset.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

namespace token = host::token;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Chain positions of the three icons (the background is element 1).
enum Control { kToggle = 2, kRud = 3, kRocker = 4 };

// Child rectangles, 1-based in list order.
constexpr int kRudLeft = 1;
constexpr int kRudRight = 2;
constexpr int kToggleLeft = 3;
constexpr int kRockerUpper = 5;

struct TrimPanel : gauge_test::GaugeTest {
  TrimPanel() : GaugeTest("Veltrix_trimpanel") {}

  // Sets the clock and runs one cycle.
  void at_clock(double clock) {
    host.set_token(token::kUpdateCounter, clock);
    host.cycle();
  }
  double frame(Control control) { return element(control).value; }
  std::vector<double> frames() { return {frame(kToggle), frame(kRud), frame(kRocker)}; }
};

using Events = std::vector<host::KeyEvent>;

struct RectCase {
  int rect;
  int x, y, w, h;  // the box, checked at its corners through the hit test
  uint32_t event;
  Control control;
  double indication;
};

// The six child rectangles in list order.
constexpr RectCase kRects[] = {
    {1, 89, 18, 24, 63, key_event::kRudderTrimLeft, kRud, 1},
    {2, 122, 19, 26, 61, key_event::kRudderTrimRight, kRud, 2},
    {3, 13, 30, 23, 45, key_event::kAileronTrimLeft, kToggle, 1},
    {4, 36, 27, 21, 50, key_event::kAileronTrimRight, kToggle, 2},
    {5, 174, 20, 47, 28, key_event::kElevatorTrimUp, kRocker, 2},
    {6, 174, 51, 49, 25, key_event::kElevatorTrimDown, kRocker, 1},
};

TEST(TrimPanelRects, EachSideSendsItsEventAndDeflectsItsControl) {
  for (const RectCase& c : kRects) {
    SCOPED_TRACE(c.rect);
    host::Host host{{.gauges_dir = GAUGES_DIR}};
    host::Gauge& gauge = host.load("Veltrix_trimpanel");
    host.start();
    host.cycle();
    ASSERT_EQ(gauge.children.size(), 6U);
    EXPECT_EQ(gauge.children.at(c.rect - 1)->mouse_flags, 0x20200000U);

    host.click(gauge, c.rect);
    EXPECT_TRUE(host.click_at(gauge, c.x, c.y));
    EXPECT_TRUE(host.click_at(gauge, c.x + c.w - 1, c.y + c.h - 1));
    EXPECT_EQ(host.take_events(), (Events{{c.event, 0}, {c.event, 0}, {c.event, 0}}));

    host.cycle();
    for (Control control : {kToggle, kRud, kRocker}) {
      EXPECT_EQ(gauge.elements.at(control - 1).value, control == c.control ? c.indication : 0.0)
          << "element " << control;
    }
  }
}

TEST_F(TrimPanel, OutsideTheRectanglesNothingHappens) {
  EXPECT_STREQ(gauge.tooltip, "Trim Panel");
  host.cycle();
  for (auto [x, y] : {std::pair{0, 0}, {113, 40}, {160, 40}, {200, 49}, {231, 88}}) {
    EXPECT_FALSE(host.click_at(gauge, x, y)) << x << "," << y;
  }
  host.cycle();
  EXPECT_TRUE(host.events().empty());
  EXPECT_EQ(frames(), (std::vector<double>{0, 0, 0}));
}

TEST_F(TrimPanel, PressAtClock100SpringsBackAt110) {
  at_clock(100.0);
  host.click(gauge, kRudRight);
  EXPECT_EQ(host.take_events(), (Events{{key_event::kRudderTrimRight, 0}}));
  for (double clock : {100.0, 101.0, 105.5, 109.0, 109.999}) {
    at_clock(clock);
    EXPECT_EQ(frame(kRud), 2.0) << clock;
  }
  at_clock(110.0);
  EXPECT_EQ(frame(kRud), 0.0);
  at_clock(110.0);
  EXPECT_EQ(frame(kRud), 0.0);
  EXPECT_TRUE(host.take_events().empty());  // the spring-back sends nothing
}

TEST_F(TrimPanel, FractionalClockTruncatesTheExpiry) {
  at_clock(100.7);
  host.click(gauge, kToggleLeft);
  at_clock(110.7);  // 10 units after the press, but not the count itself
  EXPECT_EQ(frame(kToggle), 1.0);
  at_clock(110.0);
  EXPECT_EQ(frame(kToggle), 0.0);
}

TEST_F(TrimPanel, ClockThatNeverMeetsTheCountKeepsTheControlDeflected) {
  at_clock(100.0);
  host.click(gauge, kRockerUpper);
  for (double clock : {105.0, 111.0, 109.5, 110.5, 200.0, kNaN}) {
    at_clock(clock);
    EXPECT_EQ(frame(kRocker), 2.0) << clock;
  }
  // A later press sets a count the clock does meet.
  at_clock(200.25);
  host.click(gauge, kRockerUpper);
  at_clock(210.0);
  EXPECT_EQ(frame(kRocker), 0.0);
}

TEST_F(TrimPanel, PressWithTheClockUndefinedStaysDeflectedWithoutFault) {
  // The count of a NaN clock is no clock value at all: never met.
  at_clock(kNaN);
  host.click(gauge, kRudLeft);
  for (double clock : {kNaN, 10.0, 0.0}) {
    at_clock(clock);
    EXPECT_EQ(frame(kRud), 1.0) << clock;
  }
}

TEST_F(TrimPanel, RepeatsResendTheEventAndMoveTheExpiry) {
  at_clock(100.0);
  host.click(gauge, kRudLeft, 3);
  EXPECT_EQ(host.take_events(), (Events(4, {key_event::kRudderTrimLeft, 0})));

  // Held on: a repeat at 105 moves the count to 115.
  at_clock(105.0);
  host.click(gauge, kRudLeft, 1);
  EXPECT_EQ(host.take_events(), (Events(2, {key_event::kRudderTrimLeft, 0})));
  at_clock(110.0);
  EXPECT_EQ(frame(kRud), 1.0);
  at_clock(115.0);
  EXPECT_EQ(frame(kRud), 0.0);
}

TEST_F(TrimPanel, PressOnTheOtherSideTakesOverTheControl) {
  at_clock(100.0);
  host.click(gauge, kRudLeft);
  at_clock(104.0);
  host.click(gauge, kRudRight);
  at_clock(110.0);
  EXPECT_EQ(frame(kRud), 2.0);
  at_clock(114.0);
  EXPECT_EQ(frame(kRud), 0.0);
}

TEST_F(TrimPanel, EachControlKeepsItsOwnExpiry) {
  at_clock(100.0);
  host.click(gauge, kRudRight);
  at_clock(103.0);
  host.click(gauge, kToggleLeft);
  at_clock(106.0);
  host.click(gauge, kRockerUpper);
  at_clock(110.0);
  EXPECT_EQ(frames(), (std::vector<double>{1, 0, 2}));
  at_clock(113.0);
  EXPECT_EQ(frames(), (std::vector<double>{0, 0, 2}));
  at_clock(116.0);
  EXPECT_EQ(frames(), (std::vector<double>{0, 0, 0}));
}

TEST_F(TrimPanel, IconsTouchNoImageFlag) {
  at_clock(100.0);
  host.click(gauge, kRudRight);
  at_clock(100.0);
  for (Control control : {kToggle, kRud, kRocker}) {
    EXPECT_EQ(element(control).element->image_flags, 0x83U);
  }
}

TEST_F(TrimPanel, FirstDrawCentresEveryControlOnce) {
  // Pressed before the first cycle: the cycle's callbacks still show the
  // press, then its draw resets all state words.
  host.set_token(token::kUpdateCounter, 100.0);
  host.click(gauge, kRudLeft);
  host.click(gauge, kToggleLeft);
  host.click(gauge, kRockerUpper);
  host.cycle();
  EXPECT_EQ(frames(), (std::vector<double>{1, 1, 2}));
  host.cycle();
  EXPECT_EQ(frames(), (std::vector<double>{0, 0, 0}));

  // No second reset, not even after kill and a new initialise.
  host.click(gauge, kRudRight);
  host.kill();
  host.service(gauge, 4);
  at_clock(105.0);
  at_clock(106.0);
  EXPECT_EQ(frame(kRud), 2.0);
}

}  // namespace
