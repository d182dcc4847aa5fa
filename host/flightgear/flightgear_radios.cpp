/*
 * Funnels radio values through whole_in, so that the packing functions get only integers already
 * in range.
 */
#include "host/flightgear/flightgear_radios.h"

#include <cmath>

#include "support/units/radio_words.h"

namespace host::flightgear {

std::optional<int> whole_in(double value, double low, double high) {
  // Negated as a whole because NaN fails every comparison and so lands here.
  if (!(value >= low && value < high && value >= -2147483648.0 && value < 2147483648.0)) return std::nullopt;
  return static_cast<int>(value);
}

// Rounds first, as whole_in truncates: a product just under 118950 would become 118949.
std::optional<int> kilohertz_of(double megahertz) { return whole_in(std::round(megahertz * 1000)); }

uint32_t code_word_of(double code) {
  const auto whole = whole_in(code, 0, 10000);
  return whole ? radio::code_word(*whole) : 0;
}

uint32_t adf_word_of(double kilohertz) {
  const auto khz = whole_in(kilohertz, 0, 10000);
  return khz ? radio::adf_word(*khz) : 0;
}

uint32_t adf_extension_word_of(double kilohertz) {
  const auto khz = whole_in(kilohertz, 0, 10000);
  if (!khz) return 0;
  // 1350.5 gives 13505, whose last digit is 5; the range check above rules out the fallback.
  const int tenths = whole_in(std::round(kilohertz * 10)).value_or(0) % 10;
  return radio::adf_extension_word(*khz, tenths);
}

}  // namespace host::flightgear
