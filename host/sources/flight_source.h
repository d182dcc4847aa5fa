// The played flight as the source of state: a flight (the built-in one or a
// flight file) played into the host, the sim model answering the key events
// the way the aircraft's systems do, and the autopilot flying what the pilot
// selects.
//
// The flight plays its script until the pilot takes it over: in the air,
// any autopilot button or switch, a change of a target (heading bug, course,
// altitude, vertical speed, airspeed, Mach) or of what a receiver receives
// (a NAV swap, the ADF's digits, NAV/GPS). From then on the script stands
// still where it was (the engine keeps its readings, the clock goes on),
// the autopilot's mode logic (autopilot.h) keeps its own state, and the
// flight model (flight_model.h) flies from the aircraft's state at that
// moment. Restart returns to the script. On the water the script plays on
// and the events change only what the sim model changes.
//
// A flight given its path (the built-in flight's, default_flight.h) has its
// receivers receive what is tuned at every moment: while its script plays,
// from where the path has the aircraft against the bay's stations (the
// script tunes what it flies, so the two agree until the pilot tunes
// something else), and once flown, from the flight model. A flight file
// brings its receivers' tokens with it, and is taken over from its start.
#pragma once

#include <vector>

#include "host/aircraft/autopilot.h"
#include "host/aircraft/default_flight.h"
#include "host/aircraft/flight_model.h"
#include "host/flight_files/player.h"
#include "host/sources/state_source.h"

namespace host {

class FlightSource : public StateSource {
 public:
  explicit FlightSource(flight::Flight flight, std::vector<flight::Position> path = {});

  void restart(Host& host) override;
  void advance(Host& host, double seconds) override;
  void write(Host& host) override;
  void answer(Host& host, uint32_t event, int32_t value) override;
  const char* role(uint32_t event) const override;
  SourceStatus status() const override;
  SourceInfo info() const override;

  // Whether the script plays (or the pilot has taken the flight over).
  bool scripted() const { return !flying_; }
  double time() const { return player_.time(); }
  const flight::FlightModel& model() const { return model_; }

 private:
  void take_over(Host& host);
  // The script's receivers, as the radios in `host` are tuned.
  void receive(Host& host);

  flight::Player player_;
  std::vector<flight::Position> path_;  // by time; empty: none
  flight::FlightModel model_;
  autopilot::Autopilot autopilot_;
  bool flying_ = false;
  double flown_ = 0;  // seconds since the take-over
  // NAV 1's needles while the script plays, and the seconds they have to
  // swing toward what the receiver gives (none after a restart: they start on it).
  nav::Needles needles_;
  double needles_swing_ = -1;
};

// Whether an event in the air takes a scripted flight over.
bool takes_over(uint32_t event);

}  // namespace host
