// The FlightGear feed's tables and parser: token conversions, the binary-coded
// radio words, malformed replies, the writes a key event makes, and the
// network side against a small HTTP server that answers as FlightGear does
// (and then with garbage, a line that no longer changes, and then not at
// all), and against a FlightGear on loopback whose replies never end or drip.
#include "host/flightgear/flightgear_feed.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <thread>
#include <utility>

#include "host/aircraft/sim.h"
#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/drawing/layout.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/interpolation.h"
#include "host/flight_files/recorder.h"
#include "host/flightgear/feed_source.h"
#include "host/flightgear/flightgear_radios.h"
#include "host/live/live.h"
#include "host/sources/flight_source.h"
#include "support/units/radio_words.h"
#include "tests/host_test_support.h"
#include "tests/test_clock.h"

namespace key_event = host::key_event;

namespace fg = host::flightgear;
using host_test::eventually_on;
using host_test::TestClock;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

size_t index_of(const std::string& property) {
  const auto& all = fg::properties();
  const auto found = std::find(all.begin(), all.end(), property);
  EXPECT_NE(found, all.end()) << property;
  return size_t(found - all.begin());
}

// A line with every property missing, then the given ones set.
fg::Line line_with(const std::map<std::string, double>& values) {
  fg::Line line(fg::properties().size(), kNaN);
  for (const auto& [property, value] : values) line[index_of(property)] = value;
  return line;
}

std::map<uint32_t, double> tokens_of(const fg::Line& line) {
  std::map<uint32_t, double> out;
  for (const auto& [token, value] : fg::token_values(line)) out[token] = value;
  return out;
}

// The JSON reply FlightGear gives for the mirror's line.
std::string reply_of(const std::string& line) {
  return nlohmann::json{
      {"path", "/sim/panel-feed/line"}, {"name", "line"}, {"value", line}, {"type", "string"}}
      .dump();
}

std::string line_text(double counter, const fg::Line& line) {
  std::string text = std::to_string(int(counter));
  for (double v : line) text += "\t" + (std::isnan(v) ? std::string("-") : std::to_string(v));
  return text;
}

}  // namespace

TEST(FlightGearTable, EveryTokenOfTheTokenTableOnceAndEveryPropertyInTheLine) {
  namespace token = host::token;
  std::set<uint32_t> seen;
  for (const fg::Reading& r : fg::readings()) {
    EXPECT_TRUE(seen.insert(r.token).second) << "token " << r.token << " twice";
    EXPECT_NE(token::find(r.token), nullptr) << "token " << r.token << " is not in the token table";
  }
  // Every token the gauges read has a row (a property or a documented
  // default), except the host's own.
  const std::set<uint32_t> hosts_own = {token::kUpdateCounter, token::kAvionicsPower,
                                        token::kNavigationPower};
  for (const token::Meaning& m : token::table())
    EXPECT_NE(seen.count(m.id), hosts_own.count(m.id)) << "token " << m.id << " (" << m.name << ")";
  const std::set<std::string> unique(fg::properties().begin(), fg::properties().end());
  EXPECT_EQ(unique.size(), fg::properties().size());
  for (const fg::Command& c : fg::commands()) {
    EXPECT_EQ(fg::find_command(c.event), &c);
    EXPECT_NE(host::key_event::find(c.event), nullptr)
        << "event " << c.event << " is not in the key event table";
  }
}

TEST(FlightGearTable, ConversionsToTheTokensUnitsAndSigns) {
  namespace token = host::token;
  const auto tokens = tokens_of(line_with({
      {"/orientation/roll-deg", -17.5},
      {"/orientation/pitch-deg", 4.25},
      {"/instrumentation/nav[0]/gs-needle-deflection-norm", 0.5},
      {"/instrumentation/slip-skid-ball/indicated-slip-skid", 0.4},
      {"/instrumentation/gps/wp/wp[1]/course-error-nm", 0.5},
      {"/orientation/heading-magnetic-deg", 247.3},
      {"/orientation/heading-deg", 237.6},
      {"/instrumentation/airspeed-indicator/indicated-speed-kt", 101.3},
      {"/instrumentation/altimeter/indicated-altitude-ft", 2895.5},
      {"/velocities/mach", 0.15},
      {"/velocities/groundspeed-kt", 100},
      {"/velocities/vertical-speed-fps", -8.5},
      {"/position/altitude-agl-ft", 1000},
      {"/accelerations/pilot-g", 1.5},
      {"/engines/engine[0]/oil-temperature-degf", 180},
      {"/engines/engine[0]/oil-pressure-psi", 60},
      {"/controls/gear/brake-parking", 1},
      {"/controls/flight/elevator-trim", 0.5},
      {"/environment/wind-from-heading-deg", 5},
      {"/environment/magnetic-variation-deg", 10},
      {"/instrumentation/nav[1]/heading-deg", 10},
      {"/instrumentation/gps/indicated-track-magnetic-deg", 90},
      {"/instrumentation/nav[0]/heading-needle-deflection-norm", -2},
      {"/instrumentation/marker-beacon/outer", 0},
      {"/instrumentation/marker-beacon/middle", 1},
      {"/instrumentation/marker-beacon/inner", 0},
      {"/sim/time/local-day-seconds", 9 * 3600 + 5 * 60 + 30.7},
      {"/surface-positions/flap-pos-norm", 0.25},
      {"/autopilot/internal/target-roll-deg", -25},
      {"/autopilot/internal/target-pitch-deg", 6},
  }));
  struct Case {
    uint32_t token;
    double expected;
  };
  const Case cases[] = {
      // FlightGear's roll is right wing down positive, its pitch nose up
      // positive: the tokens' signs are the other way round.
      {token::kBank, 17.5},                      // FlightGear's -17.5 is left wing down
      {token::kPitch, -4.25},                    // pitch: nose up is negative
      {token::kGlideslopeDeviation, -63.5},      // glide path above the aircraft: the pointer rises
      {token::kSlipBall, -31.75},                // FlightGear's ball left of centre
      {token::kGpsCrossTrack, 926},              // GPS course to the right: positive, metres
      {token::kHeading, 247.3},                  // magnetic heading
      {token::kIndicatedAirspeed, 101.3},        // knots
      {token::kIndicatedAltitude, 2895.5},       // feet
      {token::kMach, 0.15 * 20480},              // Mach as the tape reads it (x 3.2 / 65536)
      {token::kGroundSpeed, 100 * 0.514444},     // ground speed, metres per second
      {token::kVerticalSpeed, -8.5},             // feet per second
      {token::kRadarAltitude, 304.8},            // radar altitude, metres
      {token::kLoadFactor, 1.5 * 624},           // load factor
      {token::kOilTemperature, 180 + 459.67},    // Rankine
      {token::kOilPressure, 60 * 144.0},         // pounds per square foot
      {token::kParkingBrake, 32767},             // parking brake set
      {token::kElevatorTrim, 0.5 * 0.35},        // elevator trim, radians
      {token::kWindFrom, 355},                   // wind from 005 true with 10 east variation: 355 magnetic
      {token::kNav2Bearing, 10 - 237.6 + 360},   // NAV 2 bearing from the nose
      {token::kGpsTrack, std::numbers::pi / 2},  // GPS track, radians
      {token::kNav1Deviation, -127},             // course deviation, limited to full scale
      {token::kMarkerBeacon, 2},                 // middle marker
      {token::kLocalHours, 9},
      {token::kLocalMinutes, 5},
      {token::kSeconds, 30},  // local time
      {token::kFlaps, 4096},
      {token::kFlapBar, 10},  // flaps a quarter out
      // The director's command less the attitude, in the tokens' signs: 7.5
      // degrees more left bank and 1.75 more nose up still to go.
      {token::kDirectorBank, 7.5},
      {token::kDirectorPitch, -1.75},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(tokens.count(c.token)) << c.token;
    EXPECT_NEAR(tokens.at(c.token), c.expected, 1e-9) << "token " << c.token;
  }
}

// A FlightGear sending what no aircraft has: every token stays in its
// range (an angle within its turn), held to it or, where the token table
// refuses such a value, at the reading's default.
TEST(FlightGearTable, ValuesNoAircraftHasAreHeldToTheTokensRangeOrRefused) {
  namespace token = host::token;
  for (const double hostile : {1e308, -1e308, DBL_MAX, -DBL_MAX, 4e9}) {
    std::map<std::string, double> every;
    for (const std::string& property : fg::properties()) every[property] = hostile;
    const auto tokens = tokens_of(line_with(every));
    for (const fg::Reading& r : fg::readings()) {
      const token::Meaning& row = *token::find(r.token);
      const double value = tokens.at(r.token);
      if (r.properties[0] == nullptr || (row.beyond == token::Beyond::kRefused && value == r.fallback)) {
        EXPECT_EQ(value, r.fallback) << row.name;
      } else if (row.full_turn != 0) {
        EXPECT_TRUE(value >= 0 && value < row.full_turn) << row.name << " at " << hostile << ": " << value;
      } else {
        EXPECT_TRUE(value >= row.low && value <= row.high) << row.name << " at " << hostile << ": " << value;
      }
    }
    const bool up = hostile > 0;
    struct Case {
      uint32_t token;
      double expected;
    };
    const Case cases[] = {
        {token::kPitch, up ? -90.0 : 90.0},  // FlightGear's nose up is the token's nose down
        {token::kIndicatedAltitude, up ? 30000.0 : -1000.0},
        {token::kIndicatedAirspeed, up ? 400.0 : 0.0},
        {token::kMach, up ? 20480.0 : 0.0},  // beyond double's range once scaled
        {token::kOilTemperature, up ? 800.0 : 400.0},
        {token::kYear, 2000},  // no year: the default
        {token::kDay, 1},
        {token::kCom1Active, 0},  // no frequency a radio tunes
        {token::kHeading, std::fmod(std::fmod(hostile, 360) + 360, 360)},
    };
    for (const Case& c : cases)
      EXPECT_NEAR(tokens.at(c.token), c.expected, 1e-9) << token::find(c.token)->name << " at " << hostile;
  }
  // Inside the range a value passes unchanged; a wrapping angle turns once.
  const token::Meaning& heading = *token::find(token::kHeading);
  EXPECT_EQ(token::within_range(heading, 360.0), 0.0);
  EXPECT_EQ(token::within_range(heading, -90.0), 270.0);
  EXPECT_EQ(token::within_range(heading, -1e-20), 0.0);
  EXPECT_EQ(token::within_range(*token::find(token::kBank), 12.5), 12.5);
  EXPECT_EQ(token::within_range(*token::find(token::kMonth), 13), std::nullopt);
  EXPECT_EQ(token::within_range(*token::find(token::kBank), kInf), 180.0);
  EXPECT_EQ(token::within_range(heading, -kInf), std::nullopt);
  EXPECT_EQ(token::within_range(*token::find(token::kBank), kNaN), std::nullopt);
}

TEST(FlightGearTable, MissingPropertiesAndNoCounterpartKeepTheDocumentedDefault) {
  const auto tokens = tokens_of(line_with({}));
  for (const fg::Reading& r : fg::readings())
    EXPECT_EQ(tokens.at(r.token), r.fallback) << host::token::find(r.token)->name;
  // A healthy aircraft: no caption for systems FlightGear does not model.
  EXPECT_EQ(tokens.at(824), 1);  // HYDRAULICS lights below 1
  EXPECT_EQ(tokens.at(566), 1);  // GEN OFF lights at 0
  // A row with two properties falls back when either is missing.
  const auto half = tokens_of(line_with({{"/environment/wind-from-heading-deg", 270}}));
  EXPECT_EQ(half.at(344), 0);
}

// FlightGear's piston engine has an N1, an N2 and a torque that read 0 while
// it runs: the panel shows it from its rpm and manifold pressure as its
// turboprop would at the same share of power; a turbine's own readings and
// a stopped piston's pass as they are.
TEST(FlightGearTable, PistonEngineReadsAsRunningFromItsRpmAndManifoldPressure) {
  namespace token = host::token;
  struct Engine {
    const char* what;
    std::map<std::string, double> properties;
    double n1, n2, torque, itt_rankine;
  };
  const Engine engines[] = {
      {"c172p at 2050 rpm, 24 inHg",
       {{"/engines/engine[0]/n1", 0},
        {"/engines/engine[0]/n2", 0},
        {"/engines/engine[0]/torque-ftlb", 0},
        {"/engines/engine[0]/rpm", 2050},
        {"/engines/engine[0]/mp-osi", 24},
        {"/engines/engine[0]/egt-degf", 1350}},
       52 + 45 * (2050 / 2700.0) * (24 / 29.92),
       55 + 45 * (2050 / 2700.0) * (24 / 29.92),
       600 + 6200 * (2050 / 2700.0) * (24 / 29.92),
       1350 + 459.67},
      {"a piston without N1, N2, torque or manifold pressure, at full rpm",
       {{"/engines/engine[0]/rpm", 2700}},
       97,
       100,
       6800,
       518.67},
      {"the piston stopped", {{"/engines/engine[0]/n1", 0}, {"/engines/engine[0]/rpm", 0}}, 0, 0, 0, 518.67},
      {"a turboprop: its own readings",
       {{"/engines/engine[0]/n1", 88},
        {"/engines/engine[0]/n2", 95},
        {"/engines/engine[0]/torque-ftlb", 5000},
        {"/engines/engine[0]/rpm", 1900},
        {"/engines/engine[0]/itt-degf", 1300},
        {"/engines/engine[0]/egt-degf", 1100}},
       88,
       95,
       5000,
       1300 + 459.67},
  };
  for (const Engine& e : engines) {
    const fg::Line line = line_with(e.properties);
    const auto tokens = tokens_of(line);
    EXPECT_NEAR(tokens.at(token::kN1), e.n1, 1e-9) << e.what;
    EXPECT_NEAR(tokens.at(token::kN2), e.n2, 1e-9) << e.what;
    EXPECT_NEAR(tokens.at(token::kTorque), e.torque, 1e-9) << e.what;
    EXPECT_NEAR(tokens.at(token::kItt), e.itt_rankine, 1e-9) << e.what;
    // The engine's rows read from the aircraft are not defaulted; the
    // hydraulic pressure, which FlightGear does not model, is, and reads healthy.
    const auto defaulted = fg::defaulted_tokens(line);
    const auto is_defaulted = [&](uint32_t t) {
      return std::find(defaulted.begin(), defaulted.end(), t) != defaulted.end();
    };
    EXPECT_FALSE(is_defaulted(token::kN1)) << e.what;
    EXPECT_EQ(is_defaulted(token::kItt), e.itt_rankine == 518.67) << e.what;
    EXPECT_TRUE(is_defaulted(token::kHydraulicPressure)) << e.what;
    EXPECT_EQ(tokens.at(token::kHydraulicPressure), 2900 * 144.0) << e.what;  // pounds per square foot
  }
}

TEST(FlightGearRadios, FrequenciesAndCodesAsTheRadioStackDecodesThem) {
  // The tables hand FlightGear's megahertz to the words' own packing.
  EXPECT_EQ(host::radio::frequency_word(118.95), 0x1895u);
  EXPECT_EQ(host::radio::frequency_word(118.0), 0x1800u);
  EXPECT_EQ(host::radio::frequency_word(108.05), 0x0805u);
  EXPECT_EQ(host::radio::frequency_word(136.975), 0x3697u);  // 25 kHz channel: the third decimal dropped
  EXPECT_EQ(host::radio::frequency_word(117.95), 0x1795u);
  EXPECT_EQ(host::radio::frequency_word(kNaN), 0u);
  EXPECT_EQ(host::radio::frequency_word(99.0), 0u);
  EXPECT_EQ(fg::code_word_of(1200), 0x1200u);
  EXPECT_EQ(fg::code_word_of(7700), 0x7700u);
  EXPECT_EQ(fg::code_word_of(kNaN), 0u);
  EXPECT_EQ(fg::adf_word_of(1350.5), 0x0350u);
  EXPECT_EQ(fg::adf_extension_word_of(1350.5), 0x0105u);
  EXPECT_EQ(fg::adf_word_of(379), 0x0379u);
  EXPECT_EQ(fg::adf_extension_word_of(379), 0u);
  // Values no radio holds give the empty word.
  for (double bad : {kNaN, kInf, -kInf, 1e308, -1e308, 9.2e18, -9.2e18, 1e10}) {
    EXPECT_EQ(host::radio::frequency_word(bad), 0u) << bad;
    EXPECT_EQ(fg::code_word_of(bad), 0u) << bad;
    EXPECT_EQ(fg::adf_word_of(bad), 0u) << bad;
    EXPECT_EQ(fg::adf_extension_word_of(bad), 0u) << bad;
  }
  // Delivered through the host as 32-bit words.
  const auto tokens = tokens_of(line_with({{"/instrumentation/comm[0]/frequencies/selected-mhz", 118.3},
                                           {"/instrumentation/transponder/id-code", 1200}}));
  EXPECT_TRUE(host::is_integer_token(23));
  EXPECT_EQ(host::integer_token_word(tokens.at(23)), 0x1830);
  EXPECT_EQ(host::integer_token_word(tokens.at(38)), 0x1200);
}

TEST(FlightGearReply, GoodLineParsesToOneValuePerProperty) {
  fg::Line line = line_with({{"/orientation/roll-deg", -3.5}});
  const auto parsed = fg::parse_reply(reply_of(line_text(42, line)));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, 42);
  ASSERT_EQ(parsed->second.size(), fg::properties().size());
  EXPECT_DOUBLE_EQ(parsed->second[index_of("/orientation/roll-deg")], -3.5);
  EXPECT_TRUE(std::isnan(parsed->second[index_of("/orientation/pitch-deg")]));
}

TEST(FlightGearReply, MalformedRepliesAreRefused) {
  const fg::Line line = line_with({});
  const std::string good = line_text(7, line);
  const std::string cases[] = {
      "",
      "not json",
      "[1, 2]",
      R"({"value": 12})",
      R"({"path": "/sim/panel-feed/line"})",
      reply_of("7"),                               // no fields
      reply_of(good + "\t1"),                      // one field too many
      reply_of(good.substr(0, good.rfind('\t'))),  // one too few
      reply_of("-" + good.substr(1)),              // no counter
      reply_of(good.substr(0, good.size() - 1) + "x"),
      reply_of("7\tnan" + good.substr(good.find('\t', 2))),
      reply_of("7\t1e999" + good.substr(good.find('\t', 2))),
      reply_of(good + "\t"),
  };
  for (const std::string& body : cases) EXPECT_FALSE(fg::parse_reply(body)) << body.substr(0, 80);
  EXPECT_TRUE(fg::parse_reply(reply_of(good)));
}

TEST(FlightGearWrites, KeyEventsBecomeThePilotsWrites) {
  const fg::Line line = line_with({
      {"/controls/gear/brake-parking", 0},
      {"/controls/flight/elevator-trim", 0.999},
      {"/instrumentation/comm[0]/frequencies/selected-mhz", 118.3},
      {"/instrumentation/comm[0]/frequencies/standby-mhz", 136.975},
      {"/instrumentation/nav[0]/frequencies/standby-mhz", 117.95},
      {"/instrumentation/transponder/inputs/digit[3]", 7},
      {"/instrumentation/transponder/inputs/digit[2]", 9},
      {"/instrumentation/adf/frequencies/selected-khz", 1379.5},
      {"/autopilot/settings/heading-bug-deg", 359},
      {"/environment/pressure-sea-level-inhg", 30.05},
      {"/autopilot/KAP140/locks/roll-axis", 0},
  });
  struct Case {
    uint32_t event;
    std::string property;
    double value;
  };
  const Case cases[] = {
      {key_event::kParkingBrakeHandle, "/controls/gear/brake-parking",
       1},  // an aircraft without its own handle
      {key_event::kElevatorTrimUp, "/controls/flight/elevator-trim", 1},  // limited at full trim
      {key_event::kElevatorTrimDown, "/controls/flight/elevator-trim", 0.999 - 0.005 / 0.35},
      {key_event::kCom1StandbyMhzUp, "/instrumentation/comm[0]/frequencies/standby-mhz",
       118.975},  // 136 wraps to 118
      {key_event::kCom1StandbyKhzUp, "/instrumentation/comm[0]/frequencies/standby-mhz",
       136.0},  // .975 wraps to .000
      {key_event::kNav1StandbyMhzUp, "/instrumentation/nav[0]/frequencies/standby-mhz", 108.95},
      {key_event::kNav1StandbyKhzUp, "/instrumentation/nav[0]/frequencies/standby-mhz", 117.0},
      {key_event::kNav1StandbyKhzDown, "/instrumentation/nav[0]/frequencies/standby-mhz", 117.9},
      {key_event::kTransponderDigit1Up, "/instrumentation/transponder/inputs/digit[3]", 0},  // 7 wraps to 0
      // A 9, no octal digit, steps as the 7 does.
      {key_event::kTransponderDigit2Up, "/instrumentation/transponder/inputs/digit[2]", 0},
      {key_event::kAdfDigit1Up, "/instrumentation/adf/frequencies/selected-khz", 1479.5},
      {key_event::kAdfDigit3Up, "/instrumentation/adf/frequencies/selected-khz", 1370.5},  // 9 wraps to 0
      {key_event::kHeadingKnobRight, "/autopilot/settings/heading-bug-deg", 0},
      {key_event::kBaroSetButton, "/instrumentation/altimeter/setting-inhg", 30.05},
      {key_event::kCourseKnobRight, "/instrumentation/nav[0]/radials/selected-deg",
       1},  // never set: FlightGear reads 0
  };
  for (const Case& c : cases) {
    const auto writes = fg::plan(c.event, line);
    ASSERT_EQ(writes.size(), 1u) << c.event;
    EXPECT_EQ(writes[0].property, c.property) << c.event;
    EXPECT_NEAR(writes[0].value, c.value, 1e-9) << c.event;
  }
  // The Cessna's handle, when the aircraft has one, set to the opposite of
  // the brake the panel shows, also while the two still differ (before the
  // aircraft's start-up aligns them).
  for (const auto [handle, brake, want] : {std::array{1.0, 0.0, 1.0}, std::array{0.0, 1.0, 0.0},
                                           std::array{1.0, 1.0, 0.0}, std::array{0.0, 0.0, 1.0}}) {
    fg::Line cessna = line;
    cessna[index_of("/sim/model/c172p/brake-parking")] = handle;
    cessna[index_of("/controls/gear/brake-parking")] = brake;
    const auto writes = fg::plan(key_event::kParkingBrakeHandle, cessna);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].property, "/sim/model/c172p/brake-parking");
    EXPECT_EQ(writes[0].value, want) << "handle " << handle << ", brake " << brake;
  }
  const auto swap = fg::plan(key_event::kCom1Swap, line);
  ASSERT_EQ(swap.size(), 2u);
  EXPECT_EQ(swap[0].value, 136.975);
  EXPECT_EQ(swap[1].value, 118.3);
  // The autopilot's own button, pressed only when it changes something.
  ASSERT_EQ(fg::plan(key_event::kAutopilotOn, line).size(), 1u);
  EXPECT_EQ(fg::plan(key_event::kAutopilotOn, line)[0].script, "kap140.apButton();");
  EXPECT_TRUE(fg::plan(key_event::kAutopilotOff, line).empty());
  EXPECT_EQ(fg::plan(key_event::kAutopilotHdgButton, line).at(0).script, "kap140.hdgButton();");
  // Nothing for a property not known yet, nor for an event without a counterpart.
  EXPECT_TRUE(fg::plan(key_event::kWaterRudderKnob, line).empty());
  EXPECT_TRUE(fg::plan(key_event::kFlightDirectorSwitch, line).empty());
}

// A value that no knob could step (an aircraft's garbage, a hostile
// FlightGear) makes no write, and no conversion to an integer of it is
// undefined (the sanitizer build checks).
TEST(FlightGearWrites, ValuesNoKnobCanStepMakeNoWrite) {
  const std::string adf = "/instrumentation/adf/frequencies/selected-khz";
  const std::string squawk_digit = "/instrumentation/transponder/inputs/digit[3]";
  const std::string com_standby = "/instrumentation/comm[0]/frequencies/standby-mhz";
  const std::string nav_standby = "/instrumentation/nav[0]/frequencies/standby-mhz";
  struct Case {
    uint32_t event;
    const std::string& property;
    double value;
  };
  const Case cases[] = {
      {key_event::kAdfDigit1Up, adf, 9.2e18},
      {key_event::kAdfDigit3Up, adf, 9.3e18},
      {key_event::kAdfDigit1Down, adf, -9.2e18},
      {key_event::kAdfDigit2Down, adf, 1e308},
      {key_event::kAdfDigit3Down, adf, 3e9},
      {key_event::kTransponderDigit1Up, squawk_digit, 9.2e18},
      {key_event::kTransponderDigit1Down, squawk_digit, -1e308},
      {key_event::kCom1StandbyMhzUp, com_standby, 1e308},
      {key_event::kCom1StandbyKhzUp, com_standby, -9.2e18},
      {key_event::kCom1StandbyMhzDown, com_standby, 2.2e6},
      {key_event::kNav1StandbyMhzUp, nav_standby, 9.2e18},
      {key_event::kNav1StandbyKhzUp, nav_standby, -1e308},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(fg::plan(c.event, line_with({{c.property, c.value}})).empty())
        << c.event << " with " << c.value;
  // The largest value a knob still steps.
  EXPECT_EQ(fg::plan(key_event::kAdfDigit3Up, line_with({{adf, 2147483640.5}})).at(0).value, 2147483641.5);
}

// FlightGear carrying out the writes: each property takes its value, and the
// transponder joins its digit inputs (digit[0] the units) into its code.
fg::Line carried_out(fg::Line line, const std::vector<fg::Write>& writes) {
  const std::string digit_input = "/instrumentation/transponder/inputs/digit[";
  bool squawk_changed = false;
  for (const fg::Write& w : writes) {
    line[index_of(w.property)] = w.value;
    squawk_changed = squawk_changed || w.property.starts_with(digit_input);
  }
  if (squawk_changed) {
    double code = 0;
    for (int digit = 3; digit >= 0; --digit)
      code = code * 10 + line[index_of(digit_input + std::to_string(digit) + "]")];
    line[index_of("/instrumentation/transponder/id-code")] = code;
  }
  return line;
}

// Every FlightGear command that writes a property makes, read back through the
// feed's readings, the change the sim model makes to the tokens for the same
// event from the same state: the same step, range and wrap, on the same
// token. Two states: one inside every range, one at its ends (where steps
// stop and wraps turn over). Values lie on the steps' grid, as the sim model
// snaps a value off it.
TEST(FlightGearWrites, EachCommandDoesWhatTheSimModelDoes) {
  const std::string transponder = "/instrumentation/transponder/inputs/digit";
  const std::map<std::string, double> inside = {
      {"/controls/flight/elevator-trim", 0.5},
      {"/controls/flight/aileron-trim", -0.5},
      {"/controls/flight/rudder-trim", 0.5},
      {"/instrumentation/comm[0]/frequencies/selected-mhz", 118.3},
      {"/instrumentation/comm[0]/frequencies/standby-mhz", 121.025},
      {"/instrumentation/comm[1]/frequencies/selected-mhz", 124.85},
      {"/instrumentation/comm[1]/frequencies/standby-mhz", 127.5},
      {"/instrumentation/nav[0]/frequencies/selected-mhz", 110.5},
      {"/instrumentation/nav[0]/frequencies/standby-mhz", 112.05},
      {"/instrumentation/nav[1]/frequencies/selected-mhz", 115.9},
      {"/instrumentation/nav[1]/frequencies/standby-mhz", 109.2},
      {transponder + "[3]", 1},
      {transponder + "[2]", 2},
      {transponder + "[1]", 0},
      {transponder + "[0]", 4},
      {"/instrumentation/transponder/id-code", 1204},
      {"/instrumentation/adf/frequencies/selected-khz", 350.5},
      {"/autopilot/settings/heading-bug-deg", 180},
      {"/instrumentation/nav[0]/radials/selected-deg", 90},
      {"/autopilot/KAP140/settings/target-alt-ft", 2500},
      {"/environment/pressure-sea-level-inhg", 29.5},
      {"/instrumentation/altimeter/setting-inhg", 30.1},
      {"/controls/gear/brake-parking", 0},
      {"/instrumentation/nav[0]/slaved-to-gps", 0},
      {"/instrumentation/kma20/com1", 0},
      {"/instrumentation/kma20/com2", 0},
      {"/instrumentation/kma20/nav1", 0},
      {"/instrumentation/kma20/nav2", 0},
      {"/instrumentation/kma20/dme", 0},
      {"/instrumentation/kma20/adf", 0},
      {"/instrumentation/marker-beacon/audio-btn", 0},
      {"/controls/gear/water-rudder", 0},
  };
  std::map<std::string, double> at_the_ends = {
      {"/controls/flight/elevator-trim", 1},
      {"/controls/flight/aileron-trim", -1},
      {"/controls/flight/rudder-trim", 1},
      {"/instrumentation/comm[0]/frequencies/standby-mhz", 136.975},
      {"/instrumentation/comm[1]/frequencies/standby-mhz", 118.0},
      {"/instrumentation/nav[0]/frequencies/standby-mhz", 117.95},
      {"/instrumentation/nav[1]/frequencies/standby-mhz", 108.0},
      {transponder + "[3]", 7},
      {transponder + "[2]", 7},
      {transponder + "[1]", 0},
      {transponder + "[0]", 7},
      {"/instrumentation/transponder/id-code", 7707},
      {"/instrumentation/adf/frequencies/selected-khz", 1799.5},
      {"/autopilot/settings/heading-bug-deg", 359},
      {"/instrumentation/nav[0]/radials/selected-deg", 0},
      {"/autopilot/KAP140/settings/target-alt-ft", 30000},
      {"/controls/gear/brake-parking", 1},
      {"/instrumentation/nav[0]/slaved-to-gps", 1},
      {"/instrumentation/kma20/com1", 1},
      {"/instrumentation/kma20/dme", 1},
      {"/instrumentation/marker-beacon/audio-btn", 1},
      {"/controls/gear/water-rudder", 1},
  };
  at_the_ends.insert(inside.begin(), inside.end());  // the rest as inside
  for (const std::map<std::string, double>* state : {&inside, &std::as_const(at_the_ends)}) {
    const fg::Line line = line_with(*state);
    const double sea_level_pressure = state->at("/environment/pressure-sea-level-inhg");
    host::Host host(host_test::options(false));
    for (const fg::Command& c : fg::commands()) {
      if (c.action == fg::Action::kButton || c.action == fg::Action::kButtonWhen) continue;  // runs a script
      const char* control = host::key_event::find(c.event)->control;
      for (const auto& [token, value] : fg::token_values(line)) host.set_token(token, value);
      ASSERT_TRUE(host::sim::answer(host, c.event, sea_level_pressure))
          << control << ": the sim model has no answer";
      const auto writes = fg::plan(c.event, line);
      ASSERT_FALSE(writes.empty()) << control << ": the state lacks its property";
      for (const auto& [token, value] : fg::token_values(carried_out(line, writes)))
        EXPECT_NEAR(host.token(token), value, 1e-9)
            << control << " from " << (state == &inside ? "inside" : "the ends") << ": token " << token;
    }
  }
}

TEST(FlightGearAddress, FeedArgument) {
  EXPECT_EQ(fg::parse_feed("flightgear").port, 5400);
  const fg::Address a = fg::parse_feed("flightgear:10.0.0.2:5500");
  EXPECT_EQ(a.host, "10.0.0.2");
  EXPECT_EQ(a.port, 5500);
  for (const char* bad : {"flightgearx", "xplane", "flightgear:", "flightgear:host", "flightgear::5400",
                          "flightgear:h:0", "flightgear:h:70000", "flightgear:h:54x"})
    EXPECT_THROW(fg::parse_feed(bad), std::runtime_error) << bad;
}

// A stand-in for FlightGear's HTTP interface: the mirror's line after the
// program was posted, garbage while `garbage` is set, the same line over and
// over while `frozen` is set (a mirror whose timer died), and writes recorded.
class FakeFlightGear {
 public:
  explicit FakeFlightGear(int port = 0) {
    server_.Get("/json/sim/panel-feed/line", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      if (!installed_) {
        res.status = 404;
        return;
      }
      if (garbage_) {
        res.set_content("{\"value\": \"1\\tno\"}", "application/json");
        return;
      }
      if (!frozen_) ++counter_;
      res.set_content(reply_of(line_text(counter_, line_)), "application/json");
    });
    server_.Post("/run.cgi", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      const auto body = nlohmann::json::parse(req.body, nullptr, false);
      const std::string script = body.is_discarded() ? "" : body["children"][0]["value"].get<std::string>();
      if (script.find("maketimer") != std::string::npos) installed_ = true;
      scripts_.push_back(script);
      res.set_content("ok.", "text/plain");
    });
    server_.Post(R"(/json/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      const std::string property = "/" + std::string(req.matches[1]);
      if (std::isnan(line_[index_of(property)])) {  // as FlightGear: only properties that exist
        res.status = 404;
        return;
      }
      const double value = nlohmann::json::parse(req.body)["value"].get<double>();
      line_[index_of(property)] = value;
      writes_[property] = value;
      res.set_content("{}", "application/json");
    });
    // A connection left idle is closed at once (the writer's, mostly), so
    // that stop() need not wait out a kept-alive connection the feed holds;
    // a reply goes out whole, not held back for the feed's acknowledgement.
    server_.set_keep_alive_timeout(0);
    server_.set_tcp_nodelay(true);
    port_ =
        port ? (server_.bind_to_port("127.0.0.1", port) ? port : -1) : server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeFlightGear() { stop(); }
  void stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  void set(const std::string& property, double value) {
    std::lock_guard lock(mutex_);
    line_[index_of(property)] = value;
  }
  void set_garbage(bool on) {
    std::lock_guard lock(mutex_);
    garbage_ = on;
  }
  void set_frozen(bool on) {
    std::lock_guard lock(mutex_);
    frozen_ = on;
  }
  std::map<std::string, double> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  std::vector<std::string> scripts() {
    std::lock_guard lock(mutex_);
    return scripts_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  fg::Line line_ = line_with({});
  int counter_ = 0;
  bool installed_ = false;
  bool garbage_ = false;
  bool frozen_ = false;
  std::map<std::string, double> writes_;
  std::vector<std::string> scripts_;
};

// Waits up to five seconds for `done`.
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

TEST(FlightGearFeed, ConnectsGoesLiveCountsGarbageAndIsLostWhenFlightGearStops) {
  auto flightgear = std::make_unique<FakeFlightGear>();
  flightgear->set("/orientation/roll-deg", 12.5);      // right wing down: bank -12.5
  flightgear->set("/controls/gear/brake-parking", 0);  // an aircraft without the Cessna's handle
  TestClock clock;
  auto feed = std::make_shared<fg::Feed>(fg::Address{"127.0.0.1", flightgear->port()}, 50, 0.5, clock);
  const auto eventually = [&](auto done) { return eventually_on(clock, done); };
  EXPECT_EQ(feed->state(), fg::State::kConnecting);
  feed->start();
  ASSERT_TRUE(eventually([&] { return feed->state() == fg::State::kLive; }));
  EXPECT_EQ(flightgear->scripts().at(0), fg::mirror_script());

  // The feed as the panel's source: each update takes the latest line.
  host::Host host({.gauges_dir = GAUGES_DIR});
  host::FeedSource source(feed);
  auto update = [&] {
    source.advance(host, 1.0 / 18);
    source.write(host);
  };
  update();
  EXPECT_EQ(host.token(80), -12.5);
  EXPECT_EQ(host.token(1), 1);
  update();
  EXPECT_EQ(host.token(1), 2);  // the update counter, one per update

  // A click: the parking brake handle.
  EXPECT_STREQ(feed->send(key_event::kParkingBrakeHandle, 0), "parking brake handle");
  EXPECT_EQ(feed->send(key_event::kFlightDirectorSwitch, 0), nullptr);
  ASSERT_TRUE(eventually([&] { return flightgear->writes().count("/controls/gear/brake-parking"); }));
  EXPECT_EQ(flightgear->writes().at("/controls/gear/brake-parking"), 1);
  ASSERT_TRUE(eventually([&] {
    update();
    return host.token(323) == 32767;
  }));

  // A setting that does not exist yet is made through Nasal.
  EXPECT_STREQ(feed->send(key_event::kHeadingKnobRight, 0), "heading knob right");
  ASSERT_TRUE(eventually([&] {
    const auto scripts = flightgear->scripts();
    return std::find(scripts.begin(), scripts.end(),
                     "setprop(\"/autopilot/settings/heading-bug-deg\", 1.0);") != scripts.end();
  }));

  // Garbage is counted and dropped; the last good values stay.
  flightgear->set_garbage(true);
  ASSERT_TRUE(eventually([&] { return feed->counters().malformed >= 3; }));
  // Nothing good for longer than lost_after: lost.
  ASSERT_TRUE(eventually([&] { return feed->state() == fg::State::kLost; }));
  update();
  EXPECT_EQ(host.token(80), -12.5);

  flightgear->set_garbage(false);
  ASSERT_TRUE(eventually([&] { return feed->state() == fg::State::kLive; }));

  // FlightGear goes away: lost, the panel keeps the last values.
  flightgear.reset();
  ASSERT_TRUE(eventually([&] { return feed->state() == fg::State::kLost && feed->counters().failures > 0; }));
  update();
  EXPECT_EQ(host.token(80), -12.5);

  // And comes back on the same port: the feed gives it the program again.
  const int port = feed->address().port;
  flightgear = std::make_unique<FakeFlightGear>(port);
  ASSERT_EQ(flightgear->port(), port);
  flightgear->set("/orientation/roll-deg", -4);
  ASSERT_TRUE(eventually([&] { return feed->state() == fg::State::kLive; }));
  ASSERT_TRUE(eventually([&] {
    update();
    return host.token(80) == 4;
  }));
  feed->stop();
}

// A line that stops changing is no news: the feed goes lost, gives FlightGear
// its program again, and stays lost while the same line comes back, however
// often it is given the program.
TEST(FlightGearFeed, AStaleLineNeverShowsLive) {
  FakeFlightGear flightgear;
  TestClock clock;
  fg::Feed feed({"127.0.0.1", flightgear.port()}, 50, 0.3, clock);
  const auto eventually = [&](auto done) { return eventually_on(clock, done); };
  feed.start();
  ASSERT_TRUE(eventually([&] { return feed.state() == fg::State::kLive; }));
  flightgear.set_frozen(true);
  ASSERT_TRUE(eventually([&] { return feed.state() == fg::State::kLost; }));
  // Given the program again once the line stood still for `lost_after`
  // (by then the reader took every line served before the freeze), then
  // twice more, and lost all along.
  const size_t programs = flightgear.scripts().size();
  ASSERT_TRUE(eventually([&] { return flightgear.scripts().size() > programs; }));
  bool ever_live = false;
  ASSERT_TRUE(eventually([&] {
    ever_live = ever_live || feed.state() != fg::State::kLost;
    return flightgear.scripts().size() >= programs + 3;
  }));
  EXPECT_FALSE(ever_live);
  EXPECT_EQ(feed.state(), fg::State::kLost);
  flightgear.set_frozen(false);
  ASSERT_TRUE(eventually([&] { return feed.state() == fg::State::kLive; }));
  feed.stop();
}

// The live session fed by FlightGear: the tokens come from the feed, a click
// goes to FlightGear as its write, and the snapshot carries the feed's state.
TEST(FlightGearFeed, SessionTakesItsStateFromTheFeedAndSendsItTheClicks) {
  FakeFlightGear flightgear;
  flightgear.set("/orientation/roll-deg", -8);
  flightgear.set("/controls/gear/brake-parking", 0);
  auto feed = std::make_shared<fg::Feed>(fg::Address{"127.0.0.1", flightgear.port()}, 50);
  host::live::Options options;
  options.host = host_test::options(false);
  options.layout = host::parse_layout(
      "[Window00]\nsize_mm=200,100\ngauge00=Veltrix_parkbrake, 10,10\n"
      "gauge01=Veltrix_Attitude, 100,10\n",
      "fg.cfg");
  options.source = std::make_unique<host::FeedSource>(feed);
  host::live::Session session(std::move(options));
  EXPECT_EQ(session.snapshot()->source.connection, "connecting");
  feed->start();
  ASSERT_TRUE(eventually([&] {
    session.step();
    return session.snapshot()->source.connection == "live" && session.snapshot()->tokens.count(80) &&
           session.snapshot()->tokens.at(80) == 8;
  }));
  EXPECT_EQ(session.snapshot()->source.phase,
            "FlightGear 127.0.0.1:" + std::to_string(flightgear.port()) + ": live");

  const auto& brake = session.places()[0].rects.at(0);
  session.mouse(0, brake.x + 5, brake.y + 5, host::live::MouseAction::kPress, 1);
  session.step();
  ASSERT_EQ(session.snapshot()->events.size(), 1u);
  EXPECT_EQ(session.snapshot()->events[0].id, 65752u);
  EXPECT_EQ(session.snapshot()->events[0].role, "parking brake handle");
  // The sim model stays off: only FlightGear's answer pulls the handle.
  ASSERT_TRUE(eventually([&] {
    session.step();
    return session.snapshot()->tokens.at(323) == 32767;
  }));
  EXPECT_EQ(flightgear.writes().at("/controls/gear/brake-parking"), 1);

  // The inspector says which of a gauge's tokens FlightGear has no reading for.
  session.inspect("Veltrix_Attitude");
  session.step();
  const auto report = nlohmann::json::parse(session.inspect("Veltrix_Attitude"));
  std::map<uint32_t, bool> defaulted;
  for (const auto& v : report.at("variables"))
    defaulted[v.at("token").get<uint32_t>()] = v.value("defaulted", false);
  EXPECT_FALSE(defaulted.at(80)) << "the bank, from FlightGear's roll";
  EXPECT_TRUE(defaulted.at(792)) << "the flight director, no counterpart";
  EXPECT_TRUE(defaulted.at(69)) << "the slip ball, a property the fake FlightGear lacks";
  // What no aircraft has reaches the gauges held to the token's range.
  flightgear.set("/orientation/roll-deg", 1e308);
  flightgear.set("/instrumentation/altimeter/indicated-altitude-ft", -1e308);
  ASSERT_TRUE(eventually([&] {
    session.step();
    const auto& tokens = session.snapshot()->tokens;
    return tokens.at(80) == -180 && tokens.count(74) && tokens.at(74) == -1000;
  }));
  feed->stop();
}

// A source as the session sees it: the calls it gets, in order, handed on
// to the real source it stands for.
class Witness : public host::StateSource {
 public:
  Witness(std::unique_ptr<host::StateSource> source, std::vector<std::string>* calls)
      : source_(std::move(source)), calls_(*calls) {}
  void restart(host::Host& host) override { source_->restart(host); }
  void advance(host::Host& host, double seconds) override {
    calls_.emplace_back("advance");
    source_->advance(host, seconds);
  }
  void write(host::Host& host) override {
    calls_.emplace_back("write");
    source_->write(host);
  }
  void answer(host::Host& host, uint32_t event, int32_t value) override {
    calls_.push_back("answer " + std::to_string(event) + " " + std::to_string(value));
    source_->answer(host, event, value);
  }
  const char* role(uint32_t event) const override { return source_->role(event); }
  host::SourceStatus status() const override { return source_->status(); }
  host::SourceInfo info() const override { return source_->info(); }

 private:
  std::unique_ptr<host::StateSource> source_;
  std::vector<std::string>& calls_;
};

// The played flight and the feed hear a click at the same point of the
// update: as the module sends it, before the update's state is written. The
// sim model's answer shows in that same update; the feed's goes to FlightGear.
TEST(StateSources, TheFlightAndTheFeedHearAClickAtTheSamePointOfTheUpdate) {
  FakeFlightGear flightgear;
  flightgear.set("/controls/gear/brake-parking", 0);
  auto feed = std::make_shared<fg::Feed>(fg::Address{"127.0.0.1", flightgear.port()}, 50);
  feed->start();
  ASSERT_TRUE(eventually([&] { return feed->latest().first > 0; }));  // the brake's state is known
  std::vector<std::string> heard[2];
  std::unique_ptr<host::StateSource> sources[2] = {std::make_unique<host::FlightSource>(host::flight::parse(
                                                       R"({"keyframes": [{"t": 0}, {"t": 60}]})", "test")),
                                                   std::make_unique<host::FeedSource>(feed)};
  for (int s = 0; s < 2; ++s) {
    host::live::Options options;
    options.host = host_test::options(false);
    options.layout =
        host::parse_layout("[Window00]\nsize_mm=200,100\ngauge00=Veltrix_parkbrake, 10,10\n", "at.cfg");
    options.source = std::make_unique<Witness>(std::move(sources[s]), &heard[s]);
    host::live::Session session(std::move(options));
    heard[s].clear();
    const auto& brake = session.places()[0].rects.at(0);
    session.mouse(0, brake.x + 5, brake.y + 5, host::live::MouseAction::kPress, 1);
    session.step();
    ASSERT_EQ(session.snapshot()->events.size(), 1u);
    EXPECT_EQ(session.snapshot()->events[0].role, "parking brake handle");
    if (s == 0) {
      EXPECT_EQ(session.snapshot()->tokens.at(323), 32767) << "the sim model's answer, this update";
    }
  }
  EXPECT_EQ(heard[0], heard[1]);
  EXPECT_EQ(heard[0].front().rfind("answer 65752 ", 0), 0u);
  EXPECT_EQ(heard[0].back(), "write");
  ASSERT_TRUE(eventually([&] { return flightgear.writes().count("/controls/gear/brake-parking"); }));
  EXPECT_EQ(flightgear.writes().at("/controls/gear/brake-parking"), 1);
  feed->stop();
}

// --- A FlightGear gone bad ----------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The kinds of reply a broken or hostile FlightGear sends.
enum class Attack {
  kEndlessBody,     // a length of a terabyte, and bytes to match
  kEndlessChunks,   // chunk after chunk, never the last
  kEndlessHeaders,  // header lines, never the blank line
  kDrip,            // a byte of the status line every tenth of a second
};
constexpr const char* kAttackNames[] = {"EndlessBody", "EndlessChunks", "EndlessHeaders", "Drip"};
void PrintTo(Attack attack, std::ostream* out) { *out << kAttackNames[int(attack)]; }

// A FlightGear on loopback, by hand at the socket, since no HTTP server
// misbehaves on request: it takes the mirror's program and serves good lines
// until turn(), then answers every request, reads and writes alike, with its
// attack, each reply for at most kAttackSeconds. At most kConnections
// connections are served; the rest are closed at once.
class HostileFlightGear {
 public:
  static constexpr double kAttackSeconds = 10;
  static constexpr size_t kConnections = 16;

  explicit HostileFlightGear(Attack attack) : attack_(attack) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("the hostile FlightGear cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~HostileFlightGear() {
    stopping_ = true;
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    close(listener_);
  }
  int port() const { return port_; }
  void turn() { hostile_ = true; }

 private:
  // Waits up to 50 ms for `events` on `fd`; false when the fake stops.
  bool wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    while (!stopping_)
      if (poll(&p, 1, 50) > 0) return true;
    return false;
  }

  void accept_loop() {
    while (wait_for(listener_, POLLIN)) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      if (connections_.size() >= kConnections) {
        close(fd);
        continue;
      }
      connections_.emplace_back([this, fd] {
        while (serve_one(fd)) {
        }
        close(fd);
      });
    }
  }

  bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      if (!wait_for(fd, POLLOUT)) return false;
      const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(size_t(sent));
    }
    return true;
  }

  // Reads one request and answers it; false when the connection is done.
  bool serve_one(int fd) {
    std::string request;
    size_t end = std::string::npos;
    char buffer[4096];
    while ((end = request.find("\r\n\r\n")) == std::string::npos) {
      if (request.size() > 65536 || !wait_for(fd, POLLIN)) return false;
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      request.append(buffer, size_t(got));
    }
    // The body (the mirror's program, a write's value) is read and ignored.
    const size_t length_at = request.find("Content-Length: ");
    const size_t length = length_at < end ? std::stoul(request.substr(length_at + 16)) : 0;
    while (request.size() < end + 4 + length) {
      if (!wait_for(fd, POLLIN)) return false;
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      request.append(buffer, size_t(got));
    }
    if (hostile_) return attack(fd) && false;
    std::string body = "ok.";
    if (request.starts_with("GET /json/sim/panel-feed/line"))
      body = reply_of(line_text(++counter_, line_with({{"/controls/gear/brake-parking", 0}})));
    return send_all(fd,
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }

  bool attack(int fd) {
    const std::string block(64 * 1024, ' ');
    const std::string header_line = "X-Filler: " + std::string(1000, 'a') + "\r\n";
    const std::string chunk = "10000\r\n" + block + "\r\n";
    const auto started = Clock::now();
    bool open = true;
    switch (attack_) {
      case Attack::kEndlessBody:
        open = send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n{\"value\": \"");
        while (open && seconds_since(started) < kAttackSeconds) open = send_all(fd, block);
        break;
      case Attack::kEndlessChunks:
        open = send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        while (open && seconds_since(started) < kAttackSeconds) open = send_all(fd, chunk);
        break;
      case Attack::kEndlessHeaders:
        open = send_all(fd, "HTTP/1.1 200 OK\r\n");
        while (open && seconds_since(started) < kAttackSeconds) open = send_all(fd, header_line);
        break;
      case Attack::kDrip:
        for (char c : std::string("HTTP/1.1 200 OK\r\nX-Drip: ") + std::string(200, 'a')) {
          if (!open || seconds_since(started) >= kAttackSeconds) break;
          open = send_all(fd, std::string_view(&c, 1));
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        break;
    }
    return open;
  }

  Attack attack_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> hostile_{false};
  int counter_ = 0;  // one connection reads the line: the reader's
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // the acceptor's own
};

// The process's peak resident memory since the last reset, in MB.
double peak_resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  return 0;
}
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

class FlightGearAttack : public ::testing::TestWithParam<Attack> {};

}  // namespace

// Whatever FlightGear sends, the feed takes at most kReplyLimits of a reply:
// its memory stays flat (the test process grows by less than kPeakGrowthMb at
// its peak while the attack runs; a reader without limits held gigabytes
// within seconds), the bar shows lost once no new line came for `lost_after`
// on the feed's clock, while the reader is still inside the reply, every
// reply is cut off (an endless one at its size limit, long before the
// deadline; a drip at the deadline) and tried again, and the feed stops
// within a second with both threads in the middle of an attack.
TEST_P(FlightGearAttack, RepliesAreBoundedTheFeedIsLostAndStopsAtOnce) {
  using std::chrono::milliseconds;
  constexpr double kPeakGrowthMb = 16;
  constexpr milliseconds kLostAfter(500);
  const bool drip = GetParam() == Attack::kDrip;
  HostileFlightGear flightgear(GetParam());
  TestClock clock;
  const auto on_clock = [&](auto done) { return eventually_on(clock, done, milliseconds(10)); };
  fg::Feed feed({"127.0.0.1", flightgear.port()}, 50, 0.5, clock);
  feed.start();
  ASSERT_TRUE(on_clock([&] { return feed.state() == fg::State::kLive; }));

  reset_peak_resident();
  const double before = peak_resident_mb();
  flightgear.turn();
  const auto turned = clock.now();
  EXPECT_STREQ(feed.send(key_event::kParkingBrakeHandle, 0),
               "parking brake handle");  // the writer meets the attack too
  ASSERT_TRUE(on_clock([&] { return feed.state() == fg::State::kLost; }));
  // Before the reply's own deadline: the state comes from the clock.
  static_assert(kLostAfter + std::chrono::seconds(1) < fg::kReplyLimits.deadline);
  EXPECT_LT(clock.now() - turned, kLostAfter + std::chrono::seconds(1));
  if (drip) {
    EXPECT_EQ(feed.counters().failures, 0u) << "the reader is still inside the drip";
    clock.advance(fg::kReplyLimits.deadline);
  }
  // Each request cut off and tried again (a drip at its deadline each time:
  // the clock runs faster there).
  ASSERT_TRUE(eventually_on(
      clock, [&] { return feed.counters().failures >= 2; }, milliseconds(drip ? 50 : 10)));
  if (!drip) {
    EXPECT_LT(clock.now() - turned, fg::kReplyLimits.deadline) << "cut off at a size limit";
  }
  EXPECT_EQ(feed.state(), fg::State::kLost);
  EXPECT_LT(peak_resident_mb() - before, kPeakGrowthMb);

  const auto stopping = Clock::now();
  feed.stop();
  EXPECT_LT(seconds_since(stopping), 1.0);
  EXPECT_EQ(feed.counters().writes, 0u);
}

std::string attack_name(const ::testing::TestParamInfo<Attack>& info) {
  return kAttackNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Hostile, FlightGearAttack,
                         ::testing::Values(Attack::kEndlessBody, Attack::kEndlessChunks,
                                           Attack::kEndlessHeaders, Attack::kDrip),
                         attack_name);

// --- A FlightGear flight recorded, flown again without it -------------------------

namespace {

// A token as the gauges read it back from a recording, against what they
// were fed: within the recording's tolerance (angles the short way round).
bool within_tolerance(uint32_t token, double replayed, double fed) {
  if (std::isnan(fed)) return std::isnan(replayed);
  const double turn = host::flight::full_turn(token);
  const double off = turn > 0 ? std::remainder(replayed - fed, turn) : replayed - fed;
  return std::fabs(off) <= host::flight::tolerance(token) + 1e-9 * std::max(1.0, std::fabs(fed));
}

}  // namespace

// A session fed by FlightGear records what its gauges were given; a session
// flying the file, with no FlightGear, gives the gauges the same tokens
// update by update within the tolerance, the pilot's click and FlightGear's
// answer to it included.
TEST(FlightGearFeed, RecordedSessionFliesAgainWithoutFlightGear) {
  const std::string file = ::testing::TempDir() + "fg_recording_" + std::to_string(getpid()) + ".json";
  const std::string panel = "[Window00]\nsize_mm=200,100\ngauge00=Veltrix_parkbrake, 10,10\n";
  std::vector<std::map<uint32_t, double>> fed;  // what each update gave the gauges
  {
    FakeFlightGear flightgear;
    flightgear.set("/controls/gear/brake-parking", 0);
    flightgear.set("/instrumentation/altimeter/setting-inhg", 30.12);
    TestClock clock;
    auto feed = std::make_shared<fg::Feed>(fg::Address{"127.0.0.1", flightgear.port()}, 50, 2.0, clock);
    host::live::Options options;
    options.host = host_test::options(false);
    options.layout = host::parse_layout(panel, "fg.cfg");
    options.source = std::make_unique<host::FeedSource>(feed);
    options.recorder = std::make_unique<host::flight::Recorder>(
        file, host::flight::Recorder::Settings{.description = "stand-in", .flush_seconds = 0.2});
    host::live::Session session(std::move(options));
    fed.push_back(session.snapshot()->tokens);
    feed->start();
    const auto update = [&] {
      session.step();
      fed.push_back(session.snapshot()->tokens);
    };
    ASSERT_TRUE(eventually_on(clock, [&] { return feed->latest().first > 0; }));
    update();
    ASSERT_EQ(session.snapshot()->source.connection, "live");
    // A turn through north in a climb, the bank swinging, a glideslope lost
    // for a while, and a click on the brake that FlightGear answers.
    for (int i = 0; i < 150; ++i) {
      flightgear.set("/orientation/heading-magnetic-deg", std::fmod(340 + 0.5 * i, 360.0));
      flightgear.set("/orientation/roll-deg", 20 * std::sin(i / 15.0));
      flightgear.set("/instrumentation/airspeed-indicator/indicated-speed-kt", 90 + i * 0.2);
      flightgear.set("/instrumentation/altimeter/indicated-altitude-ft", 1000 + i * 3.5);
      flightgear.set("/instrumentation/nav[0]/gs-needle-deflection-norm", i >= 60 && i < 80 ? kNaN : 0.3);
      if (i == 40) {
        const auto& brake = session.places()[0].rects.at(0);
        session.mouse(0, brake.x + 5, brake.y + 5, host::live::MouseAction::kPress, 1);
      }
      // Each update with a line read after the last one.
      const uint64_t taken = feed->latest().first;
      ASSERT_TRUE(eventually_on(clock, [&] { return feed->latest().first > taken; }));
      update();
    }
    ASSERT_TRUE(eventually_on(clock, [&] {
      update();
      return fed.back().at(host::token::kParkingBrake) == 32767;
    })) << "FlightGear pulled the brake";
    session.stop();
    feed->stop();
  }

  const host::flight::Flight recording = host::flight::load(file);
  ASSERT_EQ(recording.events.size(), 1u);
  EXPECT_EQ(recording.events[0].id, 65752u);
  EXPECT_LT(recording.tracks.front().keys.size(), fed.size());  // thinned

  host::live::Options options;
  options.host = host_test::options(false);
  options.layout = host::parse_layout(panel, "fg.cfg");
  options.source = std::make_unique<host::FlightSource>(recording);
  host::live::Session replay(std::move(options));
  size_t compared = 0;
  for (size_t update = 0; update < fed.size(); ++update) {
    if (update > 0) replay.step();
    const std::map<uint32_t, double>& flown = replay.snapshot()->tokens;
    for (const auto& [token, value] : fed[update]) {
      if (token == host::token::kUpdateCounter || host::token::find(token) == nullptr) continue;
      if (token >= host::token::kLocalHours && token <= host::token::kZuluMinutes)
        continue;  // the player's clock
      if (token == host::token::kDay || token == host::token::kMonth || token == host::token::kYear) continue;
      ASSERT_TRUE(flown.count(token)) << token;
      ASSERT_TRUE(within_tolerance(token, flown.at(token), value))
          << "update " << update << ", token " << token << ": " << flown.at(token) << " for " << value;
      ++compared;
    }
  }
  EXPECT_GT(compared, fed.size() * 100);           // every token the feed gives, at every update
  EXPECT_TRUE(replay.snapshot()->events.empty());  // the click is not made again
  std::filesystem::remove(file);
}
