// The tokens' meaning as a pilot reads it off the real gauges: the token
// table covers every token a gauge reads, and the attitude indicator and the
// HSI, drawn by the host, show a right turn, a climb and a course deviation
// the way a cockpit does, whether the tokens come straight from a scenario
// (in the table's signs) or through the FlightGear feed (from FlightGear's).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "art/art.h"
#include "host/aircraft/sim.h"
#include "host/core/element_kind.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/drawing/render.h"
#include "host/flightgear/flightgear_feed.h"
#include "host/live/call_records.h"
#include "tests/gauge_drawing.h"

namespace {

namespace fg = host::flightgear;
namespace token = host::token;
using nlohmann::json;

// --- Every token a gauge reads has a row ------------------------------------------

std::set<uint32_t> sources_of(Element& e) {
  std::set<uint32_t> tokens;
  for (const ModuleVar* source : host::element_kind(e).sources(e))
    if (source != nullptr) tokens.insert(source->token);
  return tokens;
}

// A powered panel with every receiver in range, so that what a gauge reads
// shows somewhere.
void power_everything(host::Host& host) {
  for (uint32_t t : {token::kAvionicsPower, token::kNavigationPower, token::kNav1Signal, token::kNav2Signal,
                     token::kAdfReception, token::kGlideslopeFlag, token::kDirectorShown})
    host.set_token(t, 1);
}

// Every module's declared and element tokens: those with a row are
// described; for the others, any value must leave every gauge unchanged (a
// gauge declares them without reading them).
TEST(TokenTable, EveryTokenAGaugeReadsHasARow) {
  host::CallRecords records;  // what each gauge refreshes at its update
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  host.set_call_observer(&records);
  std::stringstream modules(GAUGE_MODULE_NAMES);
  for (std::string module; std::getline(modules, module, ',');)
    if (!module.empty()) host.load(module);
  host.start();
  power_everything(host);
  host.cycle(3);  // past the first draw's reset
  std::set<uint32_t> unread;
  for (auto& gauge : host.gauges()) {
    std::set<uint32_t> tokens;
    for (const ModuleVar* var : records.of(*gauge).refreshed) tokens.insert(var->token);
    for (const host::ElementState& state : gauge->elements) tokens.merge(sources_of(*state.element));
    for (uint32_t t : tokens)
      if (t != 0 && token::find(t) == nullptr) unread.insert(t);
  }
  EXPECT_FALSE(unread.empty()) << "the probe below has nothing to probe";
  const json before = json::parse(host.dump("probe", host.take_dump_events()))["gauges"];
  for (uint32_t t : unread) {
    for (double value : {1.0, -7.0, 12345.5}) {
      host.set_token(t, value);
      host.cycle();
      const json after = json::parse(host.dump("probe", host.take_dump_events()))["gauges"];
      for (const auto& [module, elements] : before.items())
        EXPECT_EQ(after[module], elements) << "token " << t << " = " << value << " changes " << module
                                           << ", but the token table has no row for it";
    }
    host.set_token(t, 0);
  }
  host.kill();
}

TEST(TokenTable, RowsAreWholeAndTheHostsOtherTablesNameOnlyItsTokens) {
  for (const token::Meaning& m : token::table()) {
    EXPECT_NE(std::string(m.name), "") << m.id;
    EXPECT_NE(std::string(m.unit), "") << m.id;
    EXPECT_LT(m.low, m.high) << m.id;
    EXPECT_TRUE(m.full_turn == 0 || m.full_turn == 360 || m.full_turn == 2 * std::numbers::pi) << m.id;
    EXPECT_EQ(token::find(m.id), &m);
    // Integer tokens are exactly the binary-coded words.
    EXPECT_EQ(host::is_integer_token(m.id), m.form == token::Form::kWord) << m.id;
  }
  EXPECT_EQ(token::find(2), nullptr);
  for (const host::key_event::Meaning& rule : host::key_event::table()) {
    if (rule.effect == host::key_event::Effect::kNone) continue;
    EXPECT_NE(token::find(rule.token), nullptr) << rule.control;
    if (rule.effect == host::key_event::Effect::kSwap) {
      EXPECT_NE(token::find(rule.other), nullptr) << rule.control;
    }
  }
}

// --- The picture a pilot reads ---------------------------------------------------

using Picture = gauge_test::Drawn;
using gauge_test::draw;

// The aircraft's state as the pilot knows it, in the pilot's words.
struct Flying {
  double right_bank = 0;    // degrees, right wing down
  double climb = 0;         // degrees, nose up
  double heading = 0;       // degrees magnetic
  double course = 0;        // degrees magnetic
  double course_right = 0;  // deviation, -1 … 1 of full scale, the course to the right
};

// Where the tokens come from: a scenario writes them in the table's signs;
// the FlightGear feed converts FlightGear's properties through its table.
enum class Source { kScenario, kFlightGear };
const char* name_of(Source s) { return s == Source::kScenario ? "scenario" : "FlightGear"; }
void PrintTo(Source s, std::ostream* os) { *os << name_of(s); }

void fly(host::Host& host, Source source, const Flying& f) {
  if (source == Source::kScenario) {
    host.set_token(token::kBank, -f.right_bank);
    host.set_token(token::kPitch, -f.climb);
    host.set_token(token::kHeading, f.heading);
    host.set_token(token::kCourse, f.course);
    host.set_token(token::kNav1Deviation, f.course_right * 127);
    host.set_token(token::kNav1Signal, 1);
    host.set_token(token::kVor1Gps, 0);
  } else {
    const std::map<std::string, double> properties = {
        {"/orientation/roll-deg", f.right_bank},  // right wing down positive
        {"/orientation/pitch-deg", f.climb},      // nose up positive
        {"/orientation/heading-magnetic-deg", f.heading},
        {"/instrumentation/nav[0]/radials/selected-deg", f.course},
        // Positive when the course lies to the right (FlightGear's CDI).
        {"/instrumentation/nav[0]/heading-needle-deflection-norm", f.course_right},
        {"/instrumentation/nav[0]/in-range", 1},
        {"/instrumentation/nav[0]/slaved-to-gps", 0},
    };
    fg::Line line(fg::properties().size(), std::nan(""));
    for (size_t i = 0; i < line.size(); ++i)
      if (auto found = properties.find(fg::properties()[i]); found != properties.end())
        line[i] = found->second;
    for (const auto& [t, value] : fg::token_values(line)) host.set_token(t, value);
  }
  host.set_token(token::kAvionicsPower, 1);
  host.set_token(token::kNavigationPower, 1);
  host.cycle();
}

struct Cockpit : ::testing::TestWithParam<Source> {
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& attitude = host.load("Veltrix_Attitude");
  host::Gauge& hsi = host.load("Veltrix_HSI");
  host::Renderer renderer;

  void SetUp() override { host.start(); }
  void TearDown() override { host.kill(); }
};

// The attitude's ground (0x784808) and sky (0x0067C7).
bool ground(art::Rgb c) { return c.r > 90 && c.b < 60 && c.g < c.r; }

// The first row from the top where the ground shows in column x.
int ground_top(const Picture& p, int x) {
  for (int y = 0; y < 310; ++y)
    if (ground(p.at(x, y))) return y;
  return 310;
}

// The attitude's centre (the aircraft symbol's apex and the turning point).
constexpr int kCentreX = 175, kCentreY = 153;

TEST_P(Cockpit, InARightTurnTheGroundRisesOnTheRight) {
  fly(host, GetParam(), {.right_bank = 20});
  const Picture p = draw(renderer, attitude);
  // 80 px either side of the centre the horizon lies 80 x tan 20 = 29 px
  // above (right) and below (left) the centre row.
  const int left = ground_top(p, kCentreX - 80), right = ground_top(p, kCentreX + 80);
  EXPECT_LT(right, kCentreY - 20) << name_of(GetParam());
  EXPECT_GT(left, kCentreY + 20) << name_of(GetParam());

  fly(host, GetParam(), {.right_bank = -20});  // and a left turn the other way
  const Picture l = draw(renderer, attitude);
  EXPECT_GT(ground_top(l, kCentreX + 80), kCentreY + 20) << name_of(GetParam());
  EXPECT_LT(ground_top(l, kCentreX - 80), kCentreY - 20) << name_of(GetParam());
}

TEST_P(Cockpit, InAClimbTheHorizonLiesBelowTheAircraftSymbol) {
  // 5.2 px per degree: at 5 degrees nose up the horizon is 26 px below the
  // symbol, at 5 nose down 26 px above it; beside the ladder, at both edges.
  for (double climb : {5.0, -5.0}) {
    fly(host, GetParam(), {.climb = climb});
    const Picture p = draw(renderer, attitude);
    for (int x : {20, 330}) {
      const int horizon = ground_top(p, x);
      if (climb > 0)
        EXPECT_GT(horizon, kCentreY + 20) << name_of(GetParam()) << ", column " << x;
      else
        EXPECT_LT(horizon, kCentreY - 20) << name_of(GetParam()) << ", column " << x;
    }
  }
}

// The HSI's deviation bar and course arrow (pure green) turn about (286,166).
bool course_green(art::Rgb c) { return c.g > 200 && c.r < 60 && c.b < 60; }
constexpr double kHsiX = 286.5, kHsiY = 166.5;

// The attitude's localizer pointer (green 0x00D400 diamond, 21 px wide at
// rest at x 166) in its row band: its centre column.
double localizer_pointer_x(const Picture& p) {
  double sum = 0;
  int count = 0;
  for (int y = 280; y < 300; ++y)
    for (int x = 60; x < 290; ++x)
      if (const art::Rgb c = p.at(x, y); c.g > 150 && c.r < 60 && c.b < 60) sum += x, ++count;
  return count > 0 ? sum / count : std::nan("");
}

TEST_P(Cockpit, TheHsiBarLiesAlongTheCourseArrowOnTheSideTheLocalizerPointerMovesTo) {
  // 40 px of the bar's 60 at full scale: clear of the arrow and its dots.
  const double deviation = 40.0 / 60.0;
  for (double off_heading : {0.0, 45.0, 90.0, 200.0}) {
    for (double sense : {1.0, -1.0}) {
      const double heading = 30;
      fly(host, GetParam(),
          {.heading = heading,
           .course = std::fmod(heading + off_heading, 360.0),
           .course_right = sense * deviation});
      const Picture h = draw(renderer, hsi);
      // Along the arrow (clockwise from up on the screen, y down) and to its
      // right, as seen looking along it.
      const double a = off_heading * std::numbers::pi / 180;
      const double along_x = std::sin(a), along_y = -std::cos(a);
      const double right_x = std::cos(a), right_y = std::sin(a);
      auto at = [&](double right, double along) {
        return h.at(int(std::floor(kHsiX + right * right_x + along * along_x)),
                    int(std::floor(kHsiY + right * right_y + along * along_y)));
      };
      const std::string where = std::string(name_of(GetParam())) + ", course " +
                                std::to_string(int(off_heading)) + " off the heading, deviation " +
                                std::to_string(sense * deviation);
      for (double along : {-30.0, -15.0, 15.0, 30.0}) {
        EXPECT_TRUE(course_green(at(sense * 40, along))) << where << ": no bar at " << along << " along";
        EXPECT_FALSE(course_green(at(-sense * 40, along))) << where << ": a bar on the other side";
      }
      // The attitude's localizer pointer moves to the same side: right for a
      // course to the right.
      const double pointer = localizer_pointer_x(draw(renderer, attitude));
      EXPECT_NEAR(pointer, 166 + 10 + sense * deviation * 127 * 0.507874015748031, 2) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FromEachSource, Cockpit, ::testing::Values(Source::kScenario, Source::kFlightGear),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
