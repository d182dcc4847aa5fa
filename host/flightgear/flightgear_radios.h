// FlightGear's radio values made whole for the radio stack's words. FlightGear
// holds its radios as doubles (COM and NAV in megahertz, the ADF in kilohertz
// with a tenths digit, the transponder as a number), which may be NaN or out
// of any radio's range; every other source of state already holds the words.
// So the checks and rounding live here, with the feed, and the packing and
// stepping stay in their one home, support/units/radio_words.h.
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

// FlightGear's values as the radio stack's words; 0 for a value no radio
// holds. (COM and NAV frequencies in megahertz go to radio::frequency_word,
// which checks its doubles itself.)
uint32_t code_word_of(double code);                // 1200 -> 0x1200 (four digits)
uint32_t adf_word_of(double kilohertz);            // 1350.5 -> 0x0350 (hundreds, tens, units)
uint32_t adf_extension_word_of(double kilohertz);  // 1350.5 -> 0x0105 (thousands, tenths)

}  // namespace host::flightgear
