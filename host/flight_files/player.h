// Playing a flight into a host: the aircraft's state at every update, the
// pilot's selections as the flight passes them, the clock tokens from the
// flight's time of day and the simulator's update counter (token 1).
#pragma once

#include <string>
#include <vector>

#include "host/flight_files/flight.h"

namespace host {

class Host;

namespace flight {

class Player {
 public:
  explicit Player(Flight flight);

  // Back to the start: time 0, every selection of time 0 written (and the
  // altimeter set to the sea-level pressure when the flight never sets it).
  void restart(Host& host);
  // Moves the flight on by `seconds` (looping at its end, where it starts
  // over as restart does) and writes the selections passed on the way.
  void advance(Host& host, double seconds);
  // Writes the aircraft's state and the clock at the current time, and
  // counts token 1 up by one.
  void write(Host& host);
  // Stops the script where it is: from now on the flight's time and its
  // tokens stand still, the clock goes on, and no more selections are
  // written (until restart).
  void hold() { held_ = true; }
  bool held() const { return held_; }

  double time() const { return time_; }
  const std::string& phase() const;
  const Flight& flight() const { return flight_; }

 private:
  void write_selections(Host& host, double from, double to, bool include_from);

  Flight flight_;
  std::vector<size_t> keys_;  // by track: where its value was last found (value_at)
  double time_ = 0;
  double counter_ = 0;
  bool held_ = false;
  double held_for_ = 0;  // seconds since the script stopped
};

}  // namespace flight
}  // namespace host
