// Whether a flight is consistent with itself: the relations a pilot reads
// across the instruments, checked on the tokens the player writes (as the
// gauges would read them) every half second over the whole flight.
//
//   ground speed     in the air, ground speed (832) and GPS track (836) are
//                    the true airspeed (from Mach 64 and the outside air 800)
//                    along the heading (84) plus the wind (343 from 344):
//                    within 4 kt and, above 30 kt, 3 degrees
//   turn rate        in the air, the heading turns at g tan(bank) / TAS,
//                    within 0.3 degrees per second
//   vertical speed   556 is the rate of change of the altitude, within 2 ft/s
//   altimeter        on the water (60 = 1), the altimeter (74) reads what the
//                    setting (76) gives at sea level, within 20 ft, and the
//                    radar altitude 0 ft, up to 5 ft (the altimeter shows
//                    3.28084 x 614 - 8 ft, and 0 ft down to 614 = 0)
//   flight director  while shown (792), the aircraft's bank and pitch reach
//                    the bars' within 6 s (3 and 2 degrees): the attitude
//                    plus what the bars give still to go (794, 793)
//   NAV 1/2 DME speed  the DME speed (32, 36) is the rate of change
//                    of the distance (31, 35), within 5 kt (a jump faster
//                    than 600 kt is a retuning, and within 1 nm of the
//                    station the distance turns too fast to measure)
//   GPS cross-track  in GPS mode (848 = 1), the cross-track deviation (837,
//                    metres, positive with the course to the right) changes
//                    as the track crosses the desired track (854), within
//                    3 m/s
//   NAV 1/2 signal   a NAV receiver's signal flag (49, 58) is up only on the
//                    frequency of one of the bay's stations (24, 27; the
//                    station table, nav_table.h) and within its range (the
//                    DME distance 31, 35 over the water, 1 nm to spare)
//   ADF signal       the ADF's reception flag (20) is up only on an NDB's
//                    frequency (16)
//   NAV 1 course     flown along the selected course (854, the track within
//                    5 degrees) to or from a VOR on NAV 1 more than 2 nm
//                    away, in NAV mode: the needle (40) shows the course
//                    within the track's angle off it plus the angle between
//                    the track and the radial (from the DME speed
//                    against the ground speed), 2 degrees to spare; so flown
//                    straight out along the course past the station, it is
//                    centred
//
// Signs as the token table gives them (bank positive left wing down).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/flight_files/flight.h"

namespace host::flight {

struct Broken {
  double time;           // seconds into the flight
  std::string relation;  // as named above
  std::string detail;    // what the tokens said
};

// Every broken relation, one entry per relation and stretch of time where it
// stays broken (its first moment).
std::vector<Broken> check(const Flight& flight);
// The same relations on the tokens of a flight flown by other means (the
// flight model): every token's value at moments half a second apart.
std::vector<Broken> check(const std::vector<std::map<uint32_t, double>>& moments, double sea_level_pressure);

}  // namespace host::flight
