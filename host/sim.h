// A small model of the simulator's answer to key events: what the pilot's
// controls change in the token values. The live viewer and scenarios with
// "sim": true use it; a plain scenario only records the events.
#pragma once

#include <cstdint>
#include <span>

namespace host {

class Host;

namespace sim {

// One key event and what the simulator does on it: `act` changes the host's
// token values (it may use the event's value).
struct Rule {
  uint32_t event;
  const char* control;  // what the pilot used, for readers of the table
  void (*act)(Host& host, int32_t value);
};

// Every key event the model knows, one rule each.
std::span<const Rule> rules();

// Acts on one key event; events without a rule change nothing.
void act(Host& host, uint32_t event, int32_t value);

}  // namespace sim
}  // namespace host
