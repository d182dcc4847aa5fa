// The utility strip through the host: its definition, the named variables it
// registers and releases, the six buttons, the brake help sequence, the SET
// lamp's flash, the power rule of the lamps, the first-draw reset and its
// bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "support/bitmaps/bmp.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_described.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

using nlohmann::json;
using Events = std::vector<host::KeyEvent>;
using Named = std::map<std::string, int32_t>;

namespace token = host::token;

// Child rectangles, 1-based in list order.
enum Button { kVorInput = 1, kBaroSet, kRadioAlt, kBrakeHelp, kAnnunciatorTest, kCallOut };

// Chain positions, 1-based.
enum Lamp {
  // Position 1 is the static panel image, so the lamps start at 2. The rest must keep the order of
  // chain[] in gauge.cpp, since an element inserted there shifts the ones after it.
  kLitLegends = 2,
  kBrakeHelpLamp,
  kNavLamp,
  kGpsLamp,
  kSetLamp,
  kRadioAltLamp,
  kCallOutLamp,
  kChkLamp
};

// Compared as whole vectors, so the order counts as much as the values: the common event first,
// then left, then right, as run_brake_help sends them.
const Events kApply = {{key_event::kBrakeHelpBothBrakes, 16384},
                       {key_event::kBrakeHelpLeftBrake, -4096},
                       {key_event::kBrakeHelpRightBrake, -4096}};
const Events kRelease = {{key_event::kBrakeHelpBothBrakes, 0},
                         {key_event::kBrakeHelpLeftBrake, 0},
                         {key_event::kBrakeHelpRightBrake, 0}};

// Powered, after the first cycle (whose draw performs the reset).
struct Utils : gauge_test::GaugeTest {
  Utils() : GaugeTest({.gauge = "Veltrix_utils", .sound = false, .on_start = gauge_test::kAvionicsOn}) {}
  void SetUp() override {
    GaugeTest::SetUp();
    // Uses up the first draw. Without this cycle, a click or a named value set by a test would be
    // wiped at the end of that test's own first cycle.
    host.cycle();
  }
  // Takes a 1-based Lamp position and gives the number that element's callback last returned,
  // whether or not the element is shown.
  double value(int i) { return element(i).value; }
  // Tokens that make the brake help condition hold.
  void brake_help_condition(bool holds) {
    // Only the brakes token depends on the argument: 0.0 is not above 10.0, so false fails on that
    // one part while the flag stays 1.0 and the speed 12.0. Arming is left to the tests, which
    // click the button themselves.
    host.set_token(token::kOnGround, 1.0);
    host.set_token(token::kBrakes, holds ? 20.0 : 0.0);
    host.set_token(token::kGroundSpeed, 12.0);
  }
};

// --- Definition ------------------------------------------------------------------

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Utils, DescribeMatchesTheTables) {
  const json d = json::parse(host::describe(gauge));
  EXPECT_EQ(d["name"], "Veltrix_utils");
  EXPECT_EQ(d["tooltip"], nullptr);
  // The order is part of the contract: gauge.cpp binds its references by index into this table, so
  // two swapped entries would feed one quantity into the other's logic.
  EXPECT_EQ(d["vars"], json({848, 60, 322, 832, 769}));
  using gauge_test::icon;
  gauge_test::expect_elements(d["elements"],
                              {gauge_test::static_element(0x1800), icon(0x2500, 0, 0), icon(0x1300, 27, 56),
                               icon(0x1400, 120, 56), icon(0x2000, 196, 56), icon(0x2100, 290, 56),
                               icon(0x1200, 365, 56), icon(0x1900, 440, 56), icon(0x2200, 534, 56)});
  // One flag word serves all the rows because the module builds its six buttons through one helper
  // with the same mouse flag.
  auto rect = [](int i, int x, int y, int w, int h, int cursor) {
    return json{{"i", i}, {"box", {x, y, w, h}}, {"cursor", cursor}, {"flags", 0x20000000}};
  };
  // The numbers 1 to 6 are those the Button names stand for. CALL OUT alone has cursor 0, being
  // declared with the normal cursor instead of the hand.
  EXPECT_EQ(d["rects"],
            json({rect(1, 120, 54, 135, 43, 5), rect(2, 289, 54, 61, 42, 5), rect(3, 365, 56, 60, 39, 5),
                  rect(4, 26, 56, 61, 40, 5), rect(5, 534, 54, 60, 43, 5), rect(6, 440, 55, 60, 41, 0)}));
}

// --- Named variables -------------------------------------------------------------

TEST(UtilsNames, RegisteredAtInstallInOrderAndReleasedAtKill) {
  // Needs a host of its own: the fixture has already installed the gauge and run a cycle when a
  // test body starts, which is too late to see the names appear.
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& gauge = host.load("Veltrix_utils");
  // Loading alone registers nothing; the names come with the install hook.
  EXPECT_TRUE(host.named().empty());
  host.service(gauge, kServiceInstall);
  // The dump lists the names in registration order; all start at 0.
  const std::string dump = host.dump("installed", host.take_dump_events());
  // The text is searched because Named is a sorted map, and a comparison with it could not show
  // the registration order. The zeros are the words' static initial values, before any reset.
  EXPECT_NE(dump.find(R"("named": {"ra_mode_r": 0, "testbutton": 0, "callout": 0})"), std::string::npos)
      << dump;
  host.service(gauge, kServiceInitialise);
  host.cycle();
  // The first draw's reset has run by now, and it leaves the radar altimeter on, unlike the other
  // two.
  EXPECT_EQ(host.named(), (Named{{"ra_mode_r", 1}, {"testbutton", 0}, {"callout", 0}}));
  host.kill();
  EXPECT_TRUE(host.named().empty());
}

// --- Buttons ---------------------------------------------------------------------

TEST_F(Utils, NamedVariableTogglesTreatForeignValuesAsTheirOtherState) {
  const struct {
    Button button;
    const char* name;
    int32_t before, after;
  } cases[] = {
      // RADIO ALT counts anything but 1 as off; the others anything but 0 as on.
      {kRadioAlt, "ra_mode_r", 1, 0},
      {kRadioAlt, "ra_mode_r", 0, 1},
      {kRadioAlt, "ra_mode_r", 5, 1},
      {kRadioAlt, "ra_mode_r", -1, 1},
      {kAnnunciatorTest, "testbutton", 0, 1},
      {kAnnunciatorTest, "testbutton", 1, 0},
      {kAnnunciatorTest, "testbutton", 5, 0},
      {kCallOut, "callout", 0, 1},
      {kCallOut, "callout", 1, 0},
      {kCallOut, "callout", 5, 0},
  };
  for (const auto& c : cases) {
    // Writes the module's own word from outside, as another user of the name could. No cycle is
    // needed after the click, since the handler changes that word directly: for 5, RADIO ALT finds
    // it is not 1 and stores 1, while CALL OUT finds it is not 0 and stores 0.
    host.set_named(c.name, c.before);
    host.click(gauge, c.button);
    EXPECT_EQ(host.named().at(c.name), c.after) << c.name << " from " << c.before;
  }
  EXPECT_TRUE(host.events().empty());  // these buttons send nothing
}

TEST_F(Utils, LampsOfTheNamedVariablesFollowTheirWords) {
  host.set_named("ra_mode_r", 0);
  host.set_named("testbutton", 1);
  host.set_named("callout", -1);  // read as an unsigned number
  host.cycle();
  EXPECT_EQ(value(kRadioAltLamp), 0.0);
  EXPECT_EQ(value(kChkLamp), 1.0);
  // The bits of -1 taken as an unsigned 32-bit number give 4294967295, which a double holds
  // exactly, so the comparison can be exact.
  EXPECT_EQ(value(kCallOutLamp), 4294967295.0);
  // One click on each moves 0 to 1, 1 to 0 and -1 to 0, the last because a nonzero call-out word
  // counts as on.
  host.click(gauge, kRadioAlt);
  host.click(gauge, kAnnunciatorTest);
  host.click(gauge, kCallOut);
  host.cycle();
  EXPECT_EQ(value(kRadioAltLamp), 1.0);
  EXPECT_EQ(value(kChkLamp), 0.0);
  EXPECT_EQ(value(kCallOutLamp), 0.0);
}

TEST_F(Utils, VorInputSendsTheNavSourceEventAndTheLampsFollowToken848) {
  EXPECT_EQ(value(kNavLamp), 0.0);  // frame 0: NAV lit
  EXPECT_EQ(value(kGpsLamp), 0.0);  // frame 0: GPS dark
  // The two clicks hit the first and last pixel of the box {120, 54, 135, 43}: 120 + 135 - 1 = 254
  // across and 54 + 43 - 1 = 96 down.
  EXPECT_TRUE(host.click_at(gauge, 120, 54));
  EXPECT_TRUE(host.click_at(gauge, 254, 96));  // the one button covers both lamps
  host.cycle();
  EXPECT_EQ(host.take_events(), (Events{{key_event::kVor1InputNavGps, 0}, {key_event::kVor1InputNavGps, 0}}));
  EXPECT_EQ(value(kNavLamp), 0.0);  // the lamps follow the simulator, not the click
  host.set_token(token::kVor1Gps, 1);
  host.cycle();
  // One flag drives both icons, so their values agree. The difference lies in the bitmaps: frame 1
  // is the dark one for NAV and the lit one for GPS.
  EXPECT_EQ(value(kNavLamp), 1.0);
  EXPECT_EQ(value(kGpsLamp), 1.0);
}

TEST_F(Utils, BrakeHelpButtonArmsAndDisarms) {
  EXPECT_EQ(value(kBrakeHelpLamp), 0.0);
  host.click(gauge, kBrakeHelp);
  host.cycle();
  EXPECT_EQ(value(kBrakeHelpLamp), 1.0);
  host.click(gauge, kBrakeHelp);
  host.cycle();
  EXPECT_EQ(value(kBrakeHelpLamp), 0.0);
  // Arming alone sends nothing while the tokens do not meet the condition.
  EXPECT_TRUE(host.events().empty());
}

// --- Brake help ------------------------------------------------------------------

TEST_F(Utils, BrakeHelpAppliesAtEveryUpdateAndReleasesOnce) {
  host.click(gauge, kBrakeHelp);
  brake_help_condition(true);
  host.cycle(3);
  // Each update sends its three events together, so three cycles give three full groups in a row,
  // not three of each kind.
  EXPECT_EQ(host.take_events(), (Events{kApply[0], kApply[1], kApply[2], kApply[0], kApply[1], kApply[2],
                                        kApply[0], kApply[1], kApply[2]}));
  brake_help_condition(false);
  host.cycle(3);
  // Three failing updates give a single release, because the first one clears brake_help_applied.
  EXPECT_EQ(host.take_events(), kRelease);
  // Holding again starts a new sequence.
  brake_help_condition(true);
  host.cycle();
  EXPECT_EQ(host.take_events(), kApply);
}

TEST_F(Utils, BrakeHelpConditionNeedsEveryPartStrictly) {
  // Most rows spoil one part. The limits themselves fail, as 10.0 and 5.0 are not above 10.0 and
  // 5.0, and the enable value must equal 1.0, so 0.999 and 2.0 both fail. NaN makes any of these
  // comparisons false, while infinity passes as a greater value.
  const struct {
    double enable, brakes, ground_speed;
    bool applies;
  } cases[] = {
      {1.0, 10.0001, 5.0001, true}, {1.0, 10.0, 12.0, false}, {1.0, 20.0, 5.0, false},
      {0.999, 20.0, 12.0, false},   {2.0, 20.0, 12.0, false}, {NAN, 20.0, 12.0, false},
      {1.0, NAN, 12.0, false},      {1.0, 20.0, NAN, false},  {1.0, INFINITY, INFINITY, true},
  };
  // Armed once for the whole table; a failing condition does not clear the toggle.
  host.click(gauge, kBrakeHelp);
  for (const auto& c : cases) {
    host.set_token(token::kOnGround, c.enable);
    host.set_token(token::kBrakes, c.brakes);
    host.set_token(token::kGroundSpeed, c.ground_speed);
    host.cycle();
    EXPECT_EQ(host.take_events(), c.applies ? kApply : Events{})
        << c.enable << " " << c.brakes << " " << c.ground_speed;
    // Returns to the released state before the next row. A row that applied gets its one release
    // here, and one that did not has nothing pending. Without this step a release could turn up
    // among the next row's events.
    host.set_token(token::kBrakes, 0);
    host.cycle();
    EXPECT_EQ(host.take_events(), c.applies ? kRelease : Events{});
  }
}

TEST_F(Utils, BrakeHelpNeedsArming) {
  // The three tokens all pass, so the button's toggle is the one part left to stop the sequence.
  brake_help_condition(true);
  host.cycle(2);
  EXPECT_TRUE(host.take_events().empty());
}

TEST_F(Utils, DisarmingWhileApplyingReleasesAtTheNextUpdate) {
  host.click(gauge, kBrakeHelp);
  brake_help_condition(true);
  host.cycle(2);
  // Drops the apply events of the two updates, so that the checks below see only what disarming
  // causes.
  host.take_events();
  host.click(gauge, kBrakeHelp);
  // The click just flips the toggle; the release waits for run_brake_help in the next update.
  EXPECT_TRUE(host.take_events().empty());
  host.cycle(2);
  EXPECT_EQ(host.take_events(), kRelease);
}

TEST_F(Utils, UnpoweredTheLampsHideButButtonsAndBrakeHelpWork) {
  host.set_token(token::kAvionicsPower, 0);
  host.click(gauge, kBrakeHelp);
  host.click(gauge, kRadioAlt);
  host.click(gauge, kAnnunciatorTest);
  host.click(gauge, kCallOut);
  brake_help_condition(true);
  host.cycle();
  EXPECT_EQ(host.take_events(), kApply);
  // The radar altimeter goes to 0 because the first-draw reset had left it at 1; the other two
  // started from 0.
  EXPECT_EQ(host.named(), (Named{{"ra_mode_r", 0}, {"testbutton", 1}, {"callout", 1}}));
  for (int i = kLitLegends; i <= kChkLamp; ++i) {
    // The SET lamp is the exception because its callback never hides it and returns its dark frame
    // instead.
    EXPECT_EQ(element(i).hidden(), i != kSetLamp) << "element " << i;
    EXPECT_TRUE(element(i).bright()) << "element " << i;
  }
  EXPECT_EQ(value(kBrakeHelpLamp), 1.0);  // the hidden lamp still holds its frame
  host.set_token(token::kAvionicsPower, 1);
  // The lamps read the power word, which is copied from the token in update, so the new value
  // shows only after a cycle.
  host.cycle();
  for (int i = kLitLegends; i <= kChkLamp; ++i) EXPECT_FALSE(element(i).hidden()) << "element " << i;
}

TEST_F(Utils, LampsShowOnlyWhileThePowerFlagIsOne) {
  // The flag is the whole part of token 769.
  for (auto [power, shown] :
       {std::pair{1.0, true}, {1.9, true}, {0.99, false}, {2.0, false}, {-1.0, false}, {NAN, false}}) {
    // The whole part must equal 1: 1.9 gives 1 and shows the lamps, 0.99 gives 0 and hides them,
    // and 2.0 hides them too, as the flag is not a test for nonzero.
    host.set_token(token::kAvionicsPower, power);
    host.cycle();
    EXPECT_EQ(element(kLitLegends).hidden(), !shown) << power;
    EXPECT_EQ(element(kCallOutLamp).hidden(), !shown) << power;
    EXPECT_EQ(value(kLitLegends), 0.0);
  }
}

// --- SET lamp --------------------------------------------------------------------

TEST_F(Utils, BaroSetLightsSetForTenCallsAndGoesOutAtTheEleventh) {
  host.click(gauge, kBaroSet);
  EXPECT_EQ(host.take_events(), (Events{{key_event::kBaroSetButton, 0}}));
  // A cycle runs the lamp's callback once, so cycles count calls. The tenth brings the count to
  // 10, which is not yet above the limit; the eleventh makes it 11, which clears both request and
  // count and returns 0.
  for (int call = 1; call <= 10; ++call) {
    host.cycle();
    EXPECT_EQ(value(kSetLamp), 1.0) << "call " << call;
  }
  host.cycle();
  EXPECT_EQ(value(kSetLamp), 0.0);
  host.cycle(3);
  EXPECT_EQ(value(kSetLamp), 0.0);
  EXPECT_FALSE(element(kSetLamp).hidden());
  EXPECT_TRUE(element(kSetLamp).bright());
}

TEST_F(Utils, BaroSetWhileUnpoweredFlashesWhenPowerReturns) {
  host.set_token(token::kAvionicsPower, 0);
  host.cycle();
  host.click(gauge, kBaroSet);
  EXPECT_EQ(host.take_events(), (Events{{key_event::kBaroSetButton, 0}}));  // sent at once
  // These calls leave the count at 0 and the request pending, so the full ten lit calls are still
  // to come when power returns.
  host.cycle(5);
  EXPECT_EQ(value(kSetLamp), 0.0);
  EXPECT_FALSE(element(kSetLamp).hidden());  // dark, but shown
  host.set_token(token::kAvionicsPower, 1);
  host.cycle(10);
  EXPECT_EQ(value(kSetLamp), 1.0);
  host.cycle();
  EXPECT_EQ(value(kSetLamp), 0.0);
}

TEST_F(Utils, PowerLostDuringTheFlashHoldsItsCount) {
  host.click(gauge, kBaroSet);
  // The count stands at 4 here and does not move during the three dark calls. Six more powered
  // calls bring it to 10, still lit, and the next one ends the flash.
  host.cycle(4);
  host.set_token(token::kAvionicsPower, 0);
  host.cycle(3);
  EXPECT_EQ(value(kSetLamp), 0.0);
  host.set_token(token::kAvionicsPower, 1);
  host.cycle(6);
  EXPECT_EQ(value(kSetLamp), 1.0);
  host.cycle();
  EXPECT_EQ(value(kSetLamp), 0.0);
}

TEST_F(Utils, ASecondPressDuringTheFlashDoesNotRestartIt) {
  host.click(gauge, kBaroSet);
  host.cycle(6);
  // The press sets the request again, which is already 1, and leaves the count at 6, so the lamp
  // goes out after four more lit calls instead of ten.
  host.click(gauge, kBaroSet);
  host.cycle(4);
  EXPECT_EQ(value(kSetLamp), 1.0);
  host.cycle();
  EXPECT_EQ(value(kSetLamp), 0.0);
}

// --- First draw ------------------------------------------------------------------

TEST(UtilsFirstDraw, ResetsTheWordsAndNamedVariablesOnce) {
  // Uses its own host because the words must be changed between the start and the first draw,
  // which the fixture has already spent.
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& gauge = host.load("Veltrix_utils");
  host.start();
  host.set_token(token::kAvionicsPower, 1);
  host.set_named("ra_mode_r", 0);
  host.set_named("testbutton", 1);
  host.set_named("callout", 1);
  host.click(gauge, kBrakeHelp);
  host.click(gauge, kBaroSet);
  host.set_token(token::kOnGround, 1.0);
  host.set_token(token::kBrakes, 20.0);
  host.set_token(token::kGroundSpeed, 12.0);
  host.cycle();
  // The first cycle's update and callbacks still see the words; its draw resets.
  EXPECT_EQ(host.take_events(), (Events{{key_event::kBaroSetButton, 0}, kApply[0], kApply[1], kApply[2]}));
  // The elements vector is 0-based while the Lamp names are 1-based, hence the subtraction.
  EXPECT_EQ(gauge.elements.at(kBrakeHelpLamp - 1).value, 1.0);
  EXPECT_EQ(gauge.elements.at(kSetLamp - 1).value, 1.0);
  EXPECT_EQ(host.named(), (Named{{"ra_mode_r", 1}, {"testbutton", 0}, {"callout", 0}}));
  host.cycle();
  // Disarmed and applied cleared: no apply and no release.
  EXPECT_TRUE(host.take_events().empty());
  EXPECT_EQ(gauge.elements.at(kBrakeHelpLamp - 1).value, 0.0);
  EXPECT_EQ(gauge.elements.at(kSetLamp - 1).value, 0.0);

  // No second reset, not even after kill and a new install and initialise.
  host.kill();
  host.start();
  host.set_named("callout", 1);
  host.click(gauge, kBrakeHelp);
  // Two cycles are needed to catch a wrong reset: callbacks run before the draw, so the lamp would
  // still read 1 in the first cycle and drop to 0 only in the second.
  host.cycle(2);
  EXPECT_EQ(host.named().at("callout"), 1);
  EXPECT_EQ(gauge.elements.at(kBrakeHelpLamp - 1).value, 1.0);
  host.kill();
}

// --- Bitmaps ---------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return gauge_test::bitmap("Veltrix_utils", id); }

// Pixels that are mostly green: a lit lamp's legend.
int green_pixels(const art::Image& image) {
  int count = 0;
  // Each comparison adds 0 or 1. The upper limits on red and blue keep white and light grey pixels
  // out of the count.
  for (const art::Rgb& p : image.pixels) count += p.g > 180 && p.r < 140 && p.b < 160;
  return count;
}

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(UtilsBitmaps, PanelLegendsAndLampsHaveTheirSizesAndPictures) {
  const art::Image panel = bitmap(0x1800);
  EXPECT_EQ(panel.width, 621);
  EXPECT_EQ(panel.height, 111);
  EXPECT_EQ(panel.bits, 24);
  // A default Rgb is taken as the see-through colour, so a single such pixel in the panel fails
  // the test.
  EXPECT_EQ(std::count(panel.pixels.begin(), panel.pixels.end(), art::Rgb{}), 0) << "the panel is opaque";
  EXPECT_EQ(green_pixels(panel), 0) << "the panel's buttons are dark";

  const art::Image legends = bitmap(0x2500);
  EXPECT_EQ(legends.width, 621);
  EXPECT_EQ(legends.height, 111);
  EXPECT_EQ(legends.bits, 8);
  // Counts the pixels that are not see-through, so an empty legends sheet fails.
  EXPECT_GT(legends.pixels.size() - std::count(legends.pixels.begin(), legends.pixels.end(), art::Rgb{}),
            500U);
  // The second frame of the legends icon, which is declared with two frames although its callback
  // stays at frame 0.
  const art::Image placeholder = bitmap(0x2501);
  EXPECT_EQ(placeholder.width, 3);
  EXPECT_EQ(placeholder.height, 2);

  // Each lamp's dark and lit frame; NAV is lit in its first frame.
  const struct {
    uint32_t dark, lit;
  } lamps[] = {{0x1300, 0x1301}, {0x1401, 0x1400}, {0x2000, 0x2001}, {0x2100, 0x2101},
               {0x1200, 0x1201}, {0x1900, 0x1901}, {0x2200, 0x2201}};
  for (const auto& lamp : lamps) {
    const art::Image dark = bitmap(lamp.dark), lit = bitmap(lamp.lit);
    for (const art::Image* image : {&dark, &lit}) {
      EXPECT_EQ(image->width, 62);
      EXPECT_EQ(image->height, 42);
      EXPECT_EQ(image->bits, 8);
    }
    // The two checks together catch a swapped pair: a lit picture in the dark place has green
    // pixels, and a dark one in the lit place has too few.
    EXPECT_EQ(green_pixels(dark), 0) << art::bitmap_file_name(lamp.dark);
    EXPECT_GT(green_pixels(lit), 30) << art::bitmap_file_name(lamp.lit);
  }
}

}  // namespace
