#include "host/aircraft/sim.h"

#include <algorithm>
#include <cmath>

#include "host/aircraft/autopilot.h"
#include "host/core/host.h"

namespace host::sim {

namespace {

using key_event::Effect;
using enum Effect;
using Rule = key_event::Meaning;

// The token's binary-coded word (frequencies, codes).
uint32_t word_of(const Host& host, uint32_t token) {
  return static_cast<uint32_t>(integer_token_word(host.token(token)));
}

double wrap(double value, double low, double high) {
  const double span = high - low;
  double wrapped = std::fmod(value - low, span);
  if (wrapped < 0) wrapped += span;
  return low + wrapped;
}

// The standby's whole megahertz: BCD 0x1895 is 118.95, the leading 1 implied.
uint32_t step_megahertz(uint32_t word, int step, int low, int high) {
  const int whole = std::clamp(100 + int(number_from_bcd(word >> 8 & 0xFF)), low, high);
  const int span = high - low + 1;
  const int next = low + ((whole - low + step) % span + span) % span;
  return bcd_from_number(uint32_t(next - 100)) << 8 | (word & 0xFF);
}

// The standby's fraction, by channels of `step_khz` within the megahertz:
// BCD keeps two decimals, so 25 kHz channels read .00 .02 .05 .07 .10 …
uint32_t step_fraction(uint32_t word, int step_khz) {
  const int size = std::abs(step_khz);
  const int channels = 1000 / size;
  const int hundredths = int(number_from_bcd(word & 0xFF));
  const int channel = ((hundredths * 10 + size - 1) / size) % channels;  // the channel shown, rounded up
  const int next = (channel + (step_khz > 0 ? 1 : -1) + channels) % channels;
  return (word & 0xFF00) | bcd_from_number(uint32_t(next * size / 10));
}

uint32_t step_digit(uint32_t word, uint32_t nibble, int step, int highest) {
  const uint32_t shift = nibble * 4;
  const int digit = std::min(int(word >> shift & 0xF), highest);
  const int next = ((digit + step) % (highest + 1) + highest + 1) % (highest + 1);
  return (word & ~(0xFu << shift)) | uint32_t(next) << shift;
}

void apply(Host& host, const Rule& rule, double sea_level_pressure) {
  const double now = host.token(rule.token);
  switch (rule.effect) {
    case kToggle: host.set_token(rule.token, now == 0 ? rule.amount : 0); break;
    case kSet: host.set_token(rule.token, rule.amount); break;
    case kStep: {
      // A value outside the range (a flight's own) is brought into it first.
      const double stepped = std::clamp(now, rule.low, rule.high) + rule.amount;
      // Whole steps stay whole: 0.1 + 0.01 must read back as 0.11.
      const double rounded = std::round(stepped / std::fabs(rule.amount)) * std::fabs(rule.amount);
      host.set_token(rule.token, std::clamp(rounded, rule.low, rule.high));
      break;
    }
    case kStepWrap:
      host.set_token(rule.token, wrap(std::round(now) + rule.amount, rule.low, rule.high));
      break;
    case kSwap: {
      const double other = host.token(rule.other);
      host.set_token(rule.other, now);
      host.set_token(rule.token, other);
      break;
    }
    case kBcdMegahertz:
      host.set_token(rule.token, step_megahertz(word_of(host, rule.token), int(rule.amount), int(rule.low),
                                                int(rule.high)));
      break;
    case kBcdFraction:
      host.set_token(rule.token, step_fraction(word_of(host, rule.token), int(rule.amount)));
      break;
    case kBcdDigit:
      host.set_token(rule.token,
                     step_digit(word_of(host, rule.token), rule.other, int(rule.amount), int(rule.high)));
      break;
    case kSeaLevelBaro: host.set_token(rule.token, sea_level_pressure); break;
    case kMode:  // the autopilot's, below
    case kNone: break;
  }
}

}  // namespace

const Rule* find(uint32_t event) {
  const Rule* row = key_event::find(event);
  return row != nullptr && row->effect != Effect::kNone ? row : nullptr;
}

bool change(Host& host, uint32_t event, double sea_level_pressure) {
  const Rule* rule = find(event);
  if (rule == nullptr) return false;
  apply(host, *rule, sea_level_pressure);
  return true;
}

bool act(Host& host, uint32_t event, double sea_level_pressure) {
  if (!change(host, event, sea_level_pressure)) return false;
  // The autopilot's buttons, and ALT engaged by the vertical-speed knob,
  // from the modes its lights show.
  autopilot::press_on_lights(host, event);
  return true;
}

uint32_t bcd_from_number(uint32_t number) {
  uint32_t word = 0;
  for (uint32_t shift = 0; shift < 32 && number > 0; shift += 4, number /= 10) word |= (number % 10) << shift;
  return word;
}

uint32_t number_from_bcd(uint32_t word) {
  uint32_t number = 0;
  for (int shift = 28; shift >= 0; shift -= 4)
    number = number * 10 + std::min<uint32_t>(word >> shift & 0xF, 9);
  return number;
}

}  // namespace host::sim
