// The built-in flight of the live viewer: eleven minutes from a cold engine on
// the water to a landing back on it, looping. The engine, the systems and
// the pilot's selections are keyframes written in the units a pilot reads
// (knots, feet, degrees Celsius, psi). The aircraft's path is flown, not
// drawn: a small kinematic model integrates position, heading and altitude
// from the airspeed and the guidance of each leg (a heading, a course line,
// an altitude, the glide path), banking and climbing as a pilot or the
// autopilot would, and every token the instruments read is derived from that
// state: ground speed and track from the wind, turn rate from the bank, the
// flight director from the guidance's commands, the navigation receivers from
// where the aircraft is against the stations of the bay.
#include "host/aircraft/default_flight.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "host/aircraft/aircraft_tokens.h"
#include "host/aircraft/autopilot.h"
#include "host/aircraft/flight_model.h"
#include "host/aircraft/nav_table.h"
#include "host/core/token_table.h"
#include "host/flight_files/interpolation.h"
#include "support/units/air_data.h"
#include "support/units/radio_words.h"

namespace host::flight {

namespace {

using namespace host::air;

using Values = std::map<uint32_t, double>;

constexpr Engine kOff{0, 15, 0, 0, 0, 15, 0, 0, 0, 24.2, -4, 0};
constexpr Engine kIdle = kIdleEngine;
constexpr Engine kTaxi{60, 560, 1200, 1200, 230, 45, 58, 28.2, 45, 28.0, 6, 2900};
constexpr Engine kTakeOff{97, 780, 2000, 6800, 560, 52, 62, 28.2, 40, 28.0, 4, 2900};
constexpr Engine kClimb{94, 740, 1950, 6000, 480, 55, 60, 28.2, 40, 28.0, 3, 2900};
constexpr Engine kCruise{90, 705, 1900, 5200, 380, 56, 58, 28.2, 38, 28.0, 2, 2900};
constexpr Engine kDescent{78, 620, 1900, 3200, 280, 55, 56, 28.2, 38, 28.0, 2, 2900};
constexpr Engine kApproach{82, 650, 2000, 3800, 310, 55, 57, 28.2, 40, 28.0, 2, 2900};

// --- The bay: the stations of the navigation table -------------------------------

using nav::along_line_to;
using nav::bearing;
using nav::glide_path_height;
using nav::kGlidePath;
using nav::kLandingCourse;
using nav::kTouchdown;
using nav::kVorDme;
using nav::moved;
using nav::off_line;
using nav::Point;

constexpr double kVorCourse = 45;  // NAV 1 en route: the VOR/DME flown inbound on course 045

double feet_per_minute(double knots) { return knots * kFeetPerNauticalMile / 60; }

using nav::kWindFrom;
using nav::wind_speed;

// --- Guidance: what the pilot, then the autopilot, flies from each time on -------

enum class Lateral {
  kHeading,  // hold `course` as the heading (on the water: steer to it)
  kCourse,   // fly the line through `through` on `course`, intercepting it
};
enum class Vertical {
  kWater,      // on the water
  kAltitude,   // climb or descend to `altitude` at `climb` or `descent` ft/min
  kGlidePath,  // hold `altitude` until the glide path comes down to it, then follow it to the water
};

struct Guidance {
  double from;  // seconds
  Lateral lateral;
  double course;
  Point through;
  Vertical vertical;
  double altitude = 0;
  double climb = 0;
  double descent = 0;
};

constexpr double kLiftOff = 88;
constexpr double kGpsLeg = 316;    // the course from the VOR's 045 to the GPS leg's 080
constexpr double kIlsTuned = 392;  // NAV 1 from the VOR/DME to the ILS

// The air pressure at the sea, and the altimeter's setting: left on the
// standard 29.92 (BARO SET brings it to the sea's), then set to the sea's
// with the approach's preparations.
constexpr double kSeaLevelPressure = 30.05;
double altimeter_setting(double t) { return t < kIlsTuned ? kStandardPressure : kSeaLevelPressure; }

// The height above the sea at which the altimeter reads `reading` at time `t`:
// the guidance's altitudes are readings, as the autopilot holds what the
// altimeter shows.
double height_reading(double reading, double t) {
  return reading - altimeter_reading(0, altimeter_setting(t), kSeaLevelPressure);
}

// clang-format off
constexpr Guidance kToTheWater[] = {
    // from  lateral            course  through     vertical              altitude  climb  descent
    {0,      Lateral::kHeading, 350,    {},         Vertical::kWater},
    {kLiftOff, Lateral::kHeading, 350,  {},         Vertical::kAltitude,  3000,     1700},
    {115,    Lateral::kHeading, 20,     {},         Vertical::kAltitude,  3000,     1700},
    {236,    Lateral::kCourse,  kVorCourse, kVorDme, Vertical::kAltitude, 3000,     1700},
    {kGpsLeg, Lateral::kCourse, kLandingCourse, kTouchdown, Vertical::kAltitude, 3000, 1700},
    {330,    Lateral::kCourse,  kLandingCourse, kTouchdown, Vertical::kAltitude, 1000, 0, 1300},
    {kIlsTuned, Lateral::kCourse, kLandingCourse, kTouchdown, Vertical::kGlidePath, 1000, 0, 1300},
};
// clang-format on

// The guidance flies by the autopilot's laws (autopilot.h), the aircraft
// follows it as the flight model does (flight_model.h).
constexpr double kWaterTurnRate = 3;  // degrees per second, steering on the water

using nav::Needles;

// The aircraft's state, integrated step by step.
struct State {
  Point at{0, 0};
  double altitude = 0;  // feet above the water
  double vs = 0;        // feet per minute
  double heading = 350;
  double bank = 0;        // degrees, right wing down positive
  double vs_command = 0;  // feet per minute, what the guidance asks for: the aircraft follows it
  bool on_water = true;
  bool landed = false;
  Needles needles;  // as the NAV 1 needles show them, swinging toward the receiver's
};

// What the radios are tuned to: NAV 1 on the VOR/DME with its course 045,
// the course turned to the GPS leg's 080, then NAV 1 on the ILS (the script
// tunes what it flies, and the receivers receive what is tuned).
uint32_t vor_word() { return nav::word_of(nav::vor_dme()); }
uint32_t ils_word() { return nav::word_of(nav::ils()); }
Tuned tuned_at(double t) {
  return {t < kIlsTuned ? vor_word() : ils_word(), nav::word_of(nav::nav2_vor()), nav::word_of(nav::beacon()),
          t < kGpsLeg ? kVorCourse : kLandingCourse};
}
Needles receiver(double t, Point at, double altitude) {
  const Tuned tuned = tuned_at(t);
  return nav::aim(nav::nav_received(tuned.nav1, at), at, altitude, tuned.course);
}

// What the aircraft does at one moment, in pilot units.
struct Moment {
  double ias, tas, alpha, aoa;
  GroundVector ground;
  double bank_command, pitch, pitch_command, vs_command;
  bool on_glide_path;  // the glide path has come down to the aircraft
};

// Keyframed in pilot units: indicated airspeed (on the water, the speed
// through it), the attitude above the flight path (alpha, degrees) and the
// angle-of-attack dial (0 … 100).
struct Controls {
  Track ias{0, {}, {}};
  Track alpha{0, {}, {}};
  Track aoa{0, {}, {}};
  void at(double t, double ias_kt, double alpha_deg, double aoa_dial) {
    ias.keys.push_back({t, ias_kt});
    alpha.keys.push_back({t, alpha_deg});
    aoa.keys.push_back({t, aoa_dial});
  }
  void prepare_all() {
    for (Track* track : {&ias, &alpha, &aoa}) prepare(*track);
  }
};

class Model {
 public:
  Model(const std::vector<Guidance>& guidance, const Controls& controls)
      : guidance_(guidance), controls_(controls) {
    s_.needles = receiver(0, s_.at, s_.altitude);
  }

  // The aircraft at time `t` before the step.
  Moment moment(double t) const {
    const Guidance& g = leg(t);
    Moment m{};
    m.ias = std::max(0.0, value_at(controls_.ias, t));
    m.alpha = value_at(controls_.alpha, t);
    m.aoa = value_at(controls_.aoa, t);
    m.tas = true_airspeed(m.ias, s_.altitude);
    m.ground = over_ground(m.tas, s_.heading, wind_speed(s_.altitude), kWindFrom);
    m.bank_command = s_.on_water ? 0 : bank_command(g, m);
    m.on_glide_path =
        !s_.on_water && g.vertical == Vertical::kGlidePath &&
        glide_path_height(along_line_to(s_.at, kTouchdown, kLandingCourse)) < height_reading(g.altitude, t);
    m.vs_command = s_.vs_command;
    const double air_path = feet_per_minute(std::max(m.tas, 1.0));
    m.pitch = m.alpha + degrees(std::atan2(s_.vs, air_path));
    m.pitch_command = m.alpha + degrees(std::atan2(m.vs_command, air_path));
    return m;
  }

  void step(double t, double dt) {
    const Guidance& g = leg(t);
    if (g.vertical == Vertical::kWater) {
      s_.on_water = true;
    } else if (s_.on_water && !s_.landed) {
      s_.on_water = false;  // lift-off
    }
    const Moment m = moment(t);
    s_.bank += std::clamp(m.bank_command - s_.bank, -kRollRate * dt, kRollRate * dt);
    if (s_.on_water) {
      s_.heading +=
          std::clamp(0.5 * turn_between(s_.heading, g.course), -kWaterTurnRate, kWaterTurnRate) * dt;
    } else {
      s_.heading += turn_rate(s_.bank, m.tas) * dt;
    }
    s_.heading = heading_in_turn(s_.heading);
    const double asked = s_.on_water ? 0 : vs_command(t, g, m);
    s_.vs_command += std::clamp(asked - s_.vs_command, -kClimbChange * dt, kClimbChange * dt);
    s_.vs += (s_.vs_command - s_.vs) * dt / kClimbLag;
    if (!s_.on_water) s_.altitude += s_.vs / 60 * dt;
    if (!s_.on_water && s_.altitude <= 0 && t > kLiftOff + 10) {
      s_.on_water = s_.landed = true;
      s_.altitude = s_.vs = s_.vs_command = 0;
      touchdown_ = t;
    }
    s_.at = moved(s_.at, m.ground.track_deg, m.ground.speed_kt * dt / 3600);
    const Needles aim = receiver(t + dt, s_.at, s_.altitude);
    s_.needles.course += std::clamp(aim.course - s_.needles.course, -kNeedleRate * dt, kNeedleRate * dt);
    s_.needles.glide += std::clamp(aim.glide - s_.needles.glide, -kNeedleRate * dt, kNeedleRate * dt);
  }

  const State& state() const { return s_; }
  double touchdown() const { return touchdown_; }

 private:
  const Guidance& leg(double t) const {
    const Guidance* current = &guidance_.front();
    for (const Guidance& g : guidance_)
      if (g.from <= t) current = &g;
    return *current;
  }

  double bank_command(const Guidance& g, const Moment& m) const {
    if (g.lateral == Lateral::kCourse)
      return autopilot::bank_to(
          turn_between(m.ground.track_deg, autopilot::intercept(s_.at, g.through, g.course)), m.tas);
    return autopilot::bank_to(turn_between(s_.heading, g.course), m.tas);
  }

  double vs_command(double t, const Guidance& g, const Moment& m) const {
    double target = height_reading(g.altitude, t), ahead = 0;
    if (g.vertical == Vertical::kGlidePath) {
      const double path = glide_path_height(along_line_to(s_.at, kTouchdown, kLandingCourse));
      if (s_.altitude < autopilot::kFlareHeight && path < autopilot::kFlareHeight)
        return autopilot::flare_vs(s_.altitude);
      if (m.on_glide_path) {
        target = path;
        ahead = -feet_per_minute(m.ground.speed_kt) * std::tan(radians(kGlidePath));
      }
    }
    // The glide path may ask for more than the leg's own rates.
    const double descent = g.descent > 0 ? g.descent : 1500, climb = g.climb > 0 ? g.climb : 500;
    return std::clamp(ahead + autopilot::capture_vs(target - s_.altitude), -descent, climb);
  }

  const std::vector<Guidance>& guidance_;
  const Controls& controls_;
  State s_;
  double touchdown_ = 0;
};

// The tokens of one moment, through the writer the flight model shares.
void add_state(Values& v, double t, const State& s, const Moment& m) {
  Aircraft a;
  a.at = s.at;
  a.altitude = s.altitude;
  a.vs = s.vs;
  a.heading = s.heading;
  a.bank = s.bank;
  a.ias = m.ias;
  a.tas = m.tas;
  a.alpha = m.alpha;
  a.aoa = m.aoa;
  a.ground = m.ground;
  a.wind_kt = wind_speed(s.altitude);
  a.wind_from = kWindFrom;
  a.bank_command = m.bank_command;
  a.pitch_command = m.pitch_command;
  a.needles = s.needles;
  write_aircraft(v, a);
  write_receivers(v, a, tuned_at(t), s.on_water);
}

// The receivers' flags: written as selections when they change, as a
// track's keys would pass through values between on and off.
constexpr uint32_t kReceiverFlags[] = {token::kNav1Signal, token::kGlideslopeFlag, token::kNav2Signal,
                                       token::kAdfReception, token::kMarkerBeacon};
bool is_receiver_flag(uint32_t token) {
  return std::find(std::begin(kReceiverFlags), std::end(kReceiverFlags), token) != std::end(kReceiverFlags);
}

// Keyframe builder: tokens and selections at one time.
struct Frame {
  double t;
  const char* phase = nullptr;
  Values tokens;
  Values set;
};

class Script {
 public:
  Frame& at(double t, const char* phase = nullptr) {
    frames_.push_back(Frame{t, phase, {}, {}});
    return frames_.back();
  }
  Flight build(double duration) const {
    Flight flight;
    flight.name = "default";
    flight.description =
        "From a cold engine on the water: start-up, take-off run, climb, autopilot cruise with HDG and ALT, "
        "a VOR/DME leg, a GPS leg, an ILS approach with the marker beacons and a landing on the water.";
    flight.duration = duration;
    flight.sea_level_pressure = kSeaLevelPressure;
    std::map<uint32_t, Track> tracks;
    for (const Frame& f : frames_) {
      if (f.phase) flight.phases.push_back({f.t, f.phase});
      for (const auto& [token, value] : f.tokens) {
        tracks[token].token = token;
        tracks[token].keys.push_back({f.t, value});
      }
      for (const auto& [token, value] : f.set) flight.selections.push_back({f.t, token, value});
    }
    for (auto& [token, track] : tracks) flight.tracks.push_back(std::move(track));
    return flight;
  }

 private:
  std::vector<Frame> frames_;
};

void engine(Frame& f, const Engine& e) { write_engine(f.tokens, e); }
void tokens(Frame& f, std::initializer_list<std::pair<const uint32_t, double>> values) {
  for (const auto& [token, value] : values) f.tokens[token] = value;
}
void set(Frame& f, std::initializer_list<std::pair<const uint32_t, double>> values) {
  for (const auto& [token, value] : values) f.set[token] = value;
}

constexpr double kStep = 0.05;   // seconds of one integration step
constexpr double kSample = 0.5;  // seconds between the keys of the flown tokens

// Flies the model from 0 to `end` (or to the touchdown when `end` is 0) and
// returns the touchdown time; with `flight`, adds the flown tokens as tracks
// and the marker beacons as selections, and the aircraft's positions to `path`.
double fly(const std::vector<Guidance>& guidance, const Controls& controls, double end, Flight* flight,
           std::vector<Position>* path = nullptr) {
  Model model(guidance, controls);
  std::map<uint32_t, Track> tracks;
  std::map<uint32_t, double> shown_flags;
  bool glide_path = false;
  const int samples_per_key = int(std::lround(kSample / kStep));
  for (int i = 0;; ++i) {
    const double t = i * kStep;
    if (end > 0 ? t > end : model.touchdown() > 0) break;
    if (flight) {
      Values v;
      add_state(v, t, model.state(), model.moment(t));
      const bool key = i % samples_per_key == 0;
      if (key && path) path->push_back({t, model.state().at.east, model.state().at.north});
      for (const auto& [token, value] : v) {
        if (is_receiver_flag(token)) {
          const auto shown = shown_flags.find(token);
          if (shown == shown_flags.end() || shown->second != value)
            flight->selections.push_back({t, token, value});
          shown_flags[token] = value;
        } else if (key) {
          tracks[token].token = token;
          tracks[token].keys.push_back({t, value});
        }
      }
      if (!glide_path && model.moment(t).on_glide_path) {
        flight->selections.push_back({t, token::kAltitudeHold, 0});  // glideslope captured: altitude hold off
        glide_path = true;
      }
    }
    model.step(t, kStep);
    if (end == 0 && t > 900) break;  // never reached the water
  }
  if (flight)
    for (auto& [token, track] : tracks) flight->tracks.push_back(std::move(track));
  return model.touchdown();
}

// The built-in flight and the path its aircraft flies, flown once.
struct BuiltIn {
  Flight flight;
  std::vector<Position> path;
};

BuiltIn fly_built_in() {
  // The path: airspeed and attitude keyframes, and the guidance of each leg.
  Controls c;
  c.at(0, 0, 0, 0);
  c.at(34, 0, 0, 0);
  c.at(50, 7, 1, 0);
  c.at(58, 12, 3, 10);
  c.at(72, 50, 4, 25);  // on the step
  c.at(84, 82, 7, 55);
  c.at(kLiftOff, 86, 6, 60);
  c.at(96, 100, 3.5, 45);
  c.at(104, 112, 3, 40);
  c.at(115, 118, 3, 38);
  c.at(170, 121, 3, 38);
  c.at(192, 150, 1.5, 30);
  c.at(240, 165, 1.5, 28);
  c.at(336, 165, 1.5, 28);
  c.at(350, 160, 2, 28);
  c.at(380, 150, 2.5, 30);
  c.at(kIlsTuned + 4, 140, 3, 36);
  c.at(412, 125, 3.5, 40);
  c.at(440, 110, 4, 44);
  c.at(480, 100, 4.5, 50);
  c.at(520, 90, 5, 58);
  c.prepare_all();
  std::vector<Guidance> guidance(std::begin(kToTheWater), std::end(kToTheWater));
  const double td = fly(guidance, c, 0, nullptr);

  // On the water again: slowing down, then taxiing back. The key at the
  // touchdown holds the approach's values up to it.
  c.at(td, value_at(c.ias, td), value_at(c.alpha, td), value_at(c.aoa, td));
  c.at(td + 15, 20, 1, 8);
  c.at(td + 25, 6, 0, 0);
  c.at(td + 47, 3, 0, 0);
  c.at(td + 65, 0, 0, 0);
  c.prepare_all();
  guidance.push_back({td, Lateral::kHeading, kLandingCourse, {}, Vertical::kWater});
  guidance.push_back({td + 25, Lateral::kHeading, 350, {}, Vertical::kWater});

  Script s;
  // The panel at the start of every loop: engine cold, parking brake set,
  // water rudder down, the door open, radios tuned for the trip.
  {
    Frame& f = s.at(0, "On the water, engine off");
    engine(f, kOff);
    tokens(f, {{token::kFlapBar, 0},
               {token::kLeftTank, 160},
               {token::kRightTank, 155},
               {token::kFuelQuantity, 1400},
               {token::kOverspeedLimit, 175 * 128.0},
               {token::kSpoilerPointers, 0},
               {token::kLeftSpoiler, 0},
               {token::kRightSpoiler, 0},
               {token::kNoseGear, 0},
               {token::kLeftGear, 0},
               {token::kRightGear, 0},
               {token::kReverserCaption, 0},
               {token::kBrakes, 0}});
    set(f, {{token::kParkingBrake, 32767},
            {token::kWaterRudder, 1},
            {token::kDoorCaption, 1},
            {token::kStarterCaption, 0},
            {token::kGeneratorOn, 0},
            {token::kHydraulics, 0},
            {token::kOnGround, 1},
            {token::kVor1Gps, 0},
            {token::kBaroSetting, kStandardPressure},
            {token::kFlaps, 0},
            {token::kElevatorTrim, 0.02},
            {token::kRudderTrim, 0},
            {token::kAileronTrim, 0},
            {token::kDirectorShown, 0},
            {token::kAutopilotEngaged, 0},
            {token::kWingsLevelMode, 0},
            {token::kNavMode, 0},
            {token::kHeadingHold, 0},
            {token::kAltitudeHold, 0},
            {token::kApproachMode, 0},
            {token::kBackCourseMode, 0},
            {token::kYawDamper, 0},
            {token::kAirspeedHold, 0},
            {token::kMachHold, 0},
            {token::kHeadingBug, 350},
            {token::kAltitudeTarget, 3000},
            {token::kAirspeedTarget, 160},
            {token::kMachTarget, 0.30},
            {token::kVerticalSpeedTarget, 0},
            {token::kCourse, kVorCourse},
            {token::kCom1Active, radio::frequency_word(122.80)},
            {token::kCom1Standby, radio::frequency_word(118.95)},
            {token::kCom2Active, radio::frequency_word(123.45)},
            {token::kCom2Standby, radio::frequency_word(121.10)},
            {token::kNav1Active, tuned_at(0).nav1},
            {token::kNav1Standby, ils_word()},
            {token::kNav2Active, tuned_at(0).nav2},
            {token::kNav2Standby, radio::frequency_word(109.50)},
            {token::kTransponderCode, 0x1200},
            {token::kAdfFrequency, tuned_at(0).adf},
            {token::kAdfFrequencyExtension, 0},
            {token::kAudioCom1, 1},
            {token::kAudioCom2, 0},
            {token::kAudioBoth, 0},
            {token::kAudioNav1, 1},
            {token::kAudioNav2, 0},
            {token::kAudioDme, 0},
            {token::kAudioAdf, 0},
            {token::kAudioMarker, 1},
            {token::kFireCaption, 0},
            {token::kFailureCaption, 0},
            {token::kVoltsCaption, 0},
            {token::kVacuumCaption, 0},
            {token::kPropDeIceCaption, 0},
            {token::kStructureDeIceCaption, 0},
            {token::kStallCaption, 0},
            {token::kOverspeedCaption, 0}});
  }
  set(s.at(5), {{token::kDoorCaption, 0}});  // door closed
  {
    Frame& f = s.at(8, "Engine start");
    engine(f, kOff);
    set(f, {{token::kStarterCaption, 1}});
  }
  engine(s.at(14), {22, 380, 250, 150, 90, 16, 18, 0, 0, 22.8, -160, 900});
  engine(s.at(20), {44, 745, 700, 400, 150, 20, 40, 0, 0, 23.0, -120, 2200});
  set(s.at(22), {{token::kHydraulics, 1}});
  {
    // The starter off and the generator online: it gives nothing before.
    Frame& f = s.at(27);
    engine(f, {50, 615, 960, 560, 175, 25, 53, 0, 0, 23.2, -110, 2850});
    set(f, {{token::kStarterCaption, 0}, {token::kGeneratorOn, 1}});
  }
  engine(s.at(28), {52, 600, 1000, 600, 180, 26, 55, 28.2, 90, 27.6, 25, 2900});
  {
    Frame& f = s.at(34, "Taxi on the water");
    engine(f, kIdle);
    // The director on for the take-off, HDG on the bug at the lane's heading.
    set(f, {{token::kParkingBrake, 0}, {token::kDirectorShown, 1}, {token::kHeadingHold, 1}});
  }
  {
    Frame& f = s.at(50);
    engine(f, kTaxi);
    set(f, {{token::kFlaps, 4096}});  // flaps 10
  }
  tokens(s.at(51), {{token::kFlapBar, 0}});
  tokens(s.at(56), {{token::kFlapBar, 10}});
  {
    Frame& f = s.at(58, "Take-off run");
    engine(f, kTakeOff);
    set(f, {{token::kWaterRudder, 0}});  // water rudder up
  }
  set(s.at(kLiftOff, "Lift-off and climb"), {{token::kOnGround, 0}});
  {
    Frame& f = s.at(104);
    engine(f, kTakeOff);
    set(f, {{token::kFlaps, 0}});  // flaps up
  }
  tokens(s.at(105), {{token::kFlapBar, 10}});
  tokens(s.at(111), {{token::kFlapBar, 0}});
  {
    Frame& f = s.at(115, "Autopilot on, HDG");
    engine(f, kClimb);
    // ALT toward the selected 3000 ft at the climb's 1700 ft/min.
    set(f, {{token::kAutopilotEngaged, 1},
            {token::kHeadingHold, 1},
            {token::kHeadingBug, 20},
            {token::kAltitudeHold, 1},
            {token::kVerticalSpeedTarget, 1700}});
  }
  engine(s.at(192), kClimb);                                           // climb power up to the level-off
  set(s.at(196, "Cruise: HDG and ALT"), {{token::kAltitudeHold, 1}});  // altitude captured
  {
    Frame& f = s.at(200);
    engine(f, kCruise);
    set(f, {{token::kAirspeedTarget, 165}});  // the power set for 165 kt
  }
  set(s.at(236, "VOR/DME leg: NAV 1, course 045"), {{token::kNavMode, 1},
                                                    {token::kHeadingHold, 0},
                                                    {token::kCourse, kVorCourse},
                                                    {token::kHeadingBug, 45}});
  set(s.at(kGpsLeg, "GPS leg: desired track 080, descent"), {{token::kVor1Gps, 1},
                                                             {token::kCourse, tuned_at(kGpsLeg).course},
                                                             {token::kNavMode, 1},
                                                             {token::kHeadingHold, 0},
                                                             {token::kHeadingBug, 80}});
  engine(s.at(328), kCruise);  // cruise power held up to the descent
  {
    Frame& f = s.at(330);
    engine(f, kDescent);
    set(f, {{token::kAltitudeTarget, 1000},
            {token::kVerticalSpeedTarget, -1300},
            {token::kAirspeedTarget, 150}});
  }
  {
    Frame& f = s.at(kIlsTuned, "ILS approach: localizer and glideslope");
    engine(f, kApproach);
    set(f, {{token::kVor1Gps, 0},
            {token::kNav1Active, tuned_at(kIlsTuned).nav1},
            {token::kNav1Standby, vor_word()},
            {token::kCourse, tuned_at(kIlsTuned).course},
            {token::kNavMode, 0},
            {token::kApproachMode, 1},
            {token::kBaroSetting, altimeter_setting(kIlsTuned)},
            {token::kFlaps, 8192},
            {token::kAirspeedTarget, 110}});  // NAV 1 on the ILS, approach mode, flaps 20
    tokens(f, {{token::kFlapBar, 10}});
  }
  tokens(s.at(kIlsTuned + 6), {{token::kFlapBar, 20}});
  {
    Frame& f = s.at(td - 40);
    tokens(f, {{token::kFlapBar, 20}});
    set(f, {{token::kFlaps, 12288}});  // flaps 30
  }
  tokens(s.at(td - 34), {{token::kFlapBar, 30}});
  // Autopilot and director off for the landing: their modes go out.
  set(s.at(td - 20), {{token::kAutopilotEngaged, 0}, {token::kDirectorShown, 0}, {token::kApproachMode, 0}});
  engine(s.at(td - 6), kApproach);
  {
    Frame& f = s.at(td, "Landing on the water");
    engine(f, kIdle);
    tokens(f, {{token::kReverserCaption, 0}});
    set(f, {{token::kOnGround, 1}});
  }
  tokens(s.at(td + 5), {{token::kReverserCaption, 0.6}});  // propeller in reverse
  {
    Frame& f = s.at(td + 15);
    tokens(f, {{token::kReverserCaption, 0}, {token::kFlapBar, 30}});
    set(f, {{token::kWaterRudder, 1}, {token::kFlaps, 0}});  // water rudder down, flaps up
  }
  tokens(s.at(td + 21), {{token::kFlapBar, 0}});
  engine(s.at(td + 25, "Taxi back"), kTaxi);
  {
    Frame& f = s.at(td + 47, "Engine shut-down");
    engine(f, kIdle);
    tokens(f, {{token::kLeftTank, 150}, {token::kRightTank, 146}, {token::kFuelQuantity, 1335}});
    set(f, {{token::kParkingBrake, 32767}, {token::kDirectorShown, 0}});
  }
  {
    // The generator offline at idle, before the engine spools down: the
    // battery carries the load.
    Frame& f = s.at(td + 48);
    engine(f, {52, 540, 1000, 600, 180, 40, 55, 0, 0, 24.6, -6, 2900});
    set(f, {{token::kGeneratorOn, 0}});
  }
  {
    Frame& f = s.at(td + 65);
    engine(f, kOff);
    tokens(f, {{token::kLeftTank, 150}, {token::kRightTank, 146}, {token::kFuelQuantity, 1335}});
  }
  BuiltIn built{s.build(td + 70), {}};
  fly(guidance, c, built.flight.duration, &built.flight, &built.path);
  prepare(built.flight);
  return built;
}

const BuiltIn& built_in() {
  static const BuiltIn built = fly_built_in();
  return built;
}

}  // namespace

Flight default_flight() { return built_in().flight; }

const std::vector<Position>& default_path() { return built_in().path; }

Position position_at(const std::vector<Position>& path, double time) {
  if (path.empty()) return {time, 0, 0};
  const auto next = std::upper_bound(path.begin(), path.end(), time,
                                     [](double t, const Position& at) { return t < at.time; });
  if (next == path.begin()) return path.front();
  if (next == path.end()) return path.back();
  const Position& a = *(next - 1);
  const Position& b = *next;
  const double f = (time - a.time) / (b.time - a.time);
  return {time, a.east + f * (b.east - a.east), a.north + f * (b.north - a.north)};
}

}  // namespace host::flight
