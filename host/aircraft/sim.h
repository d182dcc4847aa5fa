// The aircraft's answer to key events: what the pilot's controls change in
// the token values, in one place for every source that answers them (the
// played flight, scenarios with "sim": true, the tests).
//
// Every rule is the sim model's part of an event's row in the key event
// table (key_event_table.h): what it does to which token, and the step and
// range where the effect has them. Events whose row has no effect change
// nothing; the viewer logs them as events without a role. The autopilot's
// buttons (kMode rows, and ALT engaged by the vertical-speed knob) are
// answered by its mode logic (autopilot.h): from the modes its lights show,
// or, for a flight the autopilot flies, from the logic's own state.
#pragma once

#include <cstdint>

#include "host/aircraft/autopilot.h"
#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "support/units/air_data.h"

namespace host::sim {

// The row of `event` when the sim model answers it, or null when the event
// has no role.
const key_event::Meaning* find(uint32_t event);

// Answers one key event; returns false (and changes nothing) for an event
// without a role. `sea_level_pressure` is what the barometric set sets.
// `flying` is the mode logic of a flight the autopilot flies, whose lights
// are written at its `time` (armed modes flash); without it the logic starts
// from the modes the lights show and writes them back steady.
bool answer(Host& host, uint32_t event, double sea_level_pressure = air::kStandardPressure,
            autopilot::Autopilot* flying = nullptr, double time = 0);

// The model as a host's answer to its key events: install it with
// host.set_key_event_sink(std::make_unique<sim::Model>(host, pressure)).
class Model : public KeyEventSink {
 public:
  explicit Model(Host& host, double sea_level_pressure = air::kStandardPressure)
      : host_(host), sea_level_pressure_(sea_level_pressure) {}
  void on_key_event(uint32_t id, int32_t) override { answer(host_, id, sea_level_pressure_); }

 private:
  Host& host_;
  double sea_level_pressure_;
};

}  // namespace host::sim
