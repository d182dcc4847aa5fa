#include "flight_source.h"

#include "sim.h"

namespace host {

FlightSource::FlightSource(flight::Flight flight) : player_(std::move(flight)) {}

void FlightSource::restart(Host& host) { player_.restart(host); }

void FlightSource::advance(Host& host, double seconds) { player_.advance(host, seconds); }

void FlightSource::write(Host& host) { player_.write(host); }

void FlightSource::answer(Host& host, uint32_t event, int32_t /*value*/) {
  sim::act(host, event, player_.flight().sea_level_pressure);
}

const char* FlightSource::role(uint32_t event) const {
  const key_event::Meaning* rule = sim::find(event);
  return rule != nullptr ? rule->control : nullptr;
}

SourceStatus FlightSource::status() const { return {player_.time(), player_.phase(), {}}; }

SourceInfo FlightSource::info() const {
  const flight::Flight& f = player_.flight();
  return {f.name, f.description, f.duration, f.phases};
}

}  // namespace host
