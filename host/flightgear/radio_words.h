// The feed's numbers as the radios take them: FlightGear's values (doubles,
// in megahertz and kilohertz) checked and made whole, then packed into the
// radio stack's words by support/units/radio_words.h. The tables convert
// FlightGear's frequencies with them and the protocol steps them.
#pragma once

#include <cstdint>
#include <optional>

namespace host::flightgear {

// The one way the feed turns one of FlightGear's values into an integer:
// truncated toward zero when it lies in [low, high) and within int's range,
// nothing otherwise (NaN included), so that no conversion is undefined.
std::optional<int> whole_in(double value, double low = -2147483648.0, double high = 2147483648.0);

// Frequencies in whole kilohertz, so that 118.95 steps without drift;
// nothing for a value no radio tunes.
std::optional<int> kilohertz_of(double megahertz);

// FlightGear's values as the radio stack's words; 0 for a value no radio tunes.
uint32_t bcd_frequency(double megahertz);      // 118.95 -> 0x1895 (the leading 1 implied)
uint32_t bcd_code(double code);                // 1200 -> 0x1200 (four digits)
uint32_t bcd_adf_main(double kilohertz);       // 1350.5 -> 0x0350 (hundreds, tens, units)
uint32_t bcd_adf_extension(double kilohertz);  // 1350.5 -> 0x0105 (thousands, tenths)

}  // namespace host::flightgear
