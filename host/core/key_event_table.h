// Every key event a gauge sends, once: its number, the control the pilot
// used, and, where the built-in sim model answers it, what it does to which
// token with which step and range. One table (key_event_table.cpp) for the
// whole host: the sim model acts on its rows, the FlightGear feed takes the
// control names, steps and ranges of its commands from them, and the fuzzer
// and the tests check the modules' events against it. The modules keep their
// own numbers; a row per number they send lives here.
#pragma once

#include <cstdint>
#include <span>

namespace host::key_event {

// What the sim model does with an event.
enum class Effect {
  kNone,          // nothing: the sim model has no answer (the event is logged without a role)
  kToggle,        // token = on when it is 0, else 0
  kSet,           // token = amount
  kStep,          // token += amount, limited to [low, high]
  kStepWrap,      // token += amount, wrapping in [low, high) (headings 0 … 359)
  kSwap,          // exchange token and the token numbered `other`
  kBcdMegahertz,  // binary-coded standby frequency: whole megahertz += amount, wrapping in [low, high]
  kBcdFraction,   // its fraction by amount kilohertz (25 or 50), wrapping within the megahertz
  kBcdDigit,      // one decimal digit (nibble `other`, 0 the lowest) += amount, wrapping in [0, high]
  kMode,          // the autopilot's mode logic (aircraft/autopilot.h) answers it; token: the light
                  // of the mode or switch it concerns
  kSeaLevelBaro,  // token = the flight's sea-level pressure (the sim model's, sim::Model); a
                  // flight's altimeter reading (74) follows the setting at its next update
};

struct Meaning {
  uint32_t id;
  const char* control;  // what the pilot used
  Effect effect = Effect::kNone;
  uint32_t token = 0;
  double amount = 0;  // toggle: the on value; set: the value; steps: the step
  double low = 0;     // range of steps and wraps
  double high = 0;
  uint32_t other = 0;  // swap: the other token; digit: the nibble
};

// Every key event a gauge sends, ordered by id.
std::span<const Meaning> table();

// The row of `id`, or null for an event no gauge sends.
const Meaning* find(uint32_t id);

}  // namespace host::key_event
