// The radio stack's binary-coded words, as the simulator holds them in the
// COM and NAV tokens (23, 24, 27, 617, 870 … 873) and the ADF's (16): the
// host's one encoder, used by the station table, the built-in flight and the
// FlightGear feed. The radio stack decodes them on its own side; its display
// of every channel is checked against this encoding.
#pragma once

#include <cmath>
#include <cstdint>

namespace host::radio {

// A COM or NAV frequency as the radio stack shows it: four decimal digits of
// the hundredths of a megahertz, the leading 1 implied, so 109.00 is 0x0900,
// 117.95 is 0x1795 and 118.975 (a 25 kHz channel) is 0x1897, the third
// decimal dropped. 0 for anything outside 100.00 … 199.99 (NaN included).
inline uint32_t frequency_word(double megahertz) {
  if (!(megahertz >= 100 && megahertz < 200)) return 0;
  const auto hundredths = uint32_t(std::lround((megahertz - 100) * 1000)) / 10;
  if (hundredths > 9999) return 0;  // rounds up to 200.00
  return (hundredths / 1000) << 12 | (hundredths / 100 % 10) << 8 | (hundredths / 10 % 10) << 4 |
         hundredths % 10;
}

// An ADF frequency's main word: the hundreds, tens and units of its whole
// kilohertz (345 is 0x0345; the thousands go into the extension token 18).
constexpr uint32_t adf_word(int kilohertz) {
  if (kilohertz < 0 || kilohertz > 9999) return 0;
  return uint32_t(kilohertz / 100 % 10) << 8 | uint32_t(kilohertz / 10 % 10) << 4 | uint32_t(kilohertz % 10);
}

static_assert(adf_word(345) == 0x0345);

}  // namespace host::radio
