// The relations a pilot reads across the instruments, once: the built-in
// flight computes its tokens with them and the flight check holds any flight
// to them.
#pragma once

#include <cmath>
#include <numbers>

namespace host::air {

// Inches of mercury (1013.25 hPa): the sea-level pressure of the standard
// atmosphere, taken wherever a flight or the feed gives none of its own.
inline constexpr double kStandardPressure = 29.92;
inline constexpr double kGravity = 9.80665;                      // metres per second squared
inline constexpr double kMetresPerSecondPerKnot = 1 / 1.943844;  // as the gauges convert
inline constexpr double kFeetPerNauticalMile = 6076.12;
inline constexpr double kFeetPerMetre = 3.28084;
inline constexpr double kMachScale = 20480;  // token 64 is the Mach number times this
// An altimeter reads about 1000 ft higher per inch of mercury its setting
// lies above the sea-level pressure.
inline constexpr double kFeetPerInchOfMercury = 1000;

inline double radians(double degrees) { return degrees * std::numbers::pi / 180; }
inline double degrees(double radians) { return radians * 180 / std::numbers::pi; }

// An angle in [0, 360).
inline double heading_in_turn(double degrees) {
  const double wrapped = std::fmod(degrees, 360.0);
  return wrapped < 0 ? wrapped + 360 : wrapped;
}
// The shortest turn from `from` to `to`, in (-180, 180].
inline double turn_between(double from, double to) { return -std::remainder(from - to, 360.0); }

// Standard atmosphere near the sea: 15 °C on the water, 2 °C colder per
// 1000 ft; true airspeed 2 % above the indicated per 1000 ft.
inline double outside_air_celsius(double altitude_ft) { return 15 - 2 * altitude_ft / 1000; }
inline double true_airspeed(double indicated_kt, double altitude_ft) {
  return indicated_kt * (1 + 0.02 * altitude_ft / 1000);
}
// The speed of sound in knots at an air temperature in Celsius.
inline double speed_of_sound(double celsius) { return 38.967854 * std::sqrt(celsius + 273.15); }

// Rate of turn in degrees per second of a coordinated turn: g tan(bank) / V.
// Positive bank and rate to the right.
inline double turn_rate(double bank_deg, double true_airspeed_kt) {
  if (!(true_airspeed_kt > 1)) return 0;
  return degrees(kGravity * std::tan(radians(bank_deg)) / (true_airspeed_kt * kMetresPerSecondPerKnot));
}
// The bank of a coordinated turn at `rate` degrees per second.
inline double bank_for_rate(double rate, double true_airspeed_kt) {
  return degrees(std::atan(radians(rate) * true_airspeed_kt * kMetresPerSecondPerKnot / kGravity));
}

// The aircraft over the ground: the air's motion (true airspeed along the
// heading) plus the wind's (blowing from `wind_from`).
struct GroundVector {
  double speed_kt;
  double track_deg;  // [0, 360)
};
inline GroundVector over_ground(double tas_kt, double heading_deg, double wind_kt, double wind_from_deg) {
  const double east = tas_kt * std::sin(radians(heading_deg)) - wind_kt * std::sin(radians(wind_from_deg));
  const double north = tas_kt * std::cos(radians(heading_deg)) - wind_kt * std::cos(radians(wind_from_deg));
  const double speed = std::hypot(east, north);
  return {speed,
          speed > 0 ? heading_in_turn(degrees(std::atan2(east, north))) : heading_in_turn(heading_deg)};
}

// What the altimeter reads at `setting` inches of mercury for an aircraft
// `altitude_ft` above the sea where the sea-level pressure is `sea_level`.
inline double altimeter_reading(double altitude_ft, double setting, double sea_level) {
  return altitude_ft + (setting - sea_level) * kFeetPerInchOfMercury;
}

}  // namespace host::air
