// The radio stack's binary-coded words, as the simulator holds them in the
// COM and NAV tokens (23, 24, 27, 617, 870 … 873), the transponder's (38)
// and the ADF's (16, 18), and the steps its knobs make: the host's one home
// for packing, unpacking and stepping them, used by the station table, the
// built-in flight, the sim's key events and the FlightGear feed. The radio
// stack decodes the words on its own side; its display of every channel is
// checked against this encoding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace host::radio {

// --- Packing -------------------------------------------------------------------

// A whole number's decimal digits, one a nibble: 1895 is 0x1895.
constexpr uint32_t bcd_word(uint32_t number) {
  uint32_t word = 0;
  for (uint32_t shift = 0; shift < 32 && number > 0; shift += 4, number /= 10) word |= (number % 10) << shift;
  return word;
}

// The number a word's nibbles spell, as the radio stack reads them: 0x1895
// is 1895, and a nibble above 9 reads as 9.
constexpr uint32_t bcd_number(uint32_t word) {
  uint32_t number = 0;
  for (int shift = 28; shift >= 0; shift -= 4)
    number = number * 10 + std::min<uint32_t>(word >> shift & 0xF, 9);
  return number;
}

// A COM or NAV frequency as the radio stack shows it: four decimal digits of
// the hundredths of a megahertz, the leading 1 implied, so 109.00 is 0x0900,
// 117.95 is 0x1795 and 118.975 (a 25 kHz channel) is 0x1897, the third
// decimal dropped. 0 for anything outside 100.00 … 199.99 (NaN included).
inline uint32_t frequency_word(double megahertz) {
  if (!(megahertz >= 100 && megahertz < 200)) return 0;
  const auto hundredths = uint32_t(std::lround((megahertz - 100) * 1000)) / 10;
  if (hundredths > 9999) return 0;  // rounds up to 200.00
  return bcd_word(hundredths);
}

// An ADF frequency's main word: the hundreds, tens and units of its whole
// kilohertz (345 is 0x0345; the thousands go into the extension token 18).
constexpr uint32_t adf_word(int kilohertz) {
  if (kilohertz < 0 || kilohertz > 9999) return 0;
  return bcd_word(uint32_t(kilohertz % 1000));
}

// The ADF's extension word: the thousands of its kilohertz in bits 8-11 and
// the tenths in bits 0-3 (1350.5 kHz is 0x0105).
constexpr uint32_t adf_extension_word(int kilohertz, int tenths) {
  if (kilohertz < 0 || kilohertz > 9999 || tenths < 0 || tenths > 9) return 0;
  return uint32_t(kilohertz / 1000) << 8 | uint32_t(tenths);
}

// A four-digit code (the transponder's): 1200 is 0x1200.
constexpr uint32_t code_word(int code) {
  if (code < 0 || code > 9999) return 0;
  return bcd_word(uint32_t(code));
}

static_assert(adf_word(345) == 0x0345 && adf_word(1350) == 0x0350);
static_assert(adf_extension_word(1350, 5) == 0x0105);

// --- Stepping ------------------------------------------------------------------
// What the radio stack's knobs do to its numbers; every step wraps around.

// A whole megahertz stepped within its band [low, high], wrapping from one
// edge to the other (a value outside the band is taken to the nearer edge).
constexpr int step_in_band(int megahertz, int step, int low, int high) {
  const int span = high - low + 1;
  const int from = std::clamp(megahertz, low, high);
  return low + ((from - low + step) % span + span) % span;
}

// The channel next to `kilohertz` (0 … 999, the kilohertz within its
// megahertz) by channels of |step_khz| (25 or 50), up or down by its sign,
// wrapping within the megahertz. A value between channels counts as the
// channel below it.
constexpr int step_channel(int kilohertz, int step_khz) {
  const int size = std::abs(step_khz);
  const int channels = 1000 / size;
  const int channel = kilohertz / size % channels;
  return ((channel + (step_khz > 0 ? 1 : -1)) % channels + channels) % channels * size;
}

// A digit stepped within 0 … highest (7 for the transponder's octal), wrapping;
// a digit above `highest` is taken as `highest`.
constexpr int step_digit(int digit, int step, int highest) {
  const int count = highest + 1;
  return ((std::min(digit, highest) + step) % count + count) % count;
}

// The same steps on a COM or NAV word: its whole megahertz (the leading 1
// implied) within [low, high] megahertz, and its fraction by channels. The
// word keeps two decimals, so a 25 kHz channel shows its third decimal
// dropped (.025 as .02) and is read back as the channel it shows.
constexpr uint32_t step_word_megahertz(uint32_t word, int step, int low, int high) {
  const int megahertz = 100 + int(bcd_number(word >> 8 & 0xFF));
  return bcd_word(uint32_t(step_in_band(megahertz, step, low, high) - 100)) << 8 | (word & 0xFF);
}

constexpr uint32_t step_word_channel(uint32_t word, int step_khz) {
  const int size = std::abs(step_khz);
  const int shown = int(bcd_number(word & 0xFF)) * 10;
  const int channel_khz = (shown + size - 1) / size * size % 1000;  // the channel shown, rounded up
  return (word & 0xFF00) | bcd_word(uint32_t(step_channel(channel_khz, step_khz) / 10));
}

// One digit of a word (nibble 0 the lowest), stepped within 0 … highest.
constexpr uint32_t step_word_digit(uint32_t word, uint32_t nibble, int step, int highest) {
  const uint32_t shift = nibble * 4;
  const int next = step_digit(int(word >> shift & 0xF), step, highest);
  return (word & ~(0xFu << shift)) | uint32_t(next) << shift;
}

}  // namespace host::radio
