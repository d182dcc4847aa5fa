// The navigation receivers against the bay's station table: the radio
// stack's words for every channel as the real radio stack shows them, what
// each tuned frequency receives where, a VOR's TO and FROM sides, the
// built-in flight's receivers following what is tuned while its script
// plays, and the station list of docs/flying.md against the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "host/aircraft/aircraft_tokens.h"
#include "host/aircraft/default_flight.h"
#include "host/aircraft/nav_table.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/flight_files/interpolation.h"
#include "host/sources/flight_source.h"
#include "support/units/radio_words.h"
#include "tests/gauge_test.h"
#include "tests/host_test_support.h"

namespace key_event = host::key_event;

namespace {

namespace nav = host::nav;
namespace token = host::token;
using host::radio::frequency_word;

// --- The radio stack's words ---------------------------------------------------------

// Every channel of a band, as hundredths of a megahertz the display shows,
// set through the one encoder and read back off the real radio stack: NAV
// 108.00 … 117.95 by 50 kHz on the NAV 1 and NAV 2 rows, COM 118.000 …
// 136.975 by 25 kHz (shown with the third decimal dropped) on the COM rows.
TEST(RadioWords, EveryChannelReadsBackOnTheRadioStack) {
  gauge_test::GaugeHost stack({"Brimhaven_Radiostack"});
  stack.host.set_token(token::kNavigationPower, 1);
  stack.host.start();
  const struct {
    const char* band;
    int first_khz, last_khz, step_khz;
    uint32_t token;
    int element;
  } bands[] = {
      {"NAV 1", 108000, 117950, 50, token::kNav1Active, 7},
      {"NAV 2 standby", 108000, 117950, 50, 873, 10},
      {"COM 1", 118000, 136975, 25, token::kCom1Active, 3},
      {"COM 2 standby", 118000, 136975, 25, 871, 6},
  };
  for (const auto& band : bands) {
    int channels = 0;
    for (int khz = band.first_khz; khz <= band.last_khz; khz += band.step_khz, ++channels) {
      stack.show({{band.token, frequency_word(khz / 1000.0)}});
      char expected[16];
      std::snprintf(expected, sizeof expected, "%d.%02d", khz / 1000, khz % 1000 / 10);
      ASSERT_EQ(stack.text(band.element), expected) << band.band << " " << khz << " kHz";
    }
    EXPECT_EQ(channels, (band.last_khz - band.first_khz) / band.step_khz + 1) << band.band;
  }
  EXPECT_EQ(frequency_word(99.95), 0U);
  EXPECT_EQ(frequency_word(std::nan("")), 0U);
  EXPECT_EQ(frequency_word(200.0), 0U);
}

// Packing and unpacking are inverses over every four-digit number, and the
// unpacking reads a nibble above 9 as the radio stack does.
TEST(RadioWords, PackingRoundTrips) {
  for (uint32_t n = 0; n <= 9999; ++n) ASSERT_EQ(host::radio::bcd_number(host::radio::bcd_word(n)), n) << n;
  EXPECT_EQ(host::radio::bcd_word(1895), 0x1895U);
  EXPECT_EQ(host::radio::bcd_number(0x18A5), 1895U);
  EXPECT_EQ(host::radio::code_word(7700), 0x7700U);
  EXPECT_EQ(host::radio::code_word(10000), 0U);
  EXPECT_EQ(host::radio::adf_extension_word(1350, 10), 0U);
}

// The knobs' steps on the radio stack's words, as the key events make them:
// whole megahertz wrap at the band's edges, channels within their
// megahertz, digits within their base.
TEST(RadioWords, KnobStepsWrapAtTheEdges) {
  namespace radio = host::radio;
  const struct {
    const char* what;
    uint32_t got, expected;
  } steps[] = {
      {"COM MHz up", radio::step_word_megahertz(0x1895, 1, 118, 136), 0x1995},
      {"COM MHz up at 136", radio::step_word_megahertz(0x3697, 1, 118, 136), 0x1897},
      {"COM MHz down at 118", radio::step_word_megahertz(0x1800, -1, 118, 136), 0x3600},
      {"NAV MHz up at 117", radio::step_word_megahertz(0x1795, 1, 108, 117), 0x0895},
      {"NAV MHz out of band", radio::step_word_megahertz(0x0000, 1, 108, 117), 0x0900},
      {"COM 25 kHz up", radio::step_word_channel(0x1800, 25), 0x1802},
      {"COM 25 kHz up from .02", radio::step_word_channel(0x1802, 25), 0x1805},
      {"COM 25 kHz up at .97", radio::step_word_channel(0x1897, 25), 0x1800},
      {"COM 25 kHz down at .00", radio::step_word_channel(0x1800, -25), 0x1897},
      {"NAV 50 kHz down at .00", radio::step_word_channel(0x0900, -50), 0x0995},
      {"NAV 50 kHz up at .95", radio::step_word_channel(0x0995, 50), 0x0900},
      {"transponder digit up at 7", radio::step_word_digit(0x1277, 0, 1, 7), 0x1270},
      {"transponder digit down at 0", radio::step_word_digit(0x1200, 1, -1, 7), 0x1270},
      {"transponder digit above 7", radio::step_word_digit(0x1239, 0, 1, 7), 0x1230},
      {"ADF digit up at 9", radio::step_word_digit(0x0395, 1, 1, 9), 0x0305},
  };
  for (const auto& s : steps) EXPECT_EQ(s.got, s.expected) << s.what;
  EXPECT_EQ(radio::step_channel(960, 50), 0);  // between channels: from the one below
  EXPECT_EQ(radio::step_channel(10, -25), 975);
  EXPECT_EQ(radio::step_in_band(140, -1, 118, 136), 135);  // outside: from the nearer edge
}

// Each station on a channel of its kind: localizers on the odd tenths of
// 108.10 … 111.95, VORs on the even tenths below 112 and anywhere in
// 112.00 … 117.95; and no two stations on one frequency.
TEST(StationTable, StationsSitOnChannelsOfTheirKind) {
  std::map<uint32_t, const char*> taken;
  for (const nav::Station& s : nav::stations()) {
    if (nav::is_marker(s)) continue;
    const uint32_t word = nav::word_of(s);
    EXPECT_TRUE(taken.emplace(word, s.ident).second) << s.ident << " shares its frequency";
    if (s.kind == nav::Kind::kNdb) continue;
    const int hundredths = int(std::lround(s.frequency * 100));
    const bool odd_tenth = hundredths / 10 % 2 == 1;
    if (s.kind == nav::Kind::kIls) {
      EXPECT_TRUE(hundredths >= 10810 && hundredths <= 11195 && odd_tenth) << s.ident << " " << s.frequency;
    } else {
      EXPECT_TRUE((hundredths >= 10800 && hundredths < 11200 && !odd_tenth) ||
                  (hundredths >= 11200 && hundredths <= 11795))
          << s.ident << " " << s.frequency;
    }
  }
}

// --- What is received ------------------------------------------------------------------

// The bay, as a test flies over it.
const nav::Point kVor = nav::vor_dme().at;
const nav::Point kBeacon = nav::beacon().at;
const nav::Point kOuterMarker = nav::moved(nav::kTouchdown, nav::kLandingCourse + 180, 3.3);

struct Tuning {
  const char* what;
  double nav1_mhz;
  nav::Point at;
  double altitude;
  double course;
  // What the receivers give: NAV 1's signal, DME (0: dashes) and needle
  // (its aim), the glideslope flag; the ADF's reception on 345 kHz and the marker.
  bool signal;
  double dme;
  double needle;
  bool glideslope;
  bool adf;
  int marker;
};

void PrintTo(const Tuning& c, std::ostream* out) { *out << c.what; }

class TunedFrequency : public ::testing::TestWithParam<Tuning> {};

TEST_P(TunedFrequency, ReceivesTheStationOnItWithinItsRange) {
  const Tuning& c = GetParam();
  host::flight::Aircraft a;
  a.at = c.at;
  a.altitude = c.altitude;
  a.heading = c.course;
  const host::flight::Tuned tuned{frequency_word(c.nav1_mhz), nav::word_of(nav::nav2_vor()),
                                  host::radio::adf_word(345), c.course};
  a.needles = host::flight::needles_aim(a, tuned);
  std::map<uint32_t, double> v;
  host::flight::write_receivers(v, a, tuned, false);
  EXPECT_EQ(v[token::kNav1Signal], c.signal ? 1 : 0) << c.what;
  EXPECT_NEAR(v[token::kNav1DmeDistance], c.dme, 0.05) << c.what;
  EXPECT_NEAR(v[token::kNav1Deviation], c.needle, 2) << c.what;
  EXPECT_EQ(v[token::kGlideslopeFlag], c.glideslope ? 1 : 0) << c.what;
  EXPECT_EQ(v[token::kAdfReception], c.adf ? 1 : 0) << c.what;
  EXPECT_EQ(v[token::kMarkerBeacon], c.marker) << c.what;
  if (!c.signal) {
    EXPECT_EQ(v[token::kNav1DmeSpeed], 0) << c.what;
  }
}

const double kOnPath = nav::glide_path_height(5);  // feet, 5 nm before the touchdown
const nav::Point kSouthOfVor{kVor.east, kVor.north - 10};
const double kNdbToTouchdown =
    std::hypot(nav::distance(kBeacon, nav::kTouchdown), 2000 / host::air::kFeetPerNauticalMile);

// clang-format off
const Tuning kTunings[] = {
    // what                                           NAV 1   at                                      ft      course signal DME   needle  GS     ADF    marker
    {"the VOR/DME 10 nm south, course 000",           113.00, kSouthOfVor,                            0,      0,     true,  10,    0,     false, true,  0},
    {"its DME slant from 6000 ft",                    113.00, kSouthOfVor,                            6000,   0,     true,  10.02, 0,     false, true,  0},
    {"its old word 111.30, a localizer channel",      111.30, kSouthOfVor,                            0,      0,     false, 0,     0,     false, true,  0},
    {"the VOR/DME 39 nm out",                         113.00, {kVor.east, kVor.north - 39},           0,      0,     true,  39,    0,     false, false, 0},
    {"the VOR/DME 41 nm out, out of range",           113.00, {kVor.east, kVor.north - 41},           0,      0,     false, 0,     0,     false, false, 0},
    {"109.00, no station",                            109.00, kSouthOfVor,                            0,      0,     false, 0,     0,     false, true,  0},
    {"the ILS 5 nm out on its glide path",            110.90, nav::moved(nav::kTouchdown, 260, 5),    kOnPath, 80,   true,  5,     0,     true,  true,  0},
    {"the ILS on its back course, no glide path",     110.90, nav::moved(nav::localizer(), 80, 5),    1500,   260,   true,  5.6,   0,     false, true,  0},
    {"the ILS abeam its localizer, outside its beam", 110.90, nav::moved(nav::localizer(), 350, 5),   1500,   80,    false, 0,     0,     false, true,  0},
    {"the ILS 19 nm out, out of range",               110.90, nav::moved(nav::localizer(), 260, 19),  3000,   80,    false, 0,     0,     false, true,  0},
    {"over the outer marker",                         110.90, kOuterMarker, nav::glide_path_height(3.3), 80,     true,  3.3,   0,     true,  true,  1},
    {"over the NDB, the ILS's beam far off",          110.90, kBeacon,                                2000,   80,    true,  kNdbToTouchdown, -127, false, true, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bay, TunedFrequency, ::testing::ValuesIn(kTunings),
                         [](const ::testing::TestParamInfo<Tuning>& info) {
                           return host_test::name_from_words(info.param.what);
                         });

// The ADF and NAV 2 off their stations' frequencies, and the markers on the water.
TEST(TunedFrequency, AdfAndNav2OnlyOnTheirStations) {
  host::flight::Aircraft a;
  a.at = {4, 6};
  a.altitude = 2000;
  const auto received = [&](host::flight::Tuned tuned, bool on_water) {
    std::map<uint32_t, double> v;
    host::flight::write_receivers(v, a, tuned, on_water);
    return v;
  };
  auto v = received({0, nav::word_of(nav::nav2_vor()), host::radio::adf_word(345), 0}, false);
  EXPECT_EQ(v[token::kNav2Signal], 1);
  EXPECT_NEAR(v[token::kNav2Distance], std::hypot(std::hypot(10, 8), 2000 / host::air::kFeetPerNauticalMile),
              0.01);
  EXPECT_NEAR(v[token::kNav2Bearing], nav::bearing(a.at, nav::nav2_vor().at), 0.01)
      << "relative to a nose on 000";
  EXPECT_EQ(v[token::kAdfReception], 1);
  EXPECT_NEAR(v[token::kAdfBearing], 180, 0.01);
  v = received({0, frequency_word(111.50), host::radio::adf_word(346), 0}, false);
  EXPECT_EQ(v[token::kNav2Signal], 0) << "NAV 2's old word, a localizer channel";
  EXPECT_EQ(v[token::kNav2Distance], 0);
  EXPECT_EQ(v[token::kAdfReception], 0);
  a.at = kOuterMarker;
  EXPECT_EQ(received({}, false)[token::kMarkerBeacon], 1);
  EXPECT_EQ(received({}, true)[token::kMarkerBeacon], 0) << "on the water";
}

// A VOR's needle on both sides of the station: centred on the course line
// inbound and outbound, and on either side the course shown where it lies
// (to the left of an aircraft right of the line, whether TO or FROM).
TEST(VorNeedle, ReadsTheCourseOnTheSideOfTheStationTheAircraftIs) {
  const nav::Station* vor = &nav::vor_dme();
  const struct {
    const char* what;
    double along;  // nautical miles along the course 045 past the station (negative: before it)
    double right;  // nautical miles right of the course line
    double needle;
  } cases[] = {
      {"10 nm inbound on the line", -10, 0, 0},
      {"1 nm inbound on the line", -1, 0, 0},
      {"1 nm outbound on the line", 1, 0, 0},
      {"10 nm outbound on the line", 10, 0, 0},
      {"10 nm inbound, 1 nm right", -10, 1, -127 * std::atan2(1, 10) * 180 / M_PI / 10},
      {"10 nm outbound, 1 nm right", 10, 1, -127 * std::atan2(1, 10) * 180 / M_PI / 10},
      {"10 nm outbound, 0.5 nm left", 10, -0.5, 127 * std::atan2(0.5, 10) * 180 / M_PI / 10},
      {"abeam, 3 nm right", 0.001, 3, -127},
  };
  for (const auto& c : cases) {
    const nav::Point at = nav::moved(nav::moved(vor->at, 45, c.along), 135, c.right);
    EXPECT_NEAR(nav::aim(vor, at, 3000, 45).course, c.needle, 0.5) << c.what;
  }
}

// --- The built-in flight's receivers ----------------------------------------------

// On the water the script plays on: the pilot swaps NAV 1 to the ILS, then
// to a frequency nothing sends on, and back to the VOR/DME; what NAV 1
// receives follows, and with the script's own tuning it agrees with the
// script's tokens.
TEST(ScriptedReceivers, FollowWhatIsTuned) {
  host::Host host(host_test::options(false));
  host::FlightSource flight(host::flight::default_flight(), host::flight::default_path());
  host.set_key_event_sink(std::make_unique<host::SourceAnswers>(host, flight));
  flight.restart(host);
  const auto update = [&](double seconds) {
    for (int i = 0; i < int(seconds * 18); ++i) {
      flight.advance(host, 1 / 18.0);
      flight.write(host);
    }
  };
  update(20);
  ASSERT_EQ(host.token(token::kOnGround), 1);
  const double to_vor = nav::distance({0, 0}, nav::vor_dme().at);
  EXPECT_EQ(host.token(token::kNav1Signal), 1);
  EXPECT_NEAR(host.token(token::kNav1DmeDistance), to_vor, 0.3);

  constexpr uint32_t kNav1Swap = key_event::kNav1Swap, kNav1MegahertzUp = key_event::kNav1StandbyMhzUp;
  host.on_key_event(kNav1Swap, 0);
  update(1);
  ASSERT_TRUE(flight.scripted());
  ASSERT_EQ(host.token(token::kNav1Active), nav::word_of(nav::ils()));
  EXPECT_EQ(host.token(token::kNav1Signal), 1) << "the ILS";
  EXPECT_NEAR(host.token(token::kNav1DmeDistance), nav::distance({0, 0}, nav::kTouchdown), 0.3);

  host.on_key_event(kNav1MegahertzUp, 0);  // the standby, the VOR's 113.00, to 114.00
  host.on_key_event(kNav1Swap, 0);
  update(1);
  ASSERT_EQ(host.token(token::kNav1Active), frequency_word(114.00));
  EXPECT_EQ(host.token(token::kNav1Signal), 0) << "nothing on 114.00";
  EXPECT_EQ(host.token(token::kNav1DmeDistance), 0);
  EXPECT_EQ(host.token(token::kGlideslopeFlag), 0);

  host.on_key_event(kNav1Swap, 0);                       // the ILS back, then the VOR tuned again
  host.on_key_event(key_event::kNav1StandbyMhzDown, 0);  // the standby 114.00 down to 113.00
  host.on_key_event(kNav1Swap, 0);
  update(1);
  ASSERT_EQ(host.token(token::kNav1Active), nav::word_of(nav::vor_dme()));
  EXPECT_EQ(host.token(token::kNav1Signal), 1) << "the VOR/DME again";

  // In the air, tuned as the script tunes, the receivers read what the script's tokens say.
  const host::flight::Flight& script = host::flight::default_flight();
  for (const double t : {250.0, 300.0, 420.0}) {
    update(t - flight.time());
    for (const uint32_t id : {token::kNav1DmeDistance, token::kNav1Deviation, token::kNav2Distance,
                              token::kGlideslopeDeviation}) {
      const auto track = std::find_if(script.tracks.begin(), script.tracks.end(),
                                      [&](const host::flight::Track& tr) { return tr.token == id; });
      ASSERT_NE(track, script.tracks.end()) << id;
      EXPECT_NEAR(host.token(id), host::flight::value_at(*track, flight.time()), 0.5)
          << "token " << id << " at " << flight.time() << " s";
    }
  }
}

// --- The list in docs/flying.md ------------------------------------------------------

std::string kind_name(nav::Kind kind) {
  switch (kind) {
    case nav::Kind::kVorDme: return "VOR/DME";
    case nav::Kind::kIls: return "ILS";
    case nav::Kind::kNdb: return "NDB";
    case nav::Kind::kOuterMarker: return "outer marker";
    case nav::Kind::kMiddleMarker: return "middle marker";
    case nav::Kind::kInnerMarker: return "inner marker";
  }
  return "?";
}

// Every station of the table is a row of the list in docs/flying.md, and the list has no other.
TEST(StationTable, IsTheFlyingGuidesList) {
  std::ifstream in(PROJECT_DIR "/docs/flying.md");
  ASSERT_TRUE(in);
  std::stringstream readme;
  readme << in.rdbuf();
  const std::string text = readme.str();
  const std::string header =
      "| ident | kind | frequency | position | range | what |\n|---|---|---|---|---|---|\n";
  const size_t list = text.find(header);
  ASSERT_NE(list, std::string::npos);
  std::string rows;
  for (const nav::Station& s : nav::stations()) {
    char frequency[32], row[512];
    if (s.kind == nav::Kind::kNdb)
      std::snprintf(frequency, sizeof frequency, "%.0f kHz", s.frequency);
    else
      std::snprintf(frequency, sizeof frequency, nav::is_marker(s) ? "%.0f MHz" : "%.2f MHz", s.frequency);
    std::snprintf(row, sizeof row, "|%s%s | %s | %s | %.2f E %.2f N | %g nm | %s |\n", *s.ident ? " " : "",
                  s.ident, kind_name(s.kind).c_str(), frequency, s.at.east, s.at.north, s.range, s.what);
    rows += row;
  }
  const size_t start = list + header.size();
  EXPECT_EQ(text.substr(start, text.find("\n\n", start) + 1 - start), rows);
}

}  // namespace
