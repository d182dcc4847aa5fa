/*
 * Keeps one aircraft state in memory and moves it forward in time steps. start() fills it from the
 * tokens, step() flies it toward the commands, and write() puts it back into the tokens. step()
 * changes no token, so its result shows only after write(). Both step() and situation() still read
 * the radios or the altimeter setting from the host, so a knob turned in flight takes effect at
 * the next call.
 */
#include "host/aircraft/flight_model.h"

#include <algorithm>
#include <cmath>

#include "host/core/host.h"
#include "host/core/token_table.h"

namespace host::flight {

namespace {

using namespace host::air;

constexpr double kClimbLimit = 3000;     // ft/min either way
constexpr double kSpeedChange = 1.5;     // knots per second
constexpr double kAlphaPerKnot = 0.045;  // degrees of attitude per knot slower
constexpr double kAoaPerKnot = 0.4;      // of the dial per knot slower
constexpr double kWaterSlowing = 3;      // knots per second on the water
constexpr double kHullSettling = 1;      // degrees of attitude per second, to level on the water
constexpr double kAoaFalling = 10;       // of the dial per second on the water
constexpr double kPowerToIdle = 4;       // seconds from the power taken over to idle

// Stops at the target instead of passing it: with a most of 3, 10 toward 0 gives 7, and 2 toward 0
// gives 0. `most` must not be negative.
double approach(double value, double target, double most) {
  return value + std::clamp(target - value, -most, most);
}

uint32_t word(const Host& host, uint32_t token) { return uint32_t(integer_token_word(host.token(token))); }

}  // namespace

Aircraft read_aircraft(const Host& host, nav::Point at, double sea_level_pressure) {
  Aircraft a;
  a.at = at;
  // What the altimeter would show at sea level on this setting is taken off, so the height no
  // longer depends on the knob; write() adds the setting back in.
  a.altitude = host.token(token::kIndicatedAltitude) -
               altimeter_reading(0, host.token(token::kBaroSetting), sea_level_pressure);
  a.vs = host.token(token::kVerticalSpeed) * 60;
  a.heading = heading_in_turn(host.token(token::kHeading));
  a.bank = -host.token(token::kBank);
  a.ias = std::max(0.0, host.token(token::kIndicatedAirspeed));
  // The order matters from here on: the airspeed needs the altitude, the ground vector needs
  // airspeed, heading and wind, and alpha needs the flight path that these give.
  a.tas = true_airspeed(a.ias, a.altitude);
  a.wind_kt = nav::wind_speed(a.altitude);
  a.wind_from = nav::kWindFrom;
  a.ground = over_ground(a.tas, a.heading, a.wind_kt, a.wind_from);
  a.alpha = -host.token(token::kPitch) - pitch_of(a);  // the attitude less the flight path (alpha is 0 here)
  // The dial runs against the token: 0 gives 100, and 32767 gives 0.
  a.aoa = (1 - host.token(token::kAngleOfAttack) / 32767) * 100;
  a.needles = {host.token(token::kNav1Deviation), host.token(token::kGlideslopeDeviation)};
  a.bank_command = a.bank - host.token(token::kDirectorBank);  // the tokens give what is still to go
  a.pitch_command = pitch_of(a) - host.token(token::kDirectorPitch);
  a.gps_course = host.token(token::kCourse);
  return a;
}

Tuned tuned(const Host& host) {
  return {word(host, token::kNav1Active), word(host, token::kNav2Active), word(host, token::kAdfFrequency),
          host.token(token::kCourse)};
}

// Each needle moves on its own, at most 20 units in half a second.
nav::Needles swung(nav::Needles shown, nav::Needles aim, double seconds) {
  return {approach(shown.course, aim.course, kNeedleRate * seconds),
          approach(shown.glide, aim.glide, kNeedleRate * seconds)};
}

void write_receivers(Host& host, const Aircraft& a, bool on_water) {
  std::map<uint32_t, double> tokens;
  write_receivers(tokens, a, tuned(host), on_water);
  for (const auto& [token, value] : tokens) host.set_token(token, value);
}

void FlightModel::start(const Host& host, nav::Point at, double sea_level_pressure) {
  sea_level_pressure_ = sea_level_pressure;
  a_ = read_aircraft(host, at, sea_level_pressure);
  // Beginning from the climb already flown keeps the vertical speed from jumping at the take-over.
  vs_command_ = a_.vs;
  start_ias_ = a_.ias;
  start_alpha_ = a_.alpha;
  start_aoa_ = a_.aoa;
  on_water_ = host.token(token::kOnGround) == 1;
  // The idle values serve here only as the list of engine tokens; the readings stored are the
  // host's own.
  std::map<uint32_t, double> idle;
  write_engine(idle, kIdleEngine);
  engine_at_take_over_.clear();
  for (const auto& [token, value] : idle) engine_at_take_over_[token] = host.token(token);
  // A start on the water counts as already at idle, so the first write() sets the idle readings
  // without a fade.
  power_ = on_water_ ? 0 : 1;
}

autopilot::Situation FlightModel::situation(const Host& host) const {
  autopilot::Situation s;
  s.at = a_.at;
  s.height = a_.altitude;
  s.reading = altimeter_reading(a_.altitude, host.token(token::kBaroSetting), sea_level_pressure_);
  s.vs = a_.vs;
  s.heading = a_.heading;
  s.track = a_.ground.track_deg;
  s.tas = a_.tas;
  s.ground_speed = a_.ground.speed_kt;
  s.speed_of_sound = speed_of_sound(outside_air_celsius(a_.altitude));
  s.airspeed_per_tas = a_.tas > 0 ? a_.ias / a_.tas : 1;
  return s;
}

// Once on the water the model stays there until the next start(); nothing here lifts it off again.
void FlightModel::step(const Host& host, const autopilot::Commands& c, double dt) {
  if (on_water_) {
    a_.ias = approach(a_.ias, 0, kWaterSlowing * dt);
    a_.bank = approach(a_.bank, 0, kRollRate * dt);
    a_.vs = vs_command_ = 0;
  } else {
    // A commanded airspeed of 0 means none is asked for, and the present one is held.
    if (c.airspeed > 0) a_.ias = approach(a_.ias, c.airspeed, kSpeedChange * dt);
    a_.bank = approach(a_.bank, c.bank, kRollRate * dt);
    a_.heading = heading_in_turn(a_.heading + turn_rate(a_.bank, a_.tas) * dt);
    // Two stages: the command itself moves by a limited amount, then the vertical speed closes
    // part of the gap. From level toward 1000 ft/min with dt 0.1, the command reaches 40 and the
    // vertical speed about 2.7. dt must stay well below kClimbLag, or the second stage overshoots.
    vs_command_ = approach(vs_command_, std::clamp(c.vs, -kClimbLimit, kClimbLimit), kClimbChange * dt);
    a_.vs += (vs_command_ - a_.vs) * dt / kClimbLag;
    a_.altitude += a_.vs / 60 * dt;
    if (a_.altitude <= 0) {  // alighting on the water
      a_.altitude = a_.vs = vs_command_ = 0;
      on_water_ = true;
    }
  }
  a_.tas = true_airspeed(a_.ias, a_.altitude);
  // Tested afresh because the block above may just have alighted; the settling then begins in the
  // same step.
  if (on_water_) {
    a_.alpha = approach(a_.alpha, 0, kHullSettling * dt);
    a_.aoa = approach(a_.aoa, 0, kAoaFalling * dt);
    power_ = approach(power_, 0, dt / kPowerToIdle);
  } else {
    // Worked out from the take-over values, not added up step by step, so regaining the old speed
    // regains the old attitude. At 20 knots slower, alpha is 0.9 degrees and the dial 8 higher.
    const double slower = start_ias_ - a_.ias;
    a_.alpha = std::clamp(start_alpha_ + kAlphaPerKnot * slower, -2.0, 12.0);
    a_.aoa = std::clamp(start_aoa_ + kAoaPerKnot * slower, 0.0, 100.0);
  }
  a_.wind_kt = nav::wind_speed(a_.altitude);
  a_.wind_from = nav::kWindFrom;
  a_.ground = over_ground(a_.tas, a_.heading, a_.wind_kt, a_.wind_from);
  // Knots times seconds over 3600 gives nautical miles.
  a_.at = nav::moved(a_.at, a_.ground.track_deg, a_.ground.speed_kt * dt / 3600);
  // The needles swing toward what the receivers give.
  a_.needles = swung(a_.needles, needles_aim(a_, tuned(host)), dt);
  a_.bank_command = on_water_ ? 0 : c.bank;
  // The bars command the climb the modes ask for, ahead of the aircraft's answer.
  a_.pitch_command = on_water_ ? pitch_of(a_) : pitch_for(a_, std::clamp(c.vs, -kClimbLimit, kClimbLimit));
}

// The selected course is taken afresh from the host, since a_ still holds the one read at start().
// The altitude becomes an altimeter reading at the present setting.
void FlightModel::write(Host& host) const {
  Aircraft a = a_;
  a.gps_course = host.token(token::kCourse);
  std::map<uint32_t, double> tokens;
  write_aircraft(tokens, a);
  const double setting = host.token(token::kBaroSetting);
  for (const auto& [token, value] : tokens)
    host.set_token(token, token == token::kIndicatedAltitude
                              ? altimeter_reading(value, setting, sea_level_pressure_)
                              : value);
  host.set_token(token::kOnGround, on_water_ ? 1 : 0);
  write_receivers(host, a, on_water_);
  // Blends from the stored readings, not the current tokens, so the number of writes does not
  // matter: 100 at the take-over and 20 at idle give 40 at a power_ of 0.25. At full power_ the
  // engine tokens are left alone.
  if (power_ < 1) {
    std::map<uint32_t, double> idle;
    write_engine(idle, kIdleEngine);
    for (const auto& [token, value] : idle) {
      const double taken_over = engine_at_take_over_.contains(token) ? engine_at_take_over_.at(token) : value;
      host.set_token(token, value + (taken_over - value) * power_);
    }
  }
}

}  // namespace host::flight
