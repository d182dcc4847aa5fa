/*
 * Turns a key event into token changes. answer() looks up the event's row, applies its effect to
 * the tokens, and then hands the same event to the autopilot's mode logic, which therefore meets
 * the tokens as already changed. Nothing is remembered here between events: the state lives in the
 * host and in the caller's autopilot, if it passes one.
 */
#include "host/aircraft/sim.h"

#include <algorithm>
#include <cmath>

#include "host/aircraft/autopilot.h"
#include "host/core/host.h"
#include "support/units/radio_words.h"

namespace host::sim {

namespace {

using key_event::Effect;
using enum Effect;
using Rule = key_event::Meaning;

// The token's binary-coded word (frequencies, codes).
uint32_t word_of(const Host& host, uint32_t token) {
  return static_cast<uint32_t>(integer_token_word(host.token(token)));
}

// The result lies in [low, high): for 0 to 360, 360 gives 0. fmod keeps the sign, so -1 stays -1
// until the span is added, giving 359.
double wrap(double value, double low, double high) {
  const double span = high - low;
  double wrapped = std::fmod(value - low, span);
  if (wrapped < 0) wrapped += span;
  return low + wrapped;
}

void apply(Host& host, const Rule& rule, double sea_level_pressure) {
  const double now = host.token(rule.token);
  switch (rule.effect) {
    // Any value other than 0 counts as on and goes to 0.
    case kToggle: host.set_token(rule.token, now == 0 ? rule.amount : 0); break;
    case kSet: host.set_token(rule.token, rule.amount); break;
    case kStep: {
      // A value outside the range (a flight's own) is brought into it first.
      const double stepped = std::clamp(now, rule.low, rule.high) + rule.amount;
      // Whole steps stay whole: 0.1 + 0.01 must read back as 0.11.
      const double rounded = std::round(stepped / std::fabs(rule.amount)) * std::fabs(rule.amount);
      // Clamped again because the step or the rounding can leave the range: 9.5 plus 3 in 0 to 10
      // rounds to 12 and ends at 10.
      host.set_token(rule.token, std::clamp(rounded, rule.low, rule.high));
      break;
    }
    case kStepWrap:
      // Rounding first drops a fraction the flight left: 84.4 plus 1 gives 85.
      host.set_token(rule.token, wrap(std::round(now) + rule.amount, rule.low, rule.high));
      break;
    // Both values are read before either is written, or one would be lost.
    case kSwap: {
      const double other = host.token(rule.other);
      host.set_token(rule.other, now);
      host.set_token(rule.token, other);
      break;
    }
    case kBcdMegahertz:
      host.set_token(rule.token, radio::step_word_megahertz(word_of(host, rule.token), int(rule.amount),
                                                            int(rule.low), int(rule.high)));
      break;
    case kBcdFraction:
      host.set_token(rule.token, radio::step_word_channel(word_of(host, rule.token), int(rule.amount)));
      break;
    case kBcdDigit:
      // Here `other` is an argument of the digit step, not a second token as in kSwap.
      host.set_token(rule.token, radio::step_word_digit(word_of(host, rule.token), rule.other,
                                                        int(rule.amount), int(rule.high)));
      break;
    case kSeaLevelBaro: host.set_token(rule.token, sea_level_pressure); break;
    case kMode:  // the autopilot's, below
    case kNone: break;
  }
}

}  // namespace

// A missing row and a row without effect both give null; kMode rows pass, so that answer() can
// forward the autopilot's buttons.
const Rule* find(uint32_t event) {
  const Rule* row = key_event::find(event);
  return row != nullptr && row->effect != Effect::kNone ? row : nullptr;
}

bool answer(Host& host, uint32_t event, double sea_level_pressure, autopilot::Autopilot* flying,
            double time) {
  const Rule* rule = find(event);
  if (rule == nullptr) return false;
  apply(host, *rule, sea_level_pressure);
  // The autopilot's buttons, and ALT engaged by the vertical-speed knob.
  autopilot::Autopilot from_lights;
  // Without a flying autopilot, a temporary one must adopt the lights before the press; a flying
  // one keeps its own modes.
  autopilot::Autopilot& modes = flying != nullptr ? *flying : from_lights;
  if (flying == nullptr) from_lights.adopt(host);
  if (modes.press(host, event)) modes.write(host, flying != nullptr ? time : 0);
  return true;
}

}  // namespace host::sim
