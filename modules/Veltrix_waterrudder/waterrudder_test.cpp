// The water rudder knob through the host: frame from its own source token
// 903 as the host converts it, and the click's key event.
#include <gtest/gtest.h>

#include <cmath>

#include "host/aircraft/sim.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

namespace token = host::token;

struct WaterRudder : gauge_test::GaugeTest {
  WaterRudder() : GaugeTest("Veltrix_waterrudder") {}
  // Element 1 is the plate; the same knob is elements.at(1) in the 0-based vector.
  const host::ElementState& knob() { return element(2); }
};

TEST_F(WaterRudder, KnobFrameIsTheTokenValue) {
  // The callback neither rounds nor limits the value, so 0.6, NaN and 7.0 come through unchanged
  // although the icon has two frames.
  for (double state : {0.0, 1.0, 0.6, double{NAN}, 7.0}) {
    host.set_token(token::kWaterRudder, state);
    host.cycle();
    // NaN is not equal to itself, so an equality check would fail here.
    if (std::isnan(state))
      EXPECT_TRUE(std::isnan(knob().value));
    else
      EXPECT_EQ(knob().value, state);
    EXPECT_FALSE(knob().hidden());
    EXPECT_FALSE(knob().bright());
  }
}

TEST_F(WaterRudder, ClickSendsTheWaterRudderEvent) {
  EXPECT_STREQ(gauge.tooltip, "Water Rudder");
  ASSERT_EQ(gauge.children.size(), 1U);
  host.click(gauge, 1);
  // The box {1, 0, 26, 37} covers columns 1 to 26 and rows 0 to 36, so this is its last row and
  // column 27 is just outside.
  EXPECT_TRUE(host.click_at(gauge, 1, 36));
  EXPECT_FALSE(host.click_at(gauge, 27, 10));
  EXPECT_EQ(host.take_events(), (std::vector<host::KeyEvent>{{key_event::kWaterRudderKnob, 0},
                                                             {key_event::kWaterRudderKnob, 0}}));
}

TEST(WaterRudderWithSim, KnobFollowsTheSimulatorAfterAClick) {
  host::Host host{{.gauges_dir = GAUGES_DIR}};
  // Without this sink the click would only be recorded; the model turns the event into a new token
  // value.
  host.set_key_event_sink(std::make_unique<host::sim::Model>(host));
  host::Gauge& gauge = host.load("Veltrix_waterrudder");
  host.start();
  host.cycle();
  EXPECT_EQ(gauge.elements.at(1).value, 0.0);
  host.click(gauge, 1);
  EXPECT_EQ(gauge.elements.at(1).value, 0.0);  // only the next update shows it
  host.cycle();
  EXPECT_EQ(gauge.elements.at(1).value, 1.0);
  // The event carries no target state, so the same click brings the knob back.
  host.click(gauge, 1);
  host.cycle();
  EXPECT_EQ(gauge.elements.at(1).value, 0.0);
}

}  // namespace
