// The built-in flight flies what the pilot selects: the autopilot panel's
// buttons and knobs clicked on the real module, the autopilot's mode logic
// answering them, and the flight model flying the modes, with the flight's
// consistency checks on every flown moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/aircraft/default_flight.h"
#include "host/aircraft/flight_check.h"
#include "host/aircraft/nav_table.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/recorder.h"
#include "host/sources/flight_source.h"
#include "support/units/air_data.h"
#include "tests/host_test_support.h"

namespace key_event = host::key_event;

namespace {

using host::FlightSource;
using host::Host;
namespace token = host::token;

// The autopilot panel's rectangles, 1-based in list order.
enum Rect {
  kFd = 1,
  kMch = 2,
  kIas = 5,
  kAlt = 6,
  kAltitudeDown = 7,
  kAltitudeUp = 8,
  kVsDown = 9,
  kVsUp = 10,
  kAp = 11,
  kHeadingLeft = 12,
  kHeadingRight = 13,
  kHdg = 14,
  kCourseLeft = 15,
  kCourseRight = 16,
  kNav = 17,
  kApr = 18,
  kBc = 19,
  kLvl = 20,
  kYd = 21,
  kOff = 22,
};

// The lights, by chain position, as the panel names them.
constexpr std::pair<int, const char*> kLights[] = {{2, "FD"},   {3, "AP"},   {4, "OFF"},  {5, "NAV"},
                                                   {6, "HDG"},  {7, "APR"},  {8, "B/C"},  {9, "LVL"},
                                                   {10, "Y/D"}, {11, "IAS"}, {12, "MCH"}, {13, "ALT"}};

constexpr double kRate = 18;  // updates per second, as the viewer runs

// A case's name for gtest and ctest: its words run together ("40 right" -> "40Right").
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* c = info.param.what; *c; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c))) {
      upper = true;
      continue;
    }
    name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return name;
}

const host::flight::Flight& built_in() {
  static const host::flight::Flight flight = host::flight::default_flight();
  return flight;
}

// The autopilot panel on a host that flies the built-in flight, updated as
// the viewer updates it; every flown moment is kept for the consistency check.
class Flying : public ::testing::Test {
 protected:
  void SetUp() override {
    host.set_key_event_sink(std::make_unique<host::SourceAnswers>(host, flight));
    panel = &host.load("Veltrix_Autopilot");
    flight.restart(host);
    flight.write(host);
    host.set_token(token::kAvionicsPower, 1);
    host.set_token(token::kNavigationPower, 1);
    host.start();
  }
  void TearDown() override {
    const auto broken = host::flight::check(moments, built_in().sea_level_pressure);
    std::string findings;
    for (const auto& b : broken)
      findings += std::to_string(b.time) + " s " + b.relation + ": " + b.detail + "\n";
    EXPECT_TRUE(broken.empty()) << "the flown moments:\n" << findings;
    host.kill();
  }

  void update() {
    flight.advance(host, 1 / kRate);
    flight.write(host);
    host.cycle();
    if (!flight.scripted() && ++flown_updates % 9 == 0) moments.push_back(host.tokens());
  }
  void script_to(double time) {
    while (flight.time() + 0.5 / kRate < time) update();
  }
  void fly(double seconds) {
    for (int i = 0; i < int(seconds * kRate); ++i) update();
  }
  // A button pressed, or a knob held for `times` steps; then one update, as
  // the panel answers a click at its next update.
  void click(int rect, int times = 1) {
    if (times < 1) return;
    host.click(*panel, rect, times - 1);
    update();
  }
  double token(uint32_t id) const { return host.token(id); }
  // The lit lights over a second: "NAV" steady, "NAV~" flashing.
  std::string lights() {
    std::map<std::string, int> lit;
    for (int i = 0; i < int(kRate); ++i) {
      update();
      for (const auto& [element, name] : kLights)
        if (host_test::element(*panel, element).value == 1) ++lit[name];
    }
    std::string shown;
    for (const auto& [element, name] : kLights) {
      if (lit[name] == 0) continue;
      shown += (shown.empty() ? "" : " ") + std::string(name) + (lit[name] < int(kRate) ? "~" : "");
    }
    return shown;
  }

  // The sound library available, as the panel runs it: absent, every module
  // update would search the loader's paths for it again.
  Host host{host_test::options()};
  FlightSource flight{built_in(), host::flight::default_path()};
  host::Gauge* panel = nullptr;
  std::vector<std::map<uint32_t, double>> moments;
  int flown_updates = 0;
};

// --- HDG --------------------------------------------------------------------------

struct Turn {
  const char* what;
  int rect;      // the heading knob's half
  int clicks;    // degrees the bug moves
  double right;  // +1 the aircraft turns right, -1 left
};

void PrintTo(const Turn& c, std::ostream* out) { *out << c.what; }

class HeadingTurn : public Flying, public ::testing::WithParamInterface<Turn> {};

// In the cruise with HDG engaged, the bug turned by clicks: the aircraft turns
// the short way at about standard rate, and rolls out on the bug.
TEST_P(HeadingTurn, TurnsTheShortWayAndRollsOutOnTheBug) {
  const Turn& c = GetParam();
  script_to(232);
  ASSERT_EQ(lights(), "FD AP HDG ALT");
  const double bug = host::air::heading_in_turn(token(token::kHeadingBug) +
                                                (c.rect == kHeadingRight ? c.clicks : -c.clicks));
  click(c.rect, c.clicks);
  ASSERT_FALSE(flight.scripted()) << "the bug turned in flight takes the flight over";
  EXPECT_DOUBLE_EQ(token(token::kHeadingBug), bug);
  double heading = token(token::kHeading), steepest = 0;
  for (int second = 0; second < 90; ++second) {
    fly(1);
    const double turned = host::air::turn_between(heading, token(token::kHeading));
    heading = token(token::kHeading);
    if (second >= 3 && std::fabs(host::air::turn_between(heading, bug)) > 10) {  // rolled into the turn
      EXPECT_GT(turned * c.right, 0.5) << c.what << ": turning the short way at " << second << " s";
    }
    steepest = std::max(steepest, -token(token::kBank) * c.right);  // bank positive left wing down
  }
  // Standard rate (3°/s) at 165 kt and 3000 ft needs about 25° of bank, the most it takes.
  EXPECT_GT(steepest, 20) << c.what;
  EXPECT_LT(steepest, 26) << c.what;
  EXPECT_NEAR(host::air::turn_between(token(token::kHeading), bug), 0, 1) << c.what;
  EXPECT_NEAR(token(token::kBank), 0, 1) << c.what;
  EXPECT_NEAR(token(token::kAltitudeTarget), token(token::kIndicatedAltitude), 30) << c.what << ": ALT held";
}

INSTANTIATE_TEST_SUITE_P(Bug, HeadingTurn,
                         ::testing::Values(Turn{"40 right", kHeadingRight, 40, 1},
                                           Turn{"90 left", kHeadingLeft, 90, -1},
                                           Turn{"170 right, across south", kHeadingRight, 170, 1},
                                           Turn{"175 left, the short way past north", kHeadingLeft, 175, -1}),
                         case_name<Turn>);

// --- ALT, VS, IAS ----------------------------------------------------------------

struct Level {
  const char* what;
  int altitude_clicks;  // 100 ft each, + up
  int vs_clicks;        // 100 ft/min each, + up
  int speed_mode;       // 0, or the IAS button
  double level_at;      // the altimeter's reading it levels at
  const char* lit;      // while it climbs or descends
};

void PrintTo(const Level& c, std::ostream* out) { *out << c.what; }

class LevelOff : public Flying, public ::testing::WithParamInterface<Level> {};

// From ALT hold at 3000 ft in the cruise: a new altitude and a vertical speed
// (or IAS) climb or descend to it and level there; a vertical speed that
// leads away from it keeps the aircraft level.
TEST_P(LevelOff, ClimbsOrDescendsAndLevelsAtTheTarget) {
  const Level& c = GetParam();
  script_to(232);
  click(c.altitude_clicks > 0 ? kAltitudeUp : kAltitudeDown, std::abs(c.altitude_clicks));
  // The vertical speed selected in the climb was +1700: set it from 0.
  click(kVsDown, 17);
  click(c.vs_clicks > 0 ? kVsUp : kVsDown, std::abs(c.vs_clicks));
  if (c.speed_mode) click(c.speed_mode);
  EXPECT_EQ(token(token::kVerticalSpeedTarget), c.vs_clicks * 100);
  fly(10);
  EXPECT_EQ(lights(), c.lit) << c.what;
  if (c.speed_mode == 0 && c.level_at != 3000) {
    EXPECT_NEAR(token(token::kVerticalSpeed) * 60, c.vs_clicks * 100, 30) << c.what;
  }
  double highest = 0, lowest = 1e9;
  for (int second = 0; second < 240; ++second) {
    fly(1);
    highest = std::max(highest, token(token::kIndicatedAltitude));
    lowest = std::min(lowest, token(token::kIndicatedAltitude));
  }
  EXPECT_NEAR(token(token::kIndicatedAltitude), c.level_at, 15) << c.what;
  EXPECT_NEAR(token(token::kVerticalSpeed), 0, 0.5) << c.what;
  EXPECT_LT(highest, std::max(c.level_at, 3000.0) + 40) << c.what << ": no overshoot";
  EXPECT_GT(lowest, std::min(c.level_at, 3000.0) - 40) << c.what << ": no overshoot";
  EXPECT_EQ(lights(), "FD AP HDG ALT") << c.what << ": holding";
}

INSTANTIATE_TEST_SUITE_P(Target, LevelOff,
                         ::testing::Values(Level{"up 2000 at +1000", 20, 10, 0, 5000, "FD AP HDG ALT"},
                                           Level{"down 1500 at -800", -15, -8, 0, 1500, "FD AP HDG ALT"},
                                           Level{"up 1000, the vertical speed leading down", 10, -5, 0, 3000,
                                                 "FD AP HDG ALT"},
                                           Level{"up 1000 in IAS", 10, 0, kIas, 4000, "FD AP HDG IAS"}),
                         case_name<Level>);

// In ALT hold at 3000 ft, the selected altitude turned to 4000: the target
// changes, the aircraft stays level until a vertical mode is selected.
TEST_F(Flying, PreselectedAltitudeWaitsForAVerticalMode) {
  script_to(232);
  ASSERT_EQ(lights(), "FD AP HDG ALT");
  ASSERT_NEAR(token(token::kVerticalSpeedTarget), 1700, 1) << "the climb's vertical speed still selected";
  click(kAltitudeUp, 10);
  ASSERT_FALSE(flight.scripted());
  EXPECT_EQ(token(token::kAltitudeTarget), 4000);
  for (int second = 0; second < 30; ++second) {
    fly(1);
    ASSERT_NEAR(token(token::kIndicatedAltitude), 3000, 20) << "held at " << second << " s";
  }
  EXPECT_NEAR(token(token::kVerticalSpeed) * 60, 0, 30);
  EXPECT_EQ(lights(), "FD AP HDG ALT");
  click(kVsDown, 7);  // 1000 ft/min: the climb starts
  fly(15);
  EXPECT_NEAR(token(token::kVerticalSpeed) * 60, 1000, 30);
  EXPECT_GT(token(token::kIndicatedAltitude), 3100);
}

// The capture ends at the altitude: 500 ft up at 700 ft/min, the aircraft
// rounds off and is level within 20 ft of the target within seconds of
// starting to round off, and stays there.
TEST_F(Flying, AltitudeCaptureLevelsAtTheTargetWithinSeconds) {
  script_to(232);
  click(kAltitudeUp, 5);
  click(kVsDown, 10);  // 1700 -> 700 ft/min
  ASSERT_EQ(token(token::kVerticalSpeedTarget), 700);
  fly(15);
  ASSERT_NEAR(token(token::kVerticalSpeed) * 60, 700, 20) << "climbing at the selected rate";
  double seconds = 0;
  while (token(token::kVerticalSpeed) * 60 > 650 && seconds < 120) seconds += 0.5, fly(0.5);
  ASSERT_LT(seconds, 120) << "rounding off";
  const double rounding_off = seconds;
  while (std::fabs(token(token::kIndicatedAltitude) - 3500) > 20 && seconds < 120) seconds += 0.5, fly(0.5);
  EXPECT_LT(seconds - rounding_off, 8) << "within 20 ft of the target";
  fly(3);
  for (int second = 0; second < 60; ++second) {
    fly(1);
    ASSERT_NEAR(token(token::kIndicatedAltitude), 3500, 20) << "holding at " << second << " s";
  }
  EXPECT_NEAR(token(token::kIndicatedAltitude), 3500, 5);
  EXPECT_NEAR(token(token::kVerticalSpeed) * 60, 0, 20);
}

// MCH pressed at the selected altitude: MCH lights as the readout turns to
// the Mach target, and the aircraft keeps the altitude.
TEST_F(Flying, MachPressedAtTheSelectedAltitudeLightsMachWithItsReadout) {
  script_to(232);
  ASSERT_NEAR(token(token::kIndicatedAltitude), token(token::kAltitudeTarget), 50);
  click(kMch);
  EXPECT_EQ(lights(), "FD AP HDG MCH");
  EXPECT_TRUE(host_test::element(*panel, 16).hidden()) << "the airspeed target";
  EXPECT_FALSE(host_test::element(*panel, 17).hidden()) << "the Mach target";
  fly(30);
  EXPECT_EQ(lights(), "FD AP HDG MCH");
  EXPECT_NEAR(token(token::kIndicatedAltitude), token(token::kAltitudeTarget), 20);
}

// --- The director's bars ---------------------------------------------------------------

// The bars show the steering still to do: tilted toward the turn as it
// starts, at rest on the symbol once the aircraft banks as they command,
// and again when it rolls out on the bug.
TEST_F(Flying, DirectorBarsRestOnTheSymbolWhenTheAircraftFliesThem) {
  script_to(232);
  click(kHeadingLeft, 60);  // bank positive left wing down, as the bars' token
  EXPECT_GT(token(token::kDirectorBank), 15) << "the bars call for a left bank";
  fly(10);
  EXPECT_GT(token(token::kBank), 20) << "in the turn";
  EXPECT_NEAR(token(token::kDirectorBank), 0, 1) << "banked as commanded: the bars on the symbol";
  EXPECT_NEAR(token(token::kDirectorPitch), 0, 1);
  fly(40);
  EXPECT_NEAR(token(token::kBank), 0, 1) << "rolled out";
  EXPECT_NEAR(token(token::kDirectorBank), 0, 1);
  click(kAltitudeUp, 10);
  click(kVsDown, 7);  // climbing at 1000 ft/min: the bars first call for the pitch up
  EXPECT_LT(token(token::kDirectorPitch), -0.5) << "pitch up to go (the token is nose down positive)";
  fly(20);
  EXPECT_NEAR(token(token::kDirectorPitch), 0, 0.3) << "climbing steadily as commanded";
}

// --- NAV and APR --------------------------------------------------------------------

// NAV armed while HDG flies toward the VOR's course: the light flashes, the
// course is captured and the deviation centred; HDG goes out.
TEST_F(Flying, NavInterceptsTheCourseAndCentresTheDeviation) {
  script_to(150);           // climbing on heading 020 toward the VOR
  click(kCourseRight, 15);  // course 060: its line off to the left
  click(kNav);
  ASSERT_FALSE(flight.scripted());
  EXPECT_EQ(lights(), "FD AP NAV~ HDG ALT");
  ASSERT_GT(std::fabs(token(token::kNav1Deviation)), 100) << "far off the course";
  double seconds = 0;
  while (lights() != "FD AP NAV ALT" && seconds < 300) ++seconds;
  EXPECT_LT(seconds, 300) << "captured";
  fly(200);
  EXPECT_NEAR(token(token::kNav1Deviation), 0, 4) << "the bar centred";
  const double track = host::air::degrees(token(token::kGpsTrack));
  EXPECT_NEAR(host::air::turn_between(track, 60), 0, 3) << "tracking the course over the ground";
  EXPECT_NEAR(token(token::kIndicatedAirspeed), token(token::kAirspeedTarget), 1)
      << "at the selected airspeed";
}

// Inbound to the VOR/DME on course 045 in NAV, over the station and out the
// other side: the needle stays centred on both sides (TO, then FROM), NAV
// stays captured through the passage and the aircraft tracks the course
// outbound, crabbing into the wind. Tuned away, NAV 1 loses the station (no
// signal, no DME, nothing for NAV to fly) and tuned back it has it again.
TEST_F(Flying, NavFliesTheVorCourseOverTheStationAndOutbound) {
  script_to(260);
  ASSERT_EQ(lights(), "FD AP NAV ALT");
  click(kCourseRight);
  click(kCourseLeft);  // the course still 045, the flight taken over
  ASSERT_FALSE(flight.scripted());
  ASSERT_EQ(token(token::kCourse), 45);
  fly(100);  // the course intercepted, some 8 nm before the station
  ASSERT_GT(token(token::kNav1DmeDistance), 6);
  const host::nav::Point vor = host::nav::vor_dme().at;
  double previous = token(token::kNav1DmeDistance), closest = previous, inbound = 0, outbound = 0;
  bool passed = false;
  for (double seconds = 0; seconds < 600 && !(passed && previous > 10); seconds += 0.5) {
    fly(0.5);
    const double dme = token(token::kNav1DmeDistance), needle = std::fabs(token(token::kNav1Deviation));
    passed = passed || dme > previous;
    closest = std::min(closest, dme);
    if (dme > 1.5) (passed ? outbound : inbound) = std::max(passed ? outbound : inbound, needle);
    EXPECT_EQ(token(token::kNavMode), 1) << "NAV steady at " << seconds << " s, DME " << dme;
    previous = dme;
  }
  ASSERT_TRUE(passed && previous > 10) << "flown over the station and 10 nm on";
  EXPECT_LT(closest, 0.6) << "over the station at 3000 ft";
  EXPECT_LT(inbound, 6) << "the needle centred inbound (TO)";
  EXPECT_LT(outbound, 6) << "the needle centred outbound (FROM)";
  const auto at = flight.model().aircraft().at;
  EXPECT_LT(std::fabs(host::nav::off_line(at, vor, 45)), 0.1) << "on the course line outbound";
  EXPECT_NEAR(host::air::turn_between(host::air::degrees(token(token::kGpsTrack)), 45), 0, 2);
  EXPECT_GT(host::air::turn_between(45, token(token::kHeading)), 2) << "crabbing into the wind from 100";

  // NAV 1 tuned away: the standby (the ILS's 110.90) down to 109.90, swapped in.
  host.on_key_event(key_event::kNav1StandbyMhzDown, 0);
  host.on_key_event(key_event::kNav1Swap, 0);
  fly(5);
  EXPECT_EQ(token(token::kNav1Signal), 0);
  EXPECT_EQ(token(token::kNav1DmeDistance), 0);
  EXPECT_NEAR(token(token::kBank), 0, 0.5) << "nothing to fly: wings level";
  host.on_key_event(key_event::kNav1Swap, 0);  // and back
  fly(30);
  EXPECT_EQ(token(token::kNav1Signal), 1);
  EXPECT_NEAR(token(token::kNav1DmeDistance), host::nav::distance(flight.model().aircraft().at, vor), 0.1);
  EXPECT_LT(std::fabs(token(token::kNav1Deviation)), 6) << "the needle again, centred";
}

// On the GPS leg, the desired track turned from 080 to 070: NAV on GPS
// steers onto the new track to the waypoint and flies it there.
TEST_F(Flying, NavOnGpsFliesTheDesiredTrackToTheWaypoint) {
  script_to(322);
  ASSERT_EQ(token(token::kVor1Gps), 1);
  ASSERT_EQ(lights(), "FD AP NAV ALT");
  click(kCourseLeft, 10);  // the course change takes the flight over before the first flown moment
  ASSERT_FALSE(flight.scripted());
  const double off = std::fabs(token(token::kGpsCrossTrack));
  ASSERT_GT(off, 300) << "metres off the new track";
  const double distance = token(token::kGpsDistance);
  fly(200);
  EXPECT_LT(std::fabs(token(token::kGpsCrossTrack)), 60) << "on the track";
  EXPECT_NEAR(host::air::turn_between(host::air::degrees(token(token::kGpsTrack)), 70), 0, 3);
  EXPECT_LT(token(token::kGpsDistance), distance - 5000) << "toward the waypoint";
}

// Near the bay: NAV 1 swapped to the ILS, back from GPS to NAV, APR armed at
// 1000 ft: the localizer and then the glide path from below are captured
// (ALT goes out), the aircraft flies the beam down past the markers at the
// approach speed and alights on the lane, where the autopilot disconnects.
TEST_F(Flying, ApproachCapturesLocalizerAndGlideslopeAndAlightsOnTheLane) {
  script_to(385);
  ASSERT_EQ(token(token::kVor1Gps), 1);
  host.on_key_event(key_event::kNav1Swap, 0);  // NAV 1 swap: the ILS active, as the radio stack sends it
  ASSERT_FALSE(flight.scripted()) << "tuning a receiver takes the flight over";
  host.on_key_event(key_event::kVor1InputNavGps, 0);  // the HSI's NAV/GPS
  click(kApr);
  EXPECT_EQ(lights(), "FD AP APR ALT") << "on the localizer's line already";
  std::vector<int> markers;
  double seconds = 0, glide_deviation = 0;
  bool glideslope = false;
  while (token(token::kOnGround) == 0 && seconds < 400) {
    fly(0.5);
    seconds += 0.5;
    const double height = token(token::kRadarAltitude) * host::air::kFeetPerMetre - 8;
    if (!glideslope && token(token::kAltitudeHold) == 0) {
      glideslope = true;
      EXPECT_NEAR(token(token::kIndicatedAltitude), 1000, 60) << "captured from below, levelling at 1000 ft";
    }
    if (glideslope && height > 200) glide_deviation = std::max(glide_deviation, std::fabs(token(41)));
    if (const int m = int(token(token::kMarkerBeacon)); m != 0 && (markers.empty() || markers.back() != m))
      markers.push_back(m);
    if (height > 100 && token(token::kNav1DmeDistance) < 4) {
      EXPECT_LT(std::fabs(token(token::kNav1Deviation)), 20) << "on the localizer at " << seconds;
    }
  }
  EXPECT_TRUE(glideslope);
  EXPECT_LT(glide_deviation, 15) << "on the glide path";
  EXPECT_EQ(markers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(token(token::kOnGround), 1) << "alighted";
  EXPECT_NEAR(token(token::kIndicatedAirspeed), 90, 3) << "at the approach speed";
  const auto at = flight.model().aircraft().at;
  EXPECT_LT(std::fabs(host::nav::off_line(at, host::nav::kTouchdown, host::nav::kLandingCourse)), 0.05);
  EXPECT_LT(std::fabs(host::nav::along_line_to(at, host::nav::kTouchdown, host::nav::kLandingCourse)), 0.5);
  // On the water the approach ends and the autopilot disconnects; the hull
  // settles level, slows, and the power comes back to idle.
  EXPECT_EQ(lights(), "") << "AP, FD and APR out";
  fly(60);
  EXPECT_EQ(token(token::kIndicatedAirspeed), 0);
  EXPECT_NEAR(token(token::kPitch), 0, 0.5);
  EXPECT_NEAR(token(token::kAngleOfAttack), 32767, 1) << "the angle-of-attack dial at its stop";
  EXPECT_NEAR(token(token::kN1), 52, 0.5) << "idle";
  EXPECT_EQ(token(token::kOnGround), 1);
}

// Past the lane's far end, turned back to intercept at 45 degrees with the ILS tuned:
// B/C captures the localizer's back course and flies it over the antenna,
// its needle reading reversed as a back course's does.
TEST_F(Flying, BackCourseFliesTheLocalizerOutboundFromItsFarSide) {
  script_to(385);
  host.on_key_event(key_event::kNav1Swap, 0);         // NAV 1 swap: the ILS
  host.on_key_event(key_event::kVor1InputNavGps, 0);  // NAV/GPS: NAV
  click(kHdg);                  // from NAV: HDG on the bug, 080
  const auto to_antenna = [&] {
    return host::nav::along_line_to(flight.model().aircraft().at, host::nav::localizer(),
                                    host::nav::kLandingCourse);
  };
  while (to_antenna() > -6) fly(5);  // six miles past the antenna
  // Back toward the beam by a right turn: to 170, then on to 305 (each the
  // short way), 45 degrees onto the back course's 260.
  click(kHeadingRight, 90);
  fly(40);
  click(kHeadingRight, 135);
  fly(50);
  click(kBc);
  EXPECT_EQ(lights(), "FD AP HDG B/C~ ALT") << "armed";
  double seconds = 0;
  while (lights() != "FD AP B/C ALT" && seconds < 180) ++seconds;
  EXPECT_LT(seconds, 180) << "captured";
  fly(60);
  const double off = host::nav::off_line(flight.model().aircraft().at, host::nav::localizer(), 260);
  EXPECT_LT(std::fabs(off), 0.03) << "on the back course";
  EXPECT_NEAR(host::air::turn_between(host::air::degrees(token(token::kGpsTrack)), 260), 0, 3);
  EXPECT_LT(to_antenna(), -0.5) << "still beyond the antenna";
  EXPECT_EQ(token(token::kNav1Signal), 1);
  EXPECT_EQ(token(token::kGlideslopeFlag), 0) << "no glide path on the back course";
  // Reverse sensing: a little north of the beam (the course to the left when
  // flying west) the needle reads as north of the front course, course to the right.
  const auto north =
      host::nav::Point{flight.model().aircraft().at.east, flight.model().aircraft().at.north + 0.1};
  EXPECT_GT(host::nav::aim(&host::nav::ils(), north, 1000, 80).course, 20);
}

// The built-in flight's script gives the bars the same way: at the start of
// its right turn at 235 s they call for the bank, in its steady turns at
// 122 s and 250 s they rest on the symbol.
TEST_F(Flying, ScriptedTurnsRestTheBarsOnTheSymbol) {
  script_to(236);
  EXPECT_LT(token(token::kDirectorBank), -10) << "right bank to go (the token is left wing down positive)";
  for (const double t : {122.0, 250.0}) {
    flight.restart(host);
    script_to(t);
    EXPECT_GT(std::fabs(token(token::kBank)), 15) << "turning at " << t << " s";
    EXPECT_NEAR(token(token::kDirectorBank), 0, 0.5) << t << " s";
    EXPECT_NEAR(token(token::kDirectorPitch), 0, 0.5) << t << " s";
  }
}

// --- Recording ------------------------------------------------------------------------

// The built-in flight recorded as the viewer records it, at every update,
// scripted up to the climb and taken over there: the file read back passes
// the same check as the flight it recorded.
TEST_F(Flying, RecordedTakeOverPassesTheFlightCheck) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("take_over-" + std::to_string(getpid()) + ".json")).string();
  {
    host::flight::Recorder recorder(path, {.sea_level_pressure = built_in().sea_level_pressure});
    double time = 0;
    const auto recorded_update = [&] {
      update();
      time += 1 / kRate;
      recorder.add(time, host.tokens(), {}, flight.status().phase);
    };
    for (int i = 0; i < int(215 * kRate); ++i)
      recorded_update();                   // taxi, take-off and the climb on the script
    host.click(*panel, kHeadingLeft, 59);  // the bug 60 degrees left
    recorded_update();
    ASSERT_FALSE(flight.scripted());
    for (int i = 0; i < int(120 * kRate); ++i) recorded_update();
    recorder.flush();
  }
  const host::flight::Flight recorded = host::flight::load(path);
  ASSERT_FALSE(recorded.phases.empty());
  EXPECT_EQ(recorded.phases.back().name, "Replay: Flying what the pilot selects");
  const auto broken = host::flight::check(recorded);
  std::string findings;
  for (const auto& b : broken)
    findings += std::to_string(b.time) + " s " + b.relation + ": " + b.detail + "\n";
  EXPECT_TRUE(broken.empty()) << broken.size() << " findings:\n" << findings;
  std::filesystem::remove(path);
}

// --- One mode of each group, and the disconnect -------------------------------------

struct Presses {
  const char* what;
  std::vector<int> rects;
  const char* lit;  // the lights afterwards, over a second
};

void PrintTo(const Presses& c, std::ostream* out) { *out << c.what; }

class ModeTable : public Flying, public ::testing::WithParamInterface<Presses> {};

TEST_P(ModeTable, OneLateralAndOneVerticalModeLit) {
  const Presses& c = GetParam();
  script_to(232);          // the cruise: AP, FD, HDG, ALT holding 3000 ft
  click(kAltitudeUp, 20);  // 5000 ft selected: ALT climbs to it, IAS and MCH have it ahead
  for (const int rect : c.rects) click(rect);
  fly(2);  // a disconnect's series comes twenty updates after its click
  EXPECT_EQ(lights(), c.lit) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ModeTable,
    ::testing::Values(
        Presses{"the cruise", {}, "FD AP HDG ALT"}, Presses{"LVL", {kLvl}, "FD AP LVL ALT"},
        Presses{"HDG again: LVL", {kHdg}, "FD AP LVL ALT"},
        Presses{"B/C armed beside HDG (no localizer to capture)", {kBc}, "FD AP HDG B/C~ ALT"},
        Presses{"NAV replaces B/C, and captures the VOR's course it is near", {kBc, kNav}, "FD AP NAV ALT"},
        Presses{"B/C again: cancelled", {kBc, kBc}, "FD AP HDG ALT"},
        Presses{"LVL cancels what is armed", {kBc, kLvl}, "FD AP LVL ALT"},
        Presses{"IAS replaces ALT", {kIas}, "FD AP HDG IAS"},
        Presses{"MCH replaces IAS", {kIas, kMch}, "FD AP HDG MCH"},
        Presses{"ALT again: pitch hold", {kAlt}, "FD AP HDG"},
        Presses{"ALT from IAS", {kIas, kAlt}, "FD AP HDG ALT"},
        Presses{"Y/D is its own switch", {kYd}, "FD AP HDG Y/D ALT"},
        Presses{"AP off: the director keeps the modes", {kAp}, "FD HDG ALT"},
        Presses{"FD off while the autopilot flies: refused", {kFd}, "FD AP HDG ALT"},
        Presses{"AP and FD off: every mode out", {kAp, kFd}, ""},
        Presses{"a mode with everything off: the director shows it", {kAp, kFd, kHdg}, "FD HDG"},
        Presses{"AP on with the director off: LVL and pitch", {kAp, kFd, kAp}, "AP LVL"},
        Presses{"FD on: LVL and pitch", {kAp, kFd, kFd}, "FD LVL"},
        Presses{"the disconnect: the director as it was", {kOff}, "FD HDG ALT"},
        Presses{"the disconnect with the director off: all out", {kAp, kFd, kAp, kOff}, ""},
        Presses{"the disconnect in IAS: airspeed hold off", {kIas, kOff}, "FD HDG"},
        Presses{"the disconnect cancelled", {kOff, kOff}, "FD AP HDG ALT"}),
    case_name<Presses>);

// After the autopilot's disconnect the model keeps flying: the wings level
// and the climb as it was, with nothing engaged.
TEST_F(Flying, WithEverythingOffTheAircraftFliesOnWingsLevel) {
  script_to(232);
  click(kHeadingRight, 60);
  fly(5);  // turning
  ASSERT_LT(token(token::kBank), -10);
  click(kAp);
  click(kFd);
  const double climb = token(token::kVerticalSpeed);
  EXPECT_EQ(lights(), "");
  fly(20);
  EXPECT_NEAR(token(token::kBank), 0, 0.5);
  EXPECT_NEAR(token(token::kVerticalSpeed), climb, 0.1);
}

// Restart returns to the script; on the water an event leaves it playing,
// and the lights show the mode logic's reading of the script's selections
// and the pilot's presses: one mode of each group.
TEST_F(Flying, RestartReturnsToTheScriptAndTheWaterKeepsIt) {
  script_to(20);  // engine start, everything off
  click(kNav);
  EXPECT_EQ(lights(), "FD NAV LVL") << "NAV armed beside LVL, the director on with it";
  script_to(40);  // taxiing: the script has set the director and HDG
  EXPECT_EQ(lights(), "FD NAV HDG") << "HDG in place of LVL";
  click(kHeadingRight, 5);
  EXPECT_TRUE(flight.scripted()) << "on the water";
  script_to(232);
  click(kHeadingRight);
  ASSERT_FALSE(flight.scripted());
  fly(5);
  flight.restart(host);
  EXPECT_TRUE(flight.scripted());
  EXPECT_EQ(flight.time(), 0);
  moments.clear();  // the restart is a jump, not flown
  script_to(1);
  EXPECT_EQ(token(token::kOnGround), 1);
}

}  // namespace
