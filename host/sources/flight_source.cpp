#include "host/sources/flight_source.h"

#include <algorithm>
#include <cmath>

#include "host/aircraft/sim.h"
#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "host/core/token_table.h"

namespace host {

namespace {

constexpr double kModelStep = 0.05;  // seconds of one step of the flight model

// The targets and receivers a pilot changes to fly somewhere else.
constexpr uint32_t kFlownSelections[] = {
    token::kHeadingBug,     token::kCourse,     token::kAltitudeTarget, token::kVerticalSpeedTarget,
    token::kAirspeedTarget, token::kMachTarget, token::kNav1Active,     token::kNav2Active,
    token::kAdfFrequency,   token::kVor1Gps,
};

}  // namespace

bool takes_over(uint32_t event) {
  const key_event::Meaning* row = key_event::find(event);
  if (row == nullptr || row->effect == key_event::Effect::kNone) return false;
  return row->effect == key_event::Effect::kMode ||
         std::find(std::begin(kFlownSelections), std::end(kFlownSelections), row->token) !=
             std::end(kFlownSelections);
}

FlightSource::FlightSource(flight::Flight flight, std::vector<flight::Position> path)
    : player_(std::move(flight)), path_(std::move(path)) {}

void FlightSource::restart(Host& host) {
  flying_ = false;
  flown_ = 0;
  needles_swing_ = -1;
  player_.restart(host);
}

void FlightSource::advance(Host& host, double seconds) {
  player_.advance(host, seconds);
  if (!flying_ && needles_swing_ >= 0 && seconds > 0) needles_swing_ += seconds;
  if (!flying_ || !(seconds > 0)) return;
  // A long step (a high speed-up) is flown in the model's own steps, up to a minute.
  const int steps = std::clamp(int(std::lround(seconds / kModelStep)), 1, int(60 / kModelStep));
  for (int i = 0; i < steps; ++i) {
    model_.step(host, autopilot_.guide(host, model_.situation(host)), seconds / steps);
    if (model_.on_water() && autopilot_.on()) autopilot_.alight();
  }
  flown_ += seconds;
}

void FlightSource::write(Host& host) {
  player_.write(host);
  if (flying_) {
    model_.write(host);
    autopilot_.write(host, flown_);
    return;
  }
  receive(host);
  // The script's selections and the pilot's presses on the water, read as
  // the mode logic reads them: the lights show one mode of each group, and
  // none with the autopilot and the director off.
  autopilot::Autopilot shown;
  shown.adopt(host);
  shown.write(host, 0);
}

void FlightSource::answer(Host& host, uint32_t event, int32_t /*value*/) {
  if (!flying_ && host.token(token::kOnGround) == 0 && takes_over(event)) take_over(host);
  // While the script plays, its modes are the ones its lights show; once
  // flown, the autopilot's own.
  sim::answer(host, event, player_.flight().sea_level_pressure, flying_ ? &autopilot_ : nullptr, flown_);
}

const char* FlightSource::role(uint32_t event) const {
  const key_event::Meaning* rule = sim::find(event);
  return rule != nullptr ? rule->control : nullptr;
}

SourceStatus FlightSource::status() const {
  static const std::string flown = "Flying what the pilot selects";
  return {player_.time(), flying_ ? flown : player_.phase(), {}};
}

SourceInfo FlightSource::info() const {
  const flight::Flight& f = player_.flight();
  SourceInfo info{f.name, f.description, f.duration, {}};
  for (const flight::Phase& phase : f.phases) info.phases.push_back({phase.time, phase.name});
  return info;
}

void FlightSource::receive(Host& host) {
  if (path_.empty()) return;
  const flight::Position at = flight::position_at(path_, player_.time());
  flight::Aircraft a = flight::read_aircraft(host, {at.east, at.north}, player_.flight().sea_level_pressure);
  const nav::Needles aim = flight::needles_aim(a, flight::tuned(host));
  needles_ = needles_swing_ < 0 ? aim : flight::swung(needles_, aim, needles_swing_);
  needles_swing_ = 0;
  a.needles = needles_;
  flight::write_receivers(host, a, host.token(token::kOnGround) == 1);
}

void FlightSource::take_over(Host& host) {
  flying_ = true;
  flown_ = 0;
  player_.hold();
  const flight::Position at = flight::position_at(path_, player_.time());
  model_.start(host, {at.east, at.north}, player_.flight().sea_level_pressure);
  autopilot_.adopt(host);
}

}  // namespace host
