// The played flight as the source of state: a flight (the built-in one or a
// flight file) played into the host, and the sim model answering the key
// events the way the aircraft's systems do.
#pragma once

#include "flight.h"
#include "state_source.h"

namespace host {

class FlightSource : public StateSource {
 public:
  explicit FlightSource(flight::Flight flight);

  void restart(Host& host) override;
  void advance(Host& host, double seconds) override;
  void write(Host& host) override;
  void answer(Host& host, uint32_t event, int32_t value) override;
  const char* role(uint32_t event) const override;
  SourceStatus status() const override;
  SourceInfo info() const override;

 private:
  flight::Player player_;
};

}  // namespace host
