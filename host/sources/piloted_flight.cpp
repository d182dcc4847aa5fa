/*
 * Follows a flight player until a key event takes over in the air, then lets an autopilot steer a
 * flight model. flying_ selects the mode: take_over() sets it and starts the model at the player's
 * position, restart() clears it. The player is still advanced and written afterwards, with the
 * model and autopilot writing after it.
 */
#include "piloted_flight.h"

#include <algorithm>
#include <cmath>

#include "host.h"
#include "key_event_table.h"
#include "sim.h"
#include "token_table.h"

namespace host::flight {

namespace {

constexpr double kModelStep = 0.05;  // seconds of one step of the flight model

// The targets and receivers a pilot changes to fly somewhere else.
constexpr uint32_t kFlownSelections[] = {
    token::kHeadingBug,     token::kCourse,       token::kAltitudeTarget, token::kVerticalSpeedTarget,
    token::kAirspeedTarget, token::kMachTarget,   token::kNav1Active,     token::kNav2Active,
    token::kAdfFrequency,   token::kVor1Gps,
};

}  // namespace

// Mode events and changes to the listed selections qualify; unknown events and those without
// effect don't.
bool takes_over(uint32_t event) {
  const key_event::Meaning* row = key_event::find(event);
  if (row == nullptr || row->effect == key_event::Effect::kNone) return false;
  return row->effect == key_event::Effect::kMode ||
         std::find(std::begin(kFlownSelections), std::end(kFlownSelections), row->token) !=
             std::end(kFlownSelections);
}

PilotedFlight::PilotedFlight(Flight flight) : player_(std::move(flight)) {}

void PilotedFlight::restart(Host& host) {
  flying_ = false;
  flown_ = 0;
  player_.restart(host);
}

void PilotedFlight::advance(Host& host, double seconds) {
  player_.advance(host, seconds);
  if (!flying_ || !(seconds > 0)) return;
  // A long step (a high speed-up) is flown in the model's own steps, up to a minute.
  const int steps = std::clamp(int(std::lround(seconds / kModelStep)), 1, int(60 / kModelStep));
  // A 1 s advance makes 20 steps of 0.05 s; beyond a minute the count stays at 1200 and each step
  // lengthens. Guidance is renewed before each step so that it follows the model's latest state.
  for (int i = 0; i < steps; ++i) {
    commands_ = autopilot_.guide(host, model_.situation(host));
    model_.step(host, commands_, seconds / steps);
  }
  flown_ += seconds;
}

void PilotedFlight::write(Host& host) {
  player_.write(host);
  if (!flying_) return;
  model_.write(host);
  autopilot_.write(host, flown_);
}

const char* PilotedFlight::on_key_event(Host& host, uint32_t id) {
  const key_event::Meaning* row = sim::find(id);
  // Taking over comes before the event is applied, so the autopilot adopts the host's state from
  // before the press.
  if (!flying_ && host.token(token::kOnGround) == 0 && takes_over(id)) take_over(host);
  const double pressure = player_.flight().sea_level_pressure;
  if (flying_) {
    sim::change(host, id, pressure);
    if (autopilot_.press(host, id)) autopilot_.write(host, flown_);
  } else {
    sim::act(host, id, pressure);
  }
  return row != nullptr ? row->control : nullptr;
}

const std::string& PilotedFlight::phase() const {
  static const std::string flown = "Flying what the pilot selects";
  return flying_ ? flown : player_.phase();
}

// The model must be started and the autopilot adopted before guide() runs, since it reads the
// model's situation to fill the first commands_.
void PilotedFlight::take_over(Host& host) {
  flying_ = true;
  flown_ = 0;
  player_.hold();
  const Position at = position_at(player_.flight(), player_.time());
  model_.start(host, {at.east, at.north}, player_.flight().sea_level_pressure);
  autopilot_.adopt(host);
  commands_ = autopilot_.guide(host, model_.situation(host));
}

}  // namespace host::flight
