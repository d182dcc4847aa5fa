// The units the simulator delivers its engine tokens in, from the units a
// pilot reads: pressures in pounds per square foot, temperatures in degrees
// Rankine. One set of exact conversions for everything that writes tokens
// (the built-in flight, the flight model, `panel render` and the FlightGear
// feed), so one physical value is one token value whatever its source.
//
// The conversions are the definitions of the units, not the inverse of the
// gauges' own factors: a gauge reading 0.00694 psi per psf shows 2898 for a
// true 2900 psi, as it would with the simulator's own values.
#pragma once

namespace host::units {

inline constexpr double kSquareInchesPerSquareFoot = 144;
inline constexpr double kRankineAtZeroFahrenheit = 459.67;

constexpr double pounds_per_square_foot(double psi) { return psi * kSquareInchesPerSquareFoot; }
constexpr double rankine_of_fahrenheit(double fahrenheit) { return fahrenheit + kRankineAtZeroFahrenheit; }
constexpr double rankine_of_celsius(double celsius) { return rankine_of_fahrenheit(celsius * 1.8 + 32); }

static_assert(pounds_per_square_foot(55) == 7920);
static_assert(rankine_of_fahrenheit(32) == 491.67);

}  // namespace host::units
