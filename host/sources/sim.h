// A small model of the simulator's answer to key events: what the pilot's
// controls change in the token values. The live viewer and scenarios with
// "sim": true use it; a plain scenario only records the events.
//
// Every rule is one row of a table (sim.cpp): the event, the control the
// pilot used, what it does to which token, and the step and range where the
// effect has them. Events that no row names change nothing; the viewer logs
// them as events without a role.
#pragma once

#include <cstdint>
#include <span>

#include "host.h"

namespace host::sim {

// Inches of mercury: the sea-level pressure of the standard atmosphere.
inline constexpr double kStandardPressure = 29.92;

enum class Effect {
  kToggle,        // token = on when it is 0, else 0
  kSet,           // token = amount
  kStep,          // token += amount, limited to [low, high]
  kStepWrap,      // token += amount, wrapping in [low, high) (headings 0 … 359)
  kSwap,          // exchange token and the token numbered `other`
  kBcdMegahertz,  // binary-coded standby frequency: whole megahertz += amount, wrapping in [low, high]
  kBcdFraction,   // its fraction by amount kilohertz (25 or 50), wrapping within the megahertz
  kBcdDigit,      // one decimal digit (nibble `other`, 0 the lowest) += amount, wrapping in [0, high]
  kSeaLevelBaro,  // token = the flight's sea-level pressure (the model's, see Model); a
                  // flight's altimeter reading (74) follows the setting at its next update
};

struct Rule {
  uint32_t event;
  const char* control;  // what the pilot used
  Effect effect;
  uint32_t token;
  double amount = 0;  // toggle: the on value; set: the value; steps: the step
  double low = 0;     // range of steps and wraps
  double high = 0;
  uint32_t other = 0;  // swap: the other token; digit: the nibble
};

// Every key event the model knows, one rule each, ordered by event.
std::span<const Rule> rules();

// The rule of `event`, or null when the event has no role.
const Rule* find(uint32_t event);

// Acts on one key event; returns false (and changes nothing) for an event
// without a role. `sea_level_pressure` is what the barometric set sets.
bool act(Host& host, uint32_t event, double sea_level_pressure = kStandardPressure);

// The model as a host's answer to its key events: install it with
// host.set_key_event_sink(std::make_unique<sim::Model>(host, pressure)).
class Model : public KeyEventSink {
 public:
  explicit Model(Host& host, double sea_level_pressure = kStandardPressure)
      : host_(host), sea_level_pressure_(sea_level_pressure) {}
  void on_key_event(uint32_t id, int32_t) override { act(host_, id, sea_level_pressure_); }

 private:
  Host& host_;
  double sea_level_pressure_;
};

// Binary-coded decimal helpers, as the radio stack decodes its tokens: the
// four low nibbles of `word` are the digits d1 d2 d3 d4.
uint32_t bcd_from_number(uint32_t number);  // 1895 -> 0x1895
uint32_t number_from_bcd(uint32_t word);    // 0x1895 -> 1895 (nibbles above 9 read as 9)

}  // namespace host::sim
