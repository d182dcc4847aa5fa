// The built-in flight of the live viewer, flown by the aircraft's own
// models and written as a flight of the flight files' model.
#pragma once

#include "host/flight_files/flight.h"

namespace host::flight {

// The built-in flight: from the water, a climb, autopilot cruise, a VOR/DME
// and a GPS leg, an ILS approach and a landing on the water, looping.
Flight default_flight();

}  // namespace host::flight
