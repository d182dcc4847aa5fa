// The parking brake handle through the host: picture from token 323, the
// click's key event, and no dependence on avionics power.
#include <gtest/gtest.h>

#include <cmath>

#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

namespace token = host::token;

struct ParkBrake : gauge_test::GaugeTest {
  ParkBrake() : GaugeTest("Veltrix_parkbrake") {}
  const host::ElementState& handle() { return element(2); }
};

TEST_F(ParkBrake, HandleIsPulledOnlyAboveTheThreshold) {
  const struct {
    double position;
    double frame;
  } cases[] = {
      {0, 0}, {25000, 0}, {25000.0001, 1}, {25001, 1}, {32767, 1}, {-1, 0}, {NAN, 0}, {INFINITY, 1},
  };
  for (const auto& c : cases) {
    host.set_token(token::kParkingBrake, c.position);
    host.cycle();
    EXPECT_EQ(handle().value, c.frame) << "position " << c.position;
    // The handle's callback leaves the image flags as defined.
    EXPECT_FALSE(handle().hidden());
    EXPECT_FALSE(handle().bright());
  }
}

TEST_F(ParkBrake, PictureIgnoresAvionicsPower) {
  host.set_token(token::kParkingBrake, 30000);
  for (double power : {0.0, 1.0}) {
    host.set_token(token::kAvionicsPower, power);
    host.cycle();
    EXPECT_EQ(handle().value, 1.0);
    EXPECT_FALSE(handle().hidden());
  }
}

TEST_F(ParkBrake, ClickSendsTheParkingBrakeEvent) {
  ASSERT_EQ(gauge.children.size(), 1U);
  EXPECT_STREQ(gauge.tooltip, "Parking Brake");
  host.click(gauge, 1, /*repeats=*/3);  // no repeat bit: one call only
  EXPECT_EQ(host.take_events(), (std::vector<host::KeyEvent>{{key_event::kParkingBrakeHandle, 0}}));

  EXPECT_TRUE(host.click_at(gauge, 7, 6));
  EXPECT_TRUE(host.click_at(gauge, 79, 59));
  EXPECT_FALSE(host.click_at(gauge, 80, 30));
  EXPECT_FALSE(host.click_at(gauge, 40, 5));
  EXPECT_EQ(host.take_events().size(), 2U);
  // The display follows the simulator, not the click.
  host.cycle();
  EXPECT_EQ(handle().value, 0.0);
}

}  // namespace
