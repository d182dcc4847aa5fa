// The sim model's answer to key events, and scripted flights: interpolation,
// selections, the clock, looping, file errors and the built-in flight.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "host/aircraft/default_flight.h"
#include "host/aircraft/flight_check.h"
#include "host/aircraft/sim.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/drawing/render.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/interpolation.h"
#include "host/flight_files/player.h"
#include "support/json/json_reader.h"
#include "support/units/air_data.h"
#include "tests/host_test_support.h"

namespace key_event = host::key_event;

namespace {

using host::Host;

// A host whose key events the sim model answers, at a sea-level pressure.
struct SimHost : Host {
  // The base is built first, so the model gets a host that is already whole, and the model is
  // handed over to that host as its key event sink. The pressure is what BARO SET writes; a test
  // that also plays a flight must give the flight the same sea-level pressure, or the setting and
  // the altimeter disagree.
  explicit SimHost(double sea_level_pressure = host::air::kStandardPressure)
      : Host(host_test::options(false)) {
    set_key_event_sink(std::make_unique<host::sim::Model>(*this, sea_level_pressure));
  }
};

// --- Sim model -------------------------------------------------------------------

struct SimCase {
  // Doubles as the test's name, so two rows of the table must not come out with the same name:
  // googletest refuses duplicates.
  const char* what;
  uint32_t token;
  // Set before the event. The radio rows give binary-coded words here, written in hexadecimal so
  // that the digits of the frequency can be read off.
  double before;
  uint32_t event;
  double after;
};

// Found by googletest through the argument's namespace, so it has to stay beside SimCase. Without
// it a failure would print the struct as raw bytes.
void PrintTo(const SimCase& c, std::ostream* os) { *os << c.what; }

// Carries no state of its own: the host is built inside the test body, so no row sees tokens left
// by another.
class SimRule : public ::testing::TestWithParam<SimCase> {};

// One event is sent and the same token is read back. The host's pressure of 30.05 differs from the
// 29.5 the BARO SET row starts at, so that row passes when the model writes the pressure it was
// given.
TEST_P(SimRule, ChangesItsToken) {
  const SimCase& c = GetParam();
  SimHost host(30.05);
  host.set_token(c.token, c.before);
  host.on_key_event(c.event, 0);
  // The tolerance is for the trim steps and the Mach step, such as 0.02 - 0.005, which binary
  // fractions do not hold exactly. The binary-coded words are whole numbers and come out exact.
  EXPECT_NEAR(host.token(c.token), c.after, 1e-9) << c.what;
}

// The radio words leave out the leading 1 and the last 5 of a frequency: 0x1802 is 118.025, and 25
// kHz up is 118.050, 0x1805, then 118.075, 0x1807. The kHz knob wraps without touching the MHz
// (0x1897 to 0x1800). A digit's key never carries into its neighbour: ADF 0x0349 goes to 0x0340.
// Transponder digits run from 0 to 7. Values past a word's range, and NaN, count as 0x80000000 and
// are stepped from there. Targets stop at their limit even from between steps: 29950 + 100 gives
// 30000.
INSTANTIATE_TEST_SUITE_P(
    Table, SimRule,
    ::testing::Values(
        SimCase{"parking brake pulled", 323, 0, key_event::kParkingBrakeHandle, 32767},
        SimCase{"parking brake released", 323, 32767, key_event::kParkingBrakeHandle, 0},
        SimCase{"water rudder down", 903, 0, key_event::kWaterRudderKnob, 1},
        SimCase{"NAV/GPS to GPS", 848, 0, key_event::kVor1InputNavGps, 1},
        SimCase{"NAV/GPS back to NAV", 848, 1, key_event::kVor1InputNavGps, 0},
        SimCase{"BARO SET: sea-level pressure", 76, 29.5, key_event::kBaroSetButton, 30.05},
        SimCase{"aileron trim left", 785, 0, key_event::kAileronTrimLeft, -0.005},
        SimCase{"rudder trim right", 787, 0, key_event::kRudderTrimRight, 0.005},
        SimCase{"rudder trim at its limit", 787, 0.26, key_event::kRudderTrimRight, 0.26},
        SimCase{"elevator trim down", 783, 0.02, key_event::kElevatorTrimDown, 0.015},
        SimCase{"elevator trim up", 783, 0.02, key_event::kElevatorTrimUp, 0.025},
        // The autopilot's buttons are its mode logic's (piloted_flight_test.cpp); Y/D is a switch.
        SimCase{"Y/D", 114, 0, key_event::kAutopilotYdButton, 1},
        SimCase{"airspeed target up", 116, 160, key_event::kAirspeedTargetUp, 161},
        SimCase{"airspeed target at its top", 116, 250, key_event::kAirspeedTargetUp, 250},
        SimCase{"Mach target down", 118, 0.3, key_event::kMachTargetDown, 0.29},
        SimCase{"altitude target up", 109, 3000, key_event::kAltitudeTargetUp, 3100},
        SimCase{"altitude target at its top", 109, 29950, key_event::kAltitudeTargetUp, 30000},
        SimCase{"altitude target down", 109, 0, key_event::kAltitudeTargetDown, 0},
        SimCase{"vertical speed down", 120, 0, key_event::kVerticalSpeedTargetDown, -100},
        SimCase{"vertical speed at its bottom", 120, -3000, key_event::kVerticalSpeedTargetDown, -3000},
        SimCase{"heading bug wraps up", 107, 359, key_event::kHeadingKnobRight, 0},
        SimCase{"heading bug wraps down", 107, 0, key_event::kHeadingKnobLeft, 359},
        SimCase{"course wraps", 854, 359, key_event::kCourseKnobRight, 0},
        // Radios, binary-coded: COM 118 … 136 in 25 kHz, NAV 108 … 117.95 in 50 kHz, both wrapping.
        SimCase{"COM 1 MHz up wraps", 617, 0x3695, key_event::kCom1StandbyMhzUp, 0x1895},
        SimCase{"COM 1 MHz down wraps", 617, 0x1810, key_event::kCom1StandbyMhzDown, 0x3610},
        SimCase{"COM 1 25 kHz up from .02", 617, 0x1802, key_event::kCom1StandbyKhzUp, 0x1805},
        SimCase{"COM 1 25 kHz up from .05", 617, 0x1805, key_event::kCom1StandbyKhzUp, 0x1807},
        SimCase{"COM 1 25 kHz up wraps in the MHz", 617, 0x1897, key_event::kCom1StandbyKhzUp, 0x1800},
        SimCase{"COM 1 25 kHz down wraps", 617, 0x1800, key_event::kCom1StandbyKhzDown, 0x1897},
        SimCase{"COM 2 kHz up", 871, 0x2110, key_event::kCom2StandbyKhzUp, 0x2112},
        SimCase{"COM 2 MHz down", 871, 0x2110, key_event::kCom2StandbyMhzDown, 0x2010},
        SimCase{"NAV 1 50 kHz up wraps", 872, 0x1795, key_event::kNav1StandbyKhzUp, 0x1700},
        SimCase{"NAV 1 MHz up wraps", 872, 0x1750, key_event::kNav1StandbyMhzUp, 0x0850},
        SimCase{"NAV 2 kHz down", 873, 0x0950, key_event::kNav2StandbyKhzDown, 0x0945},
        SimCase{"NAV 2 MHz down wraps", 873, 0x0850, key_event::kNav2StandbyMhzDown, 0x1750},
        SimCase{"transponder digit 1 wraps", 38, 0x7200, key_event::kTransponderDigit1Up, 0x0200},
        SimCase{"transponder digit 4 down wraps", 38, 0x1200, key_event::kTransponderDigit4Down, 0x1207},
        SimCase{"transponder digit 2 up", 38, 0x1200, key_event::kTransponderDigit2Up, 0x1300},
        SimCase{"ADF digit 3 wraps", 16, 0x0349, key_event::kAdfDigit3Up, 0x0340},
        SimCase{"ADF digit 1 down", 16, 0x0345, key_event::kAdfDigit1Down, 0x0245},
        // A value no word holds is stepped as the word the radio stack is given for it.
        SimCase{"ADF digit of 9.3e18", 16, 9.3e18, key_event::kAdfDigit3Up, 0x80000001},
        SimCase{"transponder digit of NaN", 38, std::nan(""), key_event::kTransponderDigit1Up, 0x80001000},
        SimCase{"audio MKR light", 881, 0, key_event::kAudioMkrButton, 1},
        SimCase{"audio CM1 light off", 874, 1, key_event::kAudioCm1Button, 0}),
    [](const ::testing::TestParamInfo<SimCase>& info) {
      // googletest takes only letters, digits and underscores in such a name, so the words are
      // turned into one first.
      return host_test::name_from_words(info.param.what);
    });

// Covers the four radios that have an active and a standby word, each with its own swap event.
TEST(SimModel, SwapsActiveAndStandby) {
  SimHost host;
  // A row is the active and standby tokens, then the event. The event sits in a pair with an
  // unused 0 because both elements of a row must have the same type.
  const std::pair<uint32_t, uint32_t> pairs[][2] = {{{23, 617}, {key_event::kCom1Swap, 0}},
                                                    {{870, 871}, {key_event::kCom2Swap, 0}},
                                                    {{24, 872}, {key_event::kNav1Swap, 0}},
                                                    {{27, 873}, {key_event::kNav2Swap, 0}}};
  for (const auto& [tokens, event] : pairs) {
    // The two words differ, so a swap that copied in one direction would leave both tokens equal
    // and fail one of the checks. They are COM frequencies for the NAV rows too: a swap moves the
    // words as they are, with no check of the band.
    host.set_token(tokens.first, 0x2280);
    host.set_token(tokens.second, 0x1895);
    host.on_key_event(event.first, 0);
    EXPECT_EQ(host.token(tokens.first), 0x1895) << event.first;
    EXPECT_EQ(host.token(tokens.second), 0x2280) << event.first;
  }
}

// Asks the model's lookup and its answer directly, past the host's key event path, so that the
// empty event list at the end shows that answering adds nothing to it.
TEST(SimModel, EventsWithoutARoleChangeNothing) {
  SimHost host;
  host.set_token(103, 1);
  // The brake help axes and the disconnect events other than AP and FD.
  for (uint32_t event : {65786u, 65820u, 65821u, 65819u, 65815u, 65814u, 65818u, 65817u, 66070u, 66104u}) {
    // The lookup and the answer must agree: an event with no entry gives a null pointer, and
    // answering it reports false rather than failing.
    EXPECT_EQ(host::sim::find(event), nullptr) << event;
    EXPECT_FALSE(host::sim::answer(host, event)) << event;
  }
  // Set to 1 beforehand, so an event that switched it off or toggled it would show here.
  EXPECT_EQ(host.token(103), 1);
  EXPECT_EQ(host.events().size(), 0u);
}

// --- Flights ---------------------------------------------------------------------

host::flight::Flight parse(const std::string& text) { return host::flight::parse(text, "test.flight.json"); }

// Two things could go wrong between keyframes: a dip on the way up, and a bulge past 100 where the
// climb meets the flat leg. A curve drawn smoothly through the points without limiting its slopes
// would show the second.
TEST(Flight, InterpolatesSmoothlyWithoutOvershoot) {
  const auto flight = parse(R"({"keyframes": [{"t": 0, "tokens": {"61": 0}}, {"t": 10, "tokens": {"61": 100}},
                                              {"t": 20, "tokens": {"61": 100}}, {"t": 30, "tokens": {"61": 40}}]})");
  // One token in the keyframes makes one track, so index 0 is token 61. The unqualified value_at
  // below is found through the namespace of the track.
  const host::flight::Track& ias = flight.tracks.at(0);
  // Outside the keyframes the end values hold: 0 before the first, 40 after the last at 30 s. On a
  // keyframe the value is exactly the one written.
  EXPECT_EQ(value_at(ias, -5), 0);
  EXPECT_EQ(value_at(ias, 10), 100);
  EXPECT_EQ(value_at(ias, 40), 40);
  double last = -1;
  // Steps of 0.25 are exact in binary, so the loop does reach 10, the keyframe itself. The start
  // of -1 lets the first value, 0, pass.
  for (double t = 0; t <= 10; t += 0.25) {
    const double v = value_at(ias, t);
    EXPECT_GE(v, last) << t;  // rising all the way
    EXPECT_LE(v, 100) << t;
    last = v;
  }
  for (double t = 10; t <= 20; t += 0.5)
    EXPECT_NEAR(value_at(ias, t), 100, 1e-9) << t;  // a flat leg stays flat
  // With no duration in the file, the time of the last keyframe is the flight's length.
  EXPECT_EQ(flight.duration, 30);
}

// The two tokens need different treatment in the same flight: a heading is interpolated around the
// circle, while a binary-coded frequency keeps its value until the next keyframe.
TEST(Flight, HeadingsTurnTheShortWayAndBinaryCodedWordsStep) {
  const auto flight = parse(R"({"keyframes": [{"t": 0, "tokens": {"84": 350, "24": "0x1130"}},
                                              {"t": 10, "tokens": {"84": 10, "24": "0x1090"}}]})");
  for (const auto& track : flight.tracks) {
    if (track.token == 84) {
      // From 350 to 10 the short way is 20 degrees through north, so halfway is 0. Plain
      // interpolation of the numbers would give 180, the opposite heading. The value must come
      // back as 0 and not 360.
      EXPECT_NEAR(value_at(track, 5), 0, 1e-9);
      for (double t = 0; t <= 10; t += 0.5) {
        const double h = value_at(track, t);
        EXPECT_TRUE(h >= 350 || h <= 10) << t << ": " << h;
        EXPECT_LT(h, 360);
      }
    } else {
      // A word between the two would not be a frequency: halfway from 0x1130 to 0x1090 is 0x10E0,
      // and E is no decimal digit. The step comes at the keyframe's own time, not before it.
      EXPECT_EQ(value_at(track, 9.9), 0x1130);
      EXPECT_EQ(value_at(track, 10), 0x1090);
    }
  }
}

// A selection is written when the flight's time passes it, unlike a track's value, so a pilot's
// change in between stands. The times here run 0, 2, 5, 9.5, then 10.5, which the length of 10
// turns into 0.5.
TEST(Flight, SelectionsAreWrittenOnceAndAgainAfterTheLoop) {
  SimHost host;
  host::flight::Player player(parse(R"({"duration": 10, "keyframes": [
      {"t": 0, "set": {"323": 32767}}, {"t": 5, "set": {"103": 1}}]})"));
  // Writes the selections at time 0 itself, with no advance needed.
  player.restart(host);
  EXPECT_EQ(host.token(323), 32767);
  host.on_key_event(key_event::kParkingBrakeHandle, 0);  // the pilot releases the brake
  player.advance(host, 2);
  EXPECT_EQ(host.token(323), 0);  // the flight does not undo it
  EXPECT_EQ(host.token(103), 0);
  // Lands exactly on 5 s: a selection at the very moment an advance ends is written by that
  // advance, and the later one from 5 to 9.5 must not write it again.
  player.advance(host, 3);
  EXPECT_EQ(host.token(103), 1);
  host.set_token(103, 0);
  player.advance(host, 4.5);
  EXPECT_EQ(host.token(103), 0);  // passed once only
  // Going over the end also passes the selections at the start, so the brake the pilot released is
  // set once more.
  player.advance(host, 1);        // past the end: the flight starts over
  EXPECT_NEAR(player.time(), 0.5, 1e-9);
  EXPECT_EQ(host.token(323), 32767);
}

// The counter, token 1, goes up with each write and not with the advance between them, while the
// clock tokens follow the flight's time added to the start times in the file.
TEST(Flight, ClockTokensFollowTheTimeOfDayAndTheCounterCountsUpdates) {
  Host host(host_test::options(false));
  host::flight::Player player(parse(R"({"duration": 60, "clock": {"local": "23:59:50", "utc": "04:59:50",
      "date": "2026-12-31"}, "keyframes": [{"t": 0, "tokens": {"61": 0}}]})"));
  player.restart(host);
  player.write(host);
  EXPECT_EQ(host.token(3), 23);
  EXPECT_EQ(host.token(5), 50);
  EXPECT_EQ(host.token(1), 1);
  // 23:59:50 and 15.5 s is 00:00:05.5 of the next day. The seconds token shows the whole seconds,
  // 5, and 31 December 2026 becomes 1 January 2027. UTC goes from 04:59:50 to 05:00:05 and passes
  // no midnight, so the date follows the local time.
  player.advance(host, 15.5);
  player.write(host);
  EXPECT_EQ(host.token(3), 0);
  EXPECT_EQ(host.token(4), 0);
  EXPECT_EQ(host.token(5), 5);
  EXPECT_EQ(host.token(6), 5);
  EXPECT_EQ(host.token(7), 0);
  EXPECT_EQ(host.token(745), 1);
  EXPECT_EQ(host.token(746), 1);
  EXPECT_EQ(host.token(747), 2027);
  EXPECT_EQ(host.token(1), 2);
}

// Each message must name its place, stay on one line and stay short whatever the file holds. The
// huge inputs are there for the last of these: a message that quoted them whole would run to
// megabytes.
TEST(Flight, BadFilesGiveOneLineNamingThePlace) {
  // Nesting a million deep, and text a message would echo whole (a 4 MB
  // string the parser stops in, a long field name, key, time or phase).
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  // The lists begin inside a token's value, so the depth counts the objects and the list around
  // them as well. The path in the message shows where the nesting went too deep.
  const std::string deep_value = R"({"keyframes": [{"t": 0, "tokens": {"61": )" + deep + "}}]}";
  // 15 << 20 is the 15728640 bytes the message gives: the length is told, not the text.
  const std::string long_phase =
      R"({"keyframes": [{"t": 0, "phase": ")" + std::string(15 << 20, 'P') + R"("}, {"t": 1}]})";
  // 17 << 10 is 17408, just above the 16 KiB (16384 bytes) that a description may have.
  const std::string long_description =
      R"({"description": ")" + std::string(17 << 10, 'D') + R"(", "keyframes": [{"t": 1}]})";
  // The opening up to and including the quote is 16 characters, so with 4000000 letters the text
  // ends at column 4000016 and the parser fails one further, at the 4000017 expected below.
  const std::string unterminated = R"({"keyframes": [")" + std::string(4000000, 'A');
  const std::string long_field = R"({")" + std::string(1000000, 'k') + R"(": 1, "keyframes": [{"t": 1}]})";
  // Digits throughout, so this key is refused for its size, where "airspeed" further down is
  // refused for not being a number.
  const std::string long_key =
      R"({"keyframes": [{"t": 0, "tokens": {")" + std::string(100000, '1') + R"(": 1}}]})";
  const std::string long_time =
      R"({"clock": {"local": ")" + std::string(4000000, '9') + R"("}, "keyframes": [{"t": 1}]})";
  // The expected text is looked for anywhere in the message, so an entry may leave out the file
  // name or the end. Entries that begin with test.flight.json rely on the name the parse helper
  // passes.
  const std::pair<std::string, const char*> cases[] = {
      {deep_value,
       "test.flight.json: lists and objects are nested more than 64 deep, at /keyframes/0/tokens/61/0/0"},
      {R"({"keyframes": [{"t": [[0]]}]})",
       "keyframe 1: \"t\" must be a number from 0.0 to 86400.0, not a nested list"},
      {long_phase, "keyframe 1: \"phase\" is at most 64 bytes, not 15728640 bytes"},
      {long_description, "test.flight.json: \"description\" is at most 16 KiB, not 17408 bytes"},
      {unterminated,
       "not valid JSON: parse error at line 1, column 4000017: syntax error while parsing value - "
       "invalid string: missing closing quote; last read: '\"AAAA"},
      {long_field, "unknown field \"kkkk"},
      {long_key, "keyframe 1: token keys are decimal token numbers from 1 to 4294967295, not \"1111"},
      {long_time, "clock: local: a time of day is written \"HH:MM:SS\", not \"9999"},
      {"{", "test.flight.json: not valid JSON"},
      {"[]", "test.flight.json: a flight is a JSON object"},
      {R"({"keyframes": []})", "\"keyframes\" must be a non-empty list"},
      {R"({"keyframes": [{"t": 0}], "speed": 2})", "unknown field \"speed\""},
      {R"({"keyframes": [{"tokens": {"61": 1}}]})", "keyframe 1: \"t\" (seconds from the start) is missing"},
      {R"({"keyframes": [{"t": -1}]})", "keyframe 1: \"t\" must be a number from 0"},
      {R"({"keyframes": [{"t": 0, "tokens": {"airspeed": 1}}]})",
       "keyframe 1: token keys are decimal token numbers"},
      {R"({"keyframes": [{"t": 0, "tokens": {"61": "fast"}}]})",
       "keyframe 1: token 61: bad token value \"fast\""},
      {R"({"keyframes": [{"t": 5, "tokens": {"61": 1}}, {"t": 2, "tokens": {"61": 2}}]})",
       "keyframe 2: token 61: keyframes must follow in time"},
      {R"({"keyframes": [{"t": 0, "set": {"61": 1}}]})", "the flight has no length"},
      {R"({"clock": {"local": "25:00:00"}, "keyframes": [{"t": 1}]})",
       "clock: local: a time of day is written"},
      {R"({"clock": {"date": "2026-02-30"}, "keyframes": [{"t": 1}]})",
       "clock: date: a date is written \"YYYY-MM-DD\""},
      // A key given twice: the parser alone keeps the last one.
      {R"({"duration": 5, "keyframes": [{"t": 0}], "duration": 9})",
       "test.flight.json: key \"duration\" is given twice"},
      {R"({"keyframes": [{"t": 0, "tokens": {"61": 1}}, {"t": 1, "tokens": {"61": 2, "84": 1, "61": 3}}]})",
       "test.flight.json: key \"61\" is given twice in /keyframes/1/tokens"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      // The result is not needed. An exception of another type than FlightError is not caught
      // here, and googletest reports it as a failure of the test.
      parse(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const host::flight::FlightError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
      // Together with the search above this proves the quoted text was cut: the expected fragments
      // end after a few repeated letters, and the bound keeps the rest from following.
      EXPECT_LT(std::string(e.what()).size(), 300U) << e.what();
    }
  }
}

// The strict reader builds the same document as a plain parse, up to its
// bounds: nesting as deep as the limit is taken, one level more refused;
// a key is refused only when given twice in the same object.
TEST(JsonReader, TakesWhatIsInBoundsAndNamesWhereItIsNot) {
  // Built from the limit's own constant, but the message expected below has the number 64 written
  // out, so changing the constant means changing that text too.
  const std::string at_limit =
      std::string(host::kJsonDepthLimit, '[') + std::string(host::kJsonDepthLimit, ']');
  // The key "a" stands in the outer object and again in the one under "d", which is no duplicate.
  // The rest covers the other kinds of value: null, true, a fraction, a negative number and a
  // string.
  const std::string legal = R"({"a": [1, {"b": "x", "c": null}, [true, 2.5]], "d": {"a": 1}, "e": -3})";
  EXPECT_EQ(host::read_json(legal), nlohmann::json::parse(legal));
  EXPECT_EQ(host::read_json(at_limit), nlohmann::json::parse(at_limit));
  const std::pair<std::string, const char*> refused[] = {
      {"[" + at_limit + "]", "lists and objects are nested more than 64 deep, at /0/0/0"},
      {R"({"a": 1, "a": 2})", "key \"a\" is given twice"},
      {R"({"list": [{"k": 1}, {"k": 2, "k": 3}]})", "key \"k\" is given twice in /list/1"},
      {R"({"a": {"b": [0, 1, {"c": 1, "c": 1}]}})", "key \"c\" is given twice in /a/b/2"},
  };
  for (const auto& [text, message] : refused) {
    try {
      host::read_json(text);
      ADD_FAILURE() << "accepted: " << text.substr(0, 80);
    } catch (const host::JsonReadError& e) {
      // Such texts are valid JSON refused for their depth or a repeated key, so they must not be
      // marked as syntax errors.
      EXPECT_FALSE(e.syntax);
      // rfind from position 0 tests that the message begins with the text, so the long path of the
      // nesting case need not be written out in full.
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

// The checks are loose on purpose, so that the file can be edited without changing them; whether
// its values agree with each other is tested further down. A file that is not there raises the
// same error type as one with bad contents.
TEST(Flight, SampleFlightFileLoads) {
  const auto flight = host::flight::load(PROJECT_DIR "/scenarios/bay_hop.flight.json");
  EXPECT_GT(flight.duration, 30);
  EXPECT_FALSE(flight.tracks.empty());
  EXPECT_FALSE(flight.phases.empty());
  EXPECT_THROW(host::flight::load(PROJECT_DIR "/scenarios/no_such.flight.json"), host::flight::FlightError);
}

// Every token a gauge of the panel reads, as the gauges' definitions name them.
constexpr uint32_t kTokensGaugesRead[] = {
    // clock, engine displays, annunciator
    3, 4, 5, 6, 7, 745, 746, 747, 626, 128, 631, 700, 404, 627, 567, 561, 562, 761, 762, 732, 638, 791, 832,
    304, 303, 325, 326, 327, 328, 907, 783, 787, 785, 332, 333, 334, 903, 752, 751, 887, 564, 566, 563, 67,
    68, 641, 868, 322, 323, 382, 824, 378, 904, 13,
    // primary flight display
    80, 78, 792, 793, 794, 69, 49, 848, 44, 41, 40, 837, 61, 64, 116, 115, 118, 117, 63, 74, 109, 108, 76,
    614, 556, 120, 344, 343, 84, 800, 350, 349, 351,
    // HSI, autopilot, radios, utility strip, trim panel
    854, 107, 31, 32, 39, 35, 36, 59, 20, 58, 835, 836, 354, 106, 103, 105, 112, 113, 104, 114, 18, 16, 23,
    24, 27, 38, 617, 870, 871, 872, 873, 874, 875, 876, 877, 878, 879, 880, 881, 60, 1};

// A token counts as driven when a track or a selection of the flight names it. The clock and
// counter tokens appear in neither, as the player writes them itself, so the set starts with them.
// A token added to the gauges' list needs one of the three.
TEST(DefaultFlight, DrivesEveryTokenTheGaugesRead) {
  const auto flight = host::flight::default_flight();
  std::set<uint32_t> driven = {1, 3, 4, 5, 6, 7, 745, 746, 747};  // the player's clock and counter
  for (const auto& track : flight.tracks) driven.insert(track.token);
  for (const auto& selection : flight.selections) driven.insert(selection.token);
  for (uint32_t token : kTokensGaugesRead) EXPECT_TRUE(driven.count(token)) << "token " << token;
}

// A jump in a value would show as a jerk of a needle or tape. The limits are per update: 1.5 for
// token 61 at 18 updates a second allows 27 in one second.
TEST(DefaultFlight, ChangesSmoothlyFromUpdateToUpdate) {
  const auto flight = host::flight::default_flight();
  // Largest change per update at 18 updates a second.
  const std::pair<uint32_t, double> limits[] = {{61, 1.5}, {74, 10},  {84, 1}, {80, 1}, {78, 0.5},
                                                {626, 2},  {631, 20}, {40, 3}, {41, 3}, {556, 2}};
  for (const auto& track : flight.tracks) {
    for (const auto& [token, limit] : limits) {
      if (track.token != token) continue;
      double last = value_at(track, 0);
      for (double t = 1 / 18.0; t < flight.duration; t += 1 / 18.0) {
        const double v = value_at(track, t);
        double step = std::fabs(v - last);
        // A heading that goes from 359 to 1 differs by -358 as a number. The remainder by 360
        // makes that 2, the turn really made.
        if (token == 84) step = std::fabs(std::remainder(v - last, 360.0));
        EXPECT_LE(step, limit) << "token " << token << " at " << t;
        last = v;
      }
    }
  }
  // Flags and positions stay in their ranges.
  for (const auto& track : flight.tracks) {
    for (double t = 0; t < flight.duration; t += 0.5) {
      const double v = value_at(track, t);
      // Ends the test at once: a NaN would make the comparisons below fail without telling why.
      ASSERT_TRUE(std::isfinite(v)) << track.token;
      if (track.token == 614) {
        // The factor turns metres to feet, so the token is in metres: 2.1336 m is 7 ft, which less
        // 8 is the -1 still allowed.
        EXPECT_GE(v * 3.28084 - 8, -1) << t;  // radar height not below the water
      }
      if (track.token == 61) {
        EXPECT_GE(v, -0.5) << t;
      }
    }
  }
}

// --- A flight consistent with itself ----------------------------------------------

std::string findings(const std::vector<host::flight::Broken>& broken) {
  // Stays empty for no findings; otherwise it has a line for each, with time, relation and detail.
  std::string text;
  for (const auto& b : broken) text += std::to_string(b.time) + " s " + b.relation + ": " + b.detail + "\n";
  return text;
}

TEST(DefaultFlight, IsConsistentWithItselfAndSoIsTheSampleFile) {
  // Both flights are made before the loop begins, so a sample file that cannot be loaded ends the
  // test before either is checked.
  for (const auto& flight :
       {host::flight::default_flight(), host::flight::load(PROJECT_DIR "/scenarios/bay_hop.flight.json")}) {
    const auto broken = host::flight::check(flight);
    // The text after a googletest check is put together only when the check fails, so findings
    // costs nothing on success.
    EXPECT_TRUE(broken.empty()) << flight.name << ":\n" << findings(broken);
  }
}

// Tokens written as JSON members (", \"832\": 70"), each taking the place of
// the same key in `base`, so that a case changes a value rather than giving
// its key twice.
std::string members(std::string base, const std::string& changes) {
  // The changes must be empty or begin with a comma, which is cut off here. With "832" at 61.733
  // in the base and a change of 70, update leaves one "832" of 70; joining the texts would give
  // the key twice, which the flight reader refuses. A key not in the base is added.
  auto object = nlohmann::json::parse("{" + base + "}");
  if (!changes.empty()) object.update(nlohmann::json::parse("{" + changes.substr(1) + "}"));
  const std::string text = object.dump();
  // Takes the outer braces off again, so the caller can set the members into its own object. The
  // order of the keys may change, which means nothing in JSON.
  return text.substr(1, text.size() - 2);
}

// A small flight in level flight, 120 kt true (Mach 0.1814 at 15 °C) east
// in calm air, that keeps every relation; each case changes it to break one.
std::string small_flight(const std::string& start, const std::string& end, const std::string& set = "") {
  // The first two arguments change the tokens at 0 s and at 20 s, the third the selections at 0 s.
  // A token given at the start alone keeps its value to the end, so one change is enough to break
  // a relation throughout. The numbers agree: 120 kt is 61.733 m/s, and 1.5708 is 90 degrees in
  // radians.
  return R"({"duration": 20, "keyframes": [
      {"t": 0, "tokens": {)" +
         members(R"("61": 120, "64": 3715.5, "800": 15, "832": 61.733, "836": 1.5708, "84": 90,
                    "74": 1000, "556": 0, "31": 10, "32": 0)",
                 start) +
         R"(}, "set": {)" + members(R"("76": 29.92, "60": 0)", set) + R"(}},
      {"t": 20, "tokens": {)" +
         members(R"("84": 90)", end) + "}}]}";
}

// The unchanged flight is checked first: if it had a finding of its own, a case could pass without
// its change having broken anything.
TEST(FlightCheck, ReportsEachBrokenRelationWithItsTime) {
  EXPECT_TRUE(host::flight::check(parse(small_flight("", ""))).empty())
      << findings(host::flight::check(parse(small_flight("", ""))));
  // The relation is the exact name the checker gives. The changes are plainly too large to be
  // rounding: heading 90 to 120 in 20 s is 1.5 degrees a second with wings level, and 1000 to 1200
  // ft is 600 ft a minute at no vertical speed. The last case keeps the DME in order, 0.6667 nm in
  // 20 s being 120 kt, so that the needle is what disagrees.
  const struct {
    const char* what;
    std::string flight;
    const char* relation;
  } cases[] = {
      {"ground speed above the airspeed in calm air", small_flight(R"(, "832": 70)", ""), "ground speed"},
      {"a tailwind the ground speed ignores", small_flight(R"(, "343": 20, "344": 270)", ""), "ground speed"},
      {"heading turning wings level", small_flight("", R"(, "84": 120)"), "turn rate"},
      {"banked 20 degrees right, heading steady", small_flight(R"(, "80": -20)", ""), "turn rate"},
      {"vertical speed while level", small_flight(R"(, "556": 10)", ""), "vertical speed"},
      {"climbing at no vertical speed", small_flight("", R"(, "74": 1200)"), "vertical speed"},
      {"the altimeter at 1000 ft on the water", small_flight("", "", R"(, "60": 1)"), "altimeter"},
      {"bars banked, aircraft level", small_flight(R"(, "794": -20)", "", R"(, "792": 1)"),
       "flight director"},
      {"DME closing with no DME speed", small_flight("", R"(, "31": 9)"), "NAV 1 DME speed"},
      {"cross-track drifting on the desired track",
       small_flight(R"(, "837": 0)", R"(, "837": 500)", R"(, "848": 1, "854": 90)"), "GPS cross-track"},
      {"a NAV 1 signal on 109.00, where no station sends",
       small_flight("", "", R"(, "49": 1, "24": "0x0900")"), "NAV 1 signal"},
      {"NAV 1 on the VOR/DME 45 nm out, beyond its range",
       small_flight(R"(, "31": 45)", R"(, "31": 45)", R"(, "49": 1, "24": "0x1300")"), "NAV 1 signal"},
      {"NAV 2 on 111.50, a localizer channel nothing sends on",
       small_flight("", "", R"(, "58": 1, "27": "0x1150")"), "NAV 2 signal"},
      {"an ADF bearing on 346 kHz", small_flight("", "", R"(, "20": 1, "16": "0x0346")"), "ADF signal"},
      {"flown straight out along the course 090 from the VOR, the needle at full scale",
       small_flight(R"(, "32": 120, "40": 127)", R"(, "31": 10.6667)",
                    R"(, "49": 1, "24": "0x1300", "854": 90)"),
       "NAV 1 course"},
  };
  for (const auto& c : cases) {
    const auto broken = host::flight::check(parse(c.flight));
    // One finding of the expected relation is enough, and others may come with it, as one changed
    // value can break several. Its time must lie inside the flight, not at either end, and it must
    // have some detail to show.
    const bool named = std::any_of(broken.begin(), broken.end(), [&](const auto& b) {
      return b.relation == c.relation && b.time > 0 && b.time < 20 && !b.detail.empty();
    });
    EXPECT_TRUE(named) << c.what << ":\n" << findings(broken);
  }
}

// The altimeter follows BARO SET: 29.92 to the sea-level pressure of 30.05
// puts it up 130 ft, to the aircraft's altitude above the sea.
TEST(Flight, AltimeterFollowsTheBarometricSetting) {
  // The pressure is given twice, here for the BARO SET key and below for the flight. They must be
  // equal for the altimeter to end at 3000.
  SimHost host(30.05);
  host::flight::Player player(parse(R"({"sea_level_pressure": 30.05, "duration": 10, "keyframes": [
      {"t": 0, "tokens": {"74": 3000}, "set": {"76": 29.92}}]})"));
  player.restart(host);
  player.write(host);
  // The flight's 3000 is the altitude above the sea. The setting is 0.13 inches too low, at about
  // 1000 ft an inch that is 130 ft, so the altimeter shows 2870.
  EXPECT_NEAR(host.token(host::token::kIndicatedAltitude), 2870, 1e-6);
  host.on_key_event(key_event::kBaroSetButton, 0);  // BARO SET
  // The selection of 29.92 at 0 s is already passed, so going on does not take back the pilot's
  // setting.
  player.advance(host, 1);
  player.write(host);
  EXPECT_NEAR(host.token(host::token::kBaroSetting), 30.05, 1e-9);
  EXPECT_NEAR(host.token(host::token::kIndicatedAltitude), 3000, 1e-6);

  // A flight that never sets the altimeter flies it at the sea-level pressure.
  Host unset(host_test::options(false));
  // The bare second keyframe gives the flight its length of 5 s; a flight without one is refused.
  host::flight::Player plain(
      parse(R"({"sea_level_pressure": 29.5, "keyframes": [{"t": 0, "tokens": {"74": 1200}}, {"t": 5}]})"));
  plain.restart(unset);
  plain.write(unset);
  EXPECT_EQ(unset.token(host::token::kBaroSetting), 29.5);
  EXPECT_NEAR(unset.token(host::token::kIndicatedAltitude), 1200, 1e-6);
}

// The autopilot holds the altitude the altimeter reads: level under ALT hold,
// the altimeter shows the selected altitude at whatever setting the flight
// flies, and once the altimeter is set for the approach it reads 0 ft on the
// water after the landing.
TEST(DefaultFlight, AltitudeHoldLevelsAtTheSelectedReading) {
  Host host(host_test::options(false));
  host::flight::Player player(host::flight::default_flight());
  player.restart(host);
  const double duration = player.flight().duration;
  // ALT is lit from the climb on (armed, then holding): level for three
  // seconds under it, the aircraft holds the selected altitude.
  struct Second {
    // Both are judged at the moment of sampling: alt means the autopilot is engaged with altitude
    // hold lit, level means hardly any vertical speed.
    bool alt, level;
    double altitude, target, setting;
  };
  // Gathered first and judged afterwards, because a moment is judged with the one three seconds
  // later.
  std::vector<Second> seconds;
  // Stops a second before the end, so that the last advance does not start the flight over and mix
  // in values from its beginning.
  for (double t = 0; t + 1 < duration; t += 1) {
    // Tokens follow the player's time only when written, so the order is write, read, advance.
    player.write(host);
    const auto token = [&](uint32_t id) { return host.token(id); };
    seconds.push_back({token(host::token::kAutopilotEngaged) == 1 && token(host::token::kAltitudeHold) == 1,
                       std::fabs(token(host::token::kVerticalSpeed)) < 0.5,
                       token(host::token::kIndicatedAltitude), token(host::token::kAltitudeTarget),
                       token(host::token::kBaroSetting)});
    player.advance(host, 1);
  }
  int level_moments = 0;
  for (size_t t = 0; t + 3 < seconds.size(); ++t) {
    const Second& now = seconds[t];
    // Both ends of the three seconds must be level. This leaves out the moment a climb or descent
    // passes through zero vertical speed.
    if (!now.alt || !now.level || !seconds[t + 3].level) continue;
    ++level_moments;
    EXPECT_NEAR(now.altitude, now.target, 20) << "at " << t << " s, altimeter set to " << now.setting;
  }
  // Without this the test would pass if the flight never came to level flight under altitude hold.
  EXPECT_GT(level_moments, 60) << "the cruise and the approach's level segment";
  player.restart(host);
  // One long advance passes the flight's selections up to that time, the altimeter's among them,
  // as the many small ones did. Two seconds are left so that it does not loop.
  player.advance(host, duration - 2);  // taxied back, engine off
  player.write(host);
  EXPECT_EQ(host.token(host::token::kOnGround), 1);
  EXPECT_NEAR(host.token(host::token::kIndicatedAltitude), 0, 1);
}

// While the generator is offline (its caption lit) it gives neither volts nor
// amperes, and the battery discharges.
TEST(DefaultFlight, GeneratorOfflineGivesNothing) {
  // Goes through the player and a host rather than reading the tracks, so the values are those a
  // gauge would get.
  Host host(host_test::options(false));
  host::flight::Player player(host::flight::default_flight());
  player.restart(host);
  int offline_moments = 0;
  for (double t = 0; t + 0.5 < player.flight().duration; t += 0.5) {
    player.write(host);
    if (host.token(host::token::kGeneratorOn) == 0) {
      ++offline_moments;
      EXPECT_LT(host.token(host::token::kGeneratorVolts), 0.5) << "at " << t << " s";
      EXPECT_LT(host.token(host::token::kGeneratorAmps), 0.5) << "at " << t << " s";
      // A negative current is the battery giving power. Zero is allowed, but charging is not, as
      // the generator gives nothing to charge it with.
      EXPECT_LE(host.token(host::token::kBatteryAmps), 0) << "at " << t << " s";
    }
    player.advance(host, 0.5);
  }
  // The moments are half a second apart, so this asks for more than 30 s offline in all and keeps
  // the test from passing with nothing checked.
  EXPECT_GT(offline_moments, 60) << "before the start and after the shut-down";
}

// Level at a steady airspeed the engine holds its power: while the airspeed
// and the altitude stand still for ten seconds, the torque does not drift in
// the first five (the aircraft may follow a power change seconds later).
TEST(DefaultFlight, SteadyLevelFlightKeepsItsPower) {
  // Reads the flight's tracks without a player, since it compares values at two times and needs
  // neither key events nor selections.
  const auto flight = host::flight::default_flight();
  // Gives a copy of the track, taken once for each token before the loop instead of searched for
  // at every moment.
  const auto track = [&](uint32_t token) {
    return *std::find_if(flight.tracks.begin(), flight.tracks.end(),
                         [&](const auto& t) { return t.token == token; });
  };
  const auto airspeed = track(host::token::kIndicatedAirspeed), climb = track(host::token::kVerticalSpeed),
             torque = track(host::token::kTorque), on_water = track(host::token::kRadarAltitude);
  int steady_moments = 0;
  for (double t = 0; t + 10 < flight.duration; t += 1) {
    // Despite its name, on_water holds the radar altitude: above 100 counts as flying, which
    // leaves out the time afloat and the lowest part of the approach.
    const bool airborne = value_at(on_water, t) > 100;
    const bool level = std::fabs(value_at(climb, t)) < 0.5 && std::fabs(value_at(climb, t + 10)) < 0.5;
    // Compares the two ends of the ten seconds. The torque is then compared over the first five
    // only, so a power change late in the window, before the airspeed answers it, is not counted
    // as drift.
    const bool steady = std::fabs(value_at(airspeed, t + 10) - value_at(airspeed, t)) < 0.5;
    if (!airborne || !level || !steady) continue;
    ++steady_moments;
    EXPECT_NEAR(value_at(torque, t + 5), value_at(torque, t), 40) << "from " << t << " s";
  }
  EXPECT_GT(steady_moments, 60) << "the cruise";
}

// The marker beacons light in order over the final course, each where the
// ILS DME (at the touchdown point) reads its distance.
TEST(DefaultFlight, MarkerBeaconsLightAtTheirDistances) {
  const auto flight = host::flight::default_flight();
  // Points into the flight's own list, so the flight must stay as it is while this is used.
  const host::flight::Track* dme = nullptr;
  for (const auto& track : flight.tracks)
    if (track.token == host::token::kNav1DmeDistance) dme = &track;
  ASSERT_NE(dme, nullptr);
  const std::pair<double, double> ranges[] = {{3.0, 3.6}, {0.45, 0.65}, {0.1, 0.2}};  // outer, middle, inner
  std::vector<int> lit;
  for (const auto& s : flight.selections) {
    // A value of 0 puts the lights out and has no distance to check.
    if (s.token != host::token::kMarkerBeacon || s.value == 0) continue;
    lit.push_back(int(s.value));
    // Markers 1 to 3 pick the ranges at 0 to 2. The clamp keeps any other value inside the table;
    // the list of lit markers below then shows it as wrong.
    const auto [nearest, farthest] = ranges[std::clamp(int(s.value), 1, 3) - 1];
    EXPECT_GE(value_at(*dme, s.time), nearest) << "marker " << s.value << " at " << s.time;
    EXPECT_LE(value_at(*dme, s.time), farthest) << "marker " << s.value << " at " << s.time;
  }
  // Compares the whole list, so a marker that is missing, lit twice or out of order fails, as does
  // a flight with none.
  EXPECT_EQ(lit, (std::vector<int>{1, 2, 3}));
}

// The built-in flight through the attitude module: in the right turn after
// take-off the ground rises on the right, and in the climb the horizon lies
// below the aircraft symbol (the centre row 153).
TEST(DefaultFlight, AttitudeShowsTheRightTurnAndTheClimb) {
  // Goes the whole way from the flight's values to pixels, so a wrong sign in the bank or pitch
  // anywhere between shows as a horizon tilted or shifted the wrong way.
  Host host(host_test::options(false));
  host::Gauge& gauge = host.load("Veltrix_Attitude");
  host::flight::Player player(host::flight::default_flight());
  player.restart(host);
  player.advance(host, 121);  // rolled into the turn from 350 to 020, climbing
  player.write(host);
  // In these tokens the right wing down and the nose up are both negative. Checking them first
  // tells a change in the flight's timing from a fault in the drawing.
  ASSERT_LT(host.token(host::token::kBank), -12) << "right wing down";
  ASSERT_LT(host.token(host::token::kPitch), -5) << "nose up";
  // Comes after the player's write, and no write follows, so the power is on when the gauge starts
  // and runs its one cycle before being drawn.
  host.set_token(host::token::kAvionicsPower, 1);
  host.start();
  host.cycle();
  host::Renderer renderer;
  renderer.prepare(gauge);
  cairo_surface_t* picture = renderer.draw_gauge(gauge);
  // Cairo may still hold drawing back; its pixels may be read directly only after a flush.
  cairo_surface_flush(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  // The first row from the top that shows the ground's brown (784808).
  const auto horizon = [&](int x) {
    for (int y = 20; y < 300; ++y) {
      // The stride counts bytes and may be more than the width's pixels, so the row is found on
      // the byte pointer and the column after the cast.
      const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      // The brown is red 120, green 72, blue 8 and passes. White and grey fail on blue or on green
      // below red, and the sky's blue fails on blue, while the margins let in pixels blended at an
      // edge.
      if (r > 90 && b < 60 && g < r) return y;
    }
    // No brown in the column gives -1, which the checks for more than 0 below turn into a failure.
    return -1;
  };
  const int left = horizon(40), right = horizon(310);
  // Released before the checks, since a failed ASSERT leaves the test at once; the two rows are
  // plain numbers and outlive it.
  cairo_surface_destroy(picture);
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  // Rows count downward, so higher ground on the right is a smaller number there, here by more
  // than 40 rows.
  EXPECT_LT(right, left - 40) << "the ground rises on the right";
  // The mean of the two sides is the horizon's height midway between them, which takes the tilt
  // out. It must lie below row 173, clear of the symbol.
  EXPECT_GT((left + right) / 2, 153 + 20) << "the horizon below the aircraft symbol";
  host.kill();
}

}  // namespace
