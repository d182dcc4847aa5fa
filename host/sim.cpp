/*
 * Answers a key event by searching a small fixed table for its number and running the matching
 * handler, which flips one token between 0 and its on value; an event outside the table changes
 * nothing.
 */
#include "sim.h"

#include "host.h"

namespace host::sim {

namespace {

// Sets `token` to `on` when it is 0, else to 0.
void toggle(Host& host, uint32_t token, double on) { host.set_token(token, host.token(token) == 0 ? on : 0); }

void parking_brake(Host& host, int32_t) { toggle(host, 323, 32767); }
void water_rudder(Host& host, int32_t) { toggle(host, 903, 1); }

constexpr Rule kRules[] = {
    {65752, "parking brake handle", parking_brake},  // 0x100D8
    {66482, "water rudder knob", water_rudder},      // 0x103B2
};

}  // namespace

std::span<const Rule> rules() { return kRules; }

void act(Host& host, uint32_t event, int32_t value) {
  for (const Rule& rule : kRules) {
    if (rule.event == event) {
      rule.act(host, value);
      return;
    }
  }
}

}  // namespace host::sim
