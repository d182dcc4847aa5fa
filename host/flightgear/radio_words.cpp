/*
 * Narrows FlightGear's doubles to integers and packs their decimal digits into hex words; the code
 * and ADF packers go through whole_in first, while bcd_frequency hands its value straight to
 * radio::frequency_word.
 */
#include "host/flightgear/radio_words.h"

#include <cmath>

#include "support/units/radio_words.h"

namespace host::flightgear {

std::optional<int> whole_in(double value, double low, double high) {
  // The test is a negated "inside" so that NaN, which fails every comparison, also gives nothing;
  // int's own bounds are tested as well because a caller's low and high may be wider.
  if (!(value >= low && value < high && value >= -2147483648.0 && value < 2147483648.0)) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<int> kilohertz_of(double megahertz) { return whole_in(std::round(megahertz * 1000)); }

uint32_t bcd_frequency(double megahertz) { return radio::frequency_word(megahertz); }

uint32_t bcd_code(double code) {
  const auto whole = whole_in(code, 0, 10000);
  if (!whole) return 0;
  const int c = *whole;
  return (uint32_t(c / 1000) << 12) | (uint32_t(c / 100 % 10) << 8) | (uint32_t(c / 10 % 10) << 4) |
         uint32_t(c % 10);
}

uint32_t bcd_adf_main(double kilohertz) {
  const auto khz = whole_in(kilohertz, 0, 10000);
  if (!khz) return 0;
  const int whole = *khz;
  return (uint32_t(whole / 100 % 10) << 8) | (uint32_t(whole / 10 % 10) << 4) | uint32_t(whole % 10);
}

uint32_t bcd_adf_extension(double kilohertz) {
  const auto khz = whole_in(kilohertz, 0, 10000);
  if (!khz) return 0;
  const int tenths = whole_in(std::round(kilohertz * 10)).value_or(0) % 10;
  return (uint32_t(*khz / 1000) << 8) | uint32_t(tenths);
}

}  // namespace host::flightgear
