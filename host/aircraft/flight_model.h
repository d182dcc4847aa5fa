// The small flight model that flies the built-in flight once the pilot takes
// it over: an instrument trainer's model, not an aerodynamic one. It starts
// from the aircraft as the tokens show it (and where the script had it) and
// flies the commands of the autopilot or flight director (autopilot.h), or
// with both off keeps the wings level and the climb as it is.
//
// What it models: the bank follows the commanded bank at 5°/s and the
// heading turns at g·tan(bank)/TAS (a coordinated turn); the vertical speed
// follows the command, changing by at most 400 ft/min a second and lagging
// it by 1.5 s; while the autopilot or the director is on the airspeed eases
// to the target at 1.5 kt/s (by pitch in IAS and MCH, as if by the power
// otherwise), with both off it stays as it is; true airspeed 2 % above the indicated per
// 1000 ft; the wind of the bay (nav_table.h) carries it over the ground; the
// attitude above the flight path grows by 0.045° per knot slower than at the
// take-over; the receivers' needles swing to what the stations give (a third
// of full scale a second). Descending to the water it alights and slows down.
//
// What it does not: engine power, thrust or drag (in the air the engine's
// readings stay as they were when the pilot took over), stalls, weight, flaps, turbulence,
// the earth's curvature.
//
// On the water the hull settles level and slows, the angle-of-attack dial
// falls to its stop and the power comes back to idle.
#pragma once

#include "host/aircraft/aircraft_tokens.h"
#include "host/aircraft/autopilot.h"

namespace host {
class Host;
}

namespace host::flight {

// How the aircraft follows the commands (the built-in flight's script flies
// by the same): degrees of bank per second, the vertical speed's change per
// second (ft/min) and its lag (seconds), the NAV needles' swing (units of
// 127 per second).
inline constexpr double kRollRate = 5;
inline constexpr double kClimbChange = 400;
inline constexpr double kClimbLag = 1.5;
inline constexpr double kNeedleRate = 40;

// The aircraft as the tokens show it, at `at` on the map; altitudes as the
// altimeter reads them at its setting where the sea-level pressure is
// `sea_level_pressure`.
Aircraft read_aircraft(const Host& host, nav::Point at, double sea_level_pressure);
// The radios as tuned in `host`.
Tuned tuned(const Host& host);
// NAV 1's needles `seconds` on, swung from `shown` toward `aim`.
nav::Needles swung(nav::Needles shown, nav::Needles aim, double seconds);
// The receivers' tokens (write_receivers) of the aircraft, as the radios in `host` are tuned.
void write_receivers(Host& host, const Aircraft& a, bool on_water);

class FlightModel {
 public:
  // From the aircraft the tokens show, at `at` on the map; altitudes as the
  // altimeter reads them at its setting where the sea-level pressure is
  // `sea_level_pressure`.
  void start(const Host& host, nav::Point at, double sea_level_pressure);
  // Flies `seconds` toward the commands, with the receivers as tuned in `host`.
  void step(const Host& host, const autopilot::Commands& commands, double seconds);
  // What the autopilot reads of it.
  autopilot::Situation situation(const Host& host) const;
  // Every token the instruments read of the aircraft and its receivers.
  void write(Host& host) const;

  const Aircraft& aircraft() const { return a_; }
  bool on_water() const { return on_water_; }

 private:
  Aircraft a_;
  double vs_command_ = 0;
  double sea_level_pressure_ = air::kStandardPressure;
  double start_ias_ = 0, start_alpha_ = 0, start_aoa_ = 0;  // at the take-over
  bool on_water_ = false;
  std::map<uint32_t, double> engine_at_take_over_;  // the engine's tokens
  double power_ = 1;                                // 1: the engine as taken over, 0: at idle
};

}  // namespace host::flight
