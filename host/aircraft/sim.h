// A small model of the simulator's answer to key events: what the pilot's
// controls change in the token values. The live viewer and scenarios with
// "sim": true use it; a plain scenario only records the events.
//
// Every rule is the sim model's part of an event's row in the key event
// table (key_event_table.h): what it does to which token, and the step and
// range where the effect has them. Events whose row has no effect change
// nothing; the viewer logs them as events without a role. The autopilot's
// buttons are answered by its mode logic (autopilot.h) from the modes its
// lights show; a flight the pilot can take over keeps the logic's state
// itself (flight_source.h).
#pragma once

#include <cstdint>

#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "support/units/air_data.h"

namespace host::sim {

// The row of `event` when the sim model answers it, or null when the event
// has no role.
const key_event::Meaning* find(uint32_t event);

// Acts on one key event; returns false (and changes nothing) for an event
// without a role. `sea_level_pressure` is what the barometric set sets.
bool act(Host& host, uint32_t event, double sea_level_pressure = air::kStandardPressure);
// The table's effect alone, without the autopilot's mode logic (for a
// source that keeps the logic itself).
bool change(Host& host, uint32_t event, double sea_level_pressure = air::kStandardPressure);

// The model as a host's answer to its key events: install it with
// host.set_key_event_sink(std::make_unique<sim::Model>(host, pressure)).
class Model : public KeyEventSink {
 public:
  explicit Model(Host& host, double sea_level_pressure = air::kStandardPressure)
      : host_(host), sea_level_pressure_(sea_level_pressure) {}
  void on_key_event(uint32_t id, int32_t) override { act(host_, id, sea_level_pressure_); }

 private:
  Host& host_;
  double sea_level_pressure_;
};

}  // namespace host::sim
