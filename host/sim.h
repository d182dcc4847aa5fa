// A small model of the simulator's answer to key events: what the pilot's
// controls change in the token values. The live viewer and scenarios with
// "sim": true use it; a plain scenario only records the events.
//
// Every rule is the sim model's part of an event's row in the key event
// table (key_event_table.h): what it does to which token, and the step and
// range where the effect has them. Events whose row has no effect change
// nothing; the viewer logs them as events without a role.
#pragma once

#include <cstdint>

#include "key_event_table.h"

namespace host {

class Host;

namespace sim {

// The row of `event` when the sim model answers it, or null when the event
// has no role.
const key_event::Meaning* find(uint32_t event);

// Acts on one key event; returns false (and changes nothing) for an event
// without a role.
bool act(Host& host, uint32_t event, int32_t value);

// Binary-coded decimal helpers, as the radio stack decodes its tokens: the
// four low nibbles of `word` are the digits d1 d2 d3 d4.
uint32_t bcd_from_number(uint32_t number);  // 1895 -> 0x1895
uint32_t number_from_bcd(uint32_t word);    // 0x1895 -> 1895 (nibbles above 9 read as 9)

}  // namespace sim
}  // namespace host
