// The lifecycle driver, element callbacks, refresh, named variables, the
// service table and clicks, through the probe module and the switch modules.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "host/aircraft/sim.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "tests/host_test_support.h"

using host::Host;
using host::KeyEvent;
using host_test::element;
using host_test::fixture;
using host_test::options;

namespace {

// Positions of the probe's elements in its chain.
enum Probe {
  kOwnSource = 2,
  kNeedle = 3,
  kSlider = 4,
  kSprite = 5,
  kMoving = 6,
  kText = 7,
  kResets = 8,
  kCallsBeforeDraw = 9,
  kBoundWord = 10,
  kMissingIsNull = 11,
  kIntegerVar = 12,
  kNoTokenVar = 13,
  kNumberVar = 14,
};

struct ProbeTest : ::testing::Test {
  Host host{options()};
  host::Gauge& probe = host.load_file(fixture("Test_probe"));
  double value(int i) { return element(probe, i).value; }
};

TEST_F(ProbeTest, CycleRunsUpdateThenCallbacksInChainOrderXYRotThenDraw) {
  host.start();
  host.cycle(2);
  // update zeroes the call counter, so the numbers are each callback's place
  // in this cycle: slider x, y; sprite x, y, rot; moving x.
  EXPECT_EQ(element(probe, kSlider).x, 1);
  EXPECT_EQ(element(probe, kSlider).y, 2);
  EXPECT_EQ(element(probe, kSprite).x, 3);
  EXPECT_EQ(element(probe, kSprite).y, 4);
  EXPECT_EQ(element(probe, kSprite).rot, 5);
  EXPECT_EQ(element(probe, kMoving).x, 6);
  // The first draw came after all six callbacks of the first cycle.
  EXPECT_EQ(value(kCallsBeforeDraw), 6);
}

TEST_F(ProbeTest, ElementSourcesAreRefreshedEveryCycleAndNullCallbackYieldsThem) {
  host.start();
  host.set_token(903, 1);
  host.set_token(562, 0.25);
  host.set_token(564, -40);
  host.cycle();
  EXPECT_EQ(value(kOwnSource), 1);            // icon without callback
  EXPECT_EQ(value(kNeedle), 0.5);             // callback reads its fresh source
  EXPECT_EQ(element(probe, kMoving).y, -40);  // y without callback
  host.set_token(903, 0);
  host.set_token(562, 3);
  host.cycle();
  EXPECT_EQ(value(kOwnSource), 0);
  EXPECT_EQ(value(kNeedle), 6);
}

TEST_F(ProbeTest, HostFillsBackReferenceTextBufferAndImportTable) {
  for (const host::ElementState& state : probe.elements) EXPECT_EQ(state.element->gauge, probe.header);
  const StringParams& text = element(probe, kText).element->string;
  ASSERT_NE(text.text, nullptr);
  EXPECT_GE(text.text_size, 64U);
  EXPECT_EQ(probe.children.size(), 4U);
  EXPECT_STREQ(probe.tooltip, "Probe");
}

TEST_F(ProbeTest, RefreshDeliversIntegerTokensAsWordsAndTokenlessRecordsAsZero) {
  host.start();
  host.set_token(23, 0x1800);
  host.set_token(561, 527.6);
  host.cycle();
  EXPECT_EQ(value(kIntegerVar), 0x1800);  // and the upper four bytes are zero
  EXPECT_EQ(element(probe, kText).text, "6144\xB0");
  EXPECT_EQ(value(kNoTokenVar), 0);  // the record held 7.5 before
  EXPECT_EQ(value(kNumberVar), 527.6);
  host.set_token(23, 4294967295.0);
  host.cycle();
  EXPECT_EQ(value(kIntegerVar), 4294967295.0);
}

TEST(IntegerTokens, WordsForEveryValue) {
  struct Case {
    double value;
    int32_t word;
  };
  const Case cases[] = {
      {0x1800, 0x1800},
      {-5, -5},
      {4294967295.0, -1},
      {2147483648.0, INT32_MIN},
      {12.9, 12},
      {-12.9, -12},
      {NAN, INT32_MIN},
      {INFINITY, INT32_MIN},
      {4294967296.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(host::integer_token_word(c.value), c.word) << c.value;
  EXPECT_TRUE(host::is_integer_token(23));
  EXPECT_TRUE(host::is_integer_token(873));
  EXPECT_FALSE(host::is_integer_token(769));
}

// The tokens copied into a map that held others before (as a snapshot
// filled again does) come out as a fresh copy: the stale ones gone on either
// side of the direct tokens' range, the kept ones written over, the new
// ones added; and again once more tokens were set.
TEST(Tokens, CopiedOverAnOldCopyAsIntoAFreshOne) {
  Host host(options());
  for (const auto& [token, value] :
       std::map<uint32_t, double>{{3, 1}, {561, 2.5}, {4095, 3}, {4096, 4}, {70000, 5}, {90000, 6}})
    host.set_token(token, value);
  std::map<uint32_t, double> copy = {{0, 9}, {3, 9}, {200, 9}, {561, 9}, {5000, 9}, {70000, 9}, {99999, 9}};
  host.copy_tokens(&copy);
  EXPECT_EQ(copy, host.tokens());
  EXPECT_EQ(copy.size(), 6U);
  EXPECT_EQ(copy.at(561), 2.5);
  host.set_token(1, 7);
  host.set_token(80000, 8);
  host.set_token(561, -1);
  host.copy_tokens(&copy);
  EXPECT_EQ(copy, host.tokens());
  EXPECT_EQ(copy.at(1), 7);
  EXPECT_EQ(copy.at(561), -1);
  std::map<uint32_t, double> fresh;
  host.copy_tokens(&fresh);
  EXPECT_EQ(fresh, copy);
}

TEST_F(ProbeTest, FirstDrawResetsOncePerLoadedModuleAcrossKillAndInitialise) {
  host.start();
  host.cycle(3);
  EXPECT_EQ(value(kResets), 1);
  host.kill();
  host.service(probe, kServiceInitialise);
  host.cycle(2);
  EXPECT_EQ(value(kResets), 1);
}

TEST(Lifecycle, AFreshHostLoadsTheModuleAfreshWithItsStateWordsZero) {
  for (int round = 0; round < 2; ++round) {
    Host host(options());
    host::Gauge& probe = host.load_file(fixture("Test_probe"));
    host.start();
    host.cycle(2);
    EXPECT_EQ(element(probe, kResets).value, 1) << "round " << round;
    host.kill();
  }
}

TEST_F(ProbeTest, NamedVariablesRegisterBindUnknownAndUnregister) {
  EXPECT_THROW(host.set_named("probe_word", 1), host::UsageError);  // not installed yet
  host.start();
  EXPECT_EQ(host.named(), (std::map<std::string, int32_t>{{"probe_word", 0}}));
  host.set_named("probe_word", 42);
  host.cycle();
  EXPECT_EQ(value(kBoundWord), 42);     // the binding reads the registered word
  EXPECT_EQ(value(kMissingIsNull), 1);  // an unknown name leaves the pointer null
  EXPECT_NE(host.dump("x", host.take_dump_events()).find(R"("named": {"probe_word": 42})"),
            std::string::npos);
  host.kill();
  EXPECT_TRUE(host.named().empty());
  EXPECT_THROW(host.set_named("probe_word", 1), host::UsageError);
}

TEST_F(ProbeTest, UnusedServiceEntriesDoNothing) {
  host.start();
  host.set_token(561, 3.5);
  host.cycle();
  host.click(probe, 4);
  host.cycle();
  EXPECT_EQ(host.events(), (std::vector<KeyEvent>{{70004, 0}}));
  EXPECT_EQ(host.token(561), 3.5);
  EXPECT_EQ(host.named().size(), 1U);
  EXPECT_EQ(value(kNumberVar), 3.5);
}

TEST_F(ProbeTest, HitTestTakesTheFirstRectangleHoldingThePoint) {
  // Rect 1 is x 10..39, y 20..59; rect 2 is x 40..49, y 20..29; rect 3 lies
  // inside rect 1 and is never hit; rect 4 is x 100..109, y 100..109.
  struct Case {
    int x, y, rect;
  };
  const Case cases[] = {
      {10, 20, 1}, {39, 59, 1}, {17, 27, 1}, {40, 20, 2}, {49, 29, 2},   {50, 20, 0},
      {40, 30, 0}, {9, 20, 0},  {10, 19, 0}, {10, 60, 0}, {109, 109, 4}, {110, 105, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Host::hit_test(probe, c.x, c.y), c.rect) << c.x << "," << c.y;

  host.start();
  EXPECT_TRUE(host.click_at(probe, 39, 59));
  EXPECT_TRUE(host.click_at(probe, 40, 20));
  EXPECT_FALSE(host.click_at(probe, 50, 20));
  EXPECT_EQ(host.events(), (std::vector<KeyEvent>{{70001, 1}, {70002, -2}}));
}

TEST_F(ProbeTest, RepeatsOnlyForRectanglesWithTheRepeatBit) {
  host.start();
  host.click(probe, 1, 3);
  EXPECT_EQ(host.take_events(), (std::vector<KeyEvent>{{70001, 1}}));
  host.click(probe, 2, 3);
  EXPECT_EQ(host.take_events(), std::vector<KeyEvent>(4, KeyEvent{70002, -2}));
  host.click(probe, 2);
  EXPECT_EQ(host.take_events(), (std::vector<KeyEvent>{{70002, -2}}));
  EXPECT_THROW(host.click(probe, 0), host::UsageError);
  EXPECT_THROW(host.click(probe, 5), host::UsageError);
  EXPECT_TRUE(host.events().empty());  // taken events leave the log
  EXPECT_THROW(host.click(probe, 2, Host::kMaxRepeats + 1), host::UsageError);
  EXPECT_THROW(host.click(probe, 2, -1), host::UsageError);
  EXPECT_TRUE(host.events().empty());  // a refused click calls nothing
}

TEST_F(ProbeTest, TheEventLogKeepsWhatIsNotTakenWithinItsLimit) {
  host.start();
  const size_t limit = Host::kMaxPendingEvents;
  const int presses = static_cast<int>(limit / (Host::kMaxRepeats + 1)) + 1;
  for (int i = 0; i < presses; ++i) host.click(probe, 2, Host::kMaxRepeats);
  const uint64_t sent = uint64_t(presses) * (Host::kMaxRepeats + 1);
  EXPECT_EQ(host.events().size(), limit);
  EXPECT_EQ(host.dropped_events(), sent - limit);
  EXPECT_EQ(host.dump("look", {}).find("events_dropped"), std::string::npos);
  EXPECT_EQ(host.events().size(), limit);  // formatting a line takes nothing
  const std::string line = host.dump("full", host.take_dump_events());
  EXPECT_NE(line.find(R"("events_dropped": )" + std::to_string(sent - limit)), std::string::npos);
  EXPECT_TRUE(host.events().empty());
  // Once taken, the log has room again, and the next dump has nothing dropped.
  host.click(probe, 1);
  EXPECT_EQ(host.events(), (std::vector<KeyEvent>{{70001, 1}}));
  EXPECT_EQ(host.dump("again", host.take_dump_events()).find("events_dropped"), std::string::npos);
}

TEST(SimModel, AnswersTheSwitchKeyEventsOnlyWhenOn) {
  for (bool sim : {false, true}) {
    Host host(options(true));
    if (sim) host.set_key_event_sink(std::make_unique<host::sim::Model>(host));
    host::Gauge& brake = host.load("Veltrix_parkbrake");
    host::Gauge& rudder = host.load("Veltrix_waterrudder");
    host.start();
    host.click(brake, 1);
    host.click(rudder, 1);
    EXPECT_EQ(host.token(323), sim ? 32767 : 0);
    EXPECT_EQ(host.token(903), sim ? 1 : 0);
    host.click(brake, 1);
    host.click(rudder, 1);
    EXPECT_EQ(host.token(323), 0);
    EXPECT_EQ(host.token(903), 0);
    EXPECT_EQ(host.events().size(), 4U);
  }
}

}  // namespace
