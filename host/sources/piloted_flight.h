// The built-in flight (or a flight file) as a pilot meets it: the script
// plays until the pilot takes over, then the flight model flies what the
// pilot selects. Taking over: in the air, any autopilot button or switch, a
// change of a target (heading bug, course, altitude, vertical speed,
// airspeed, Mach) or of what a receiver receives (a NAV swap, the ADF's
// digits, NAV/GPS). From then on the script stands still where it was (the
// engine keeps its readings, the clock goes on), the autopilot's mode logic
// keeps its own state and the model flies from the aircraft's state at
// that moment. Restart returns to the script.
#pragma once

#include <cstdint>
#include <string>

#include "autopilot.h"
#include "flight.h"
#include "flight_model.h"

namespace host::flight {

class PilotedFlight {
 public:
  explicit PilotedFlight(Flight flight);

  void restart(Host& host);
  void advance(Host& host, double seconds);
  void write(Host& host);
  // The sim model's answer and the autopilot's to one key event; takes the
  // flight over when the event asks for it. Returns the control's name, or
  // null for an event without a role.
  const char* on_key_event(Host& host, uint32_t id);

  bool scripted() const { return !flying_; }
  double time() const { return player_.time(); }
  const std::string& phase() const;
  const Flight& flight() const { return player_.flight(); }
  const autopilot::Autopilot& autopilot() const { return autopilot_; }
  const FlightModel& model() const { return model_; }

 private:
  void take_over(Host& host);

  Player player_;
  FlightModel model_;
  autopilot::Autopilot autopilot_;
  autopilot::Commands commands_;
  bool flying_ = false;
  double flown_ = 0;  // seconds since the take-over
};

// Whether an event in the air takes a scripted flight over.
bool takes_over(uint32_t event);

}  // namespace host::flight
