// The built-in flight of the live viewer, flown by the aircraft's own
// models and written as a flight of the flight files' model, with the path
// its aircraft flies over the bay.
#pragma once

#include <vector>

#include "host/flight_files/flight.h"

namespace host::flight {

// The built-in flight: from the water, a climb, autopilot cruise, a VOR/DME
// and a GPS leg, an ILS approach and a landing on the water, looping.
Flight default_flight();

// Where an aircraft is, nautical miles east and north of its flight's start.
struct Position {
  double time;
  double east;
  double north;
};

// Where the built-in flight's aircraft is, by time (a position every half
// second): its receivers receive the bay's stations from there, and the
// flight model takes over from there.
const std::vector<Position>& default_path();

// Where the aircraft is at `time` along `path`, between its positions; its
// first and last positions before and after them, the start for no path.
Position position_at(const std::vector<Position>& path, double time);

}  // namespace host::flight
