// Scripted flights: token values over time, as a flight file holds them. A
// flight is a list of keyframes; the built-in flight and flight files
// (scenarios/*.flight.json) share the format (flight_reader.h reads it,
// flight_writer.h writes it, player.h plays it):
//
//   {"description": "A short hop over the bay",
//    "duration": 120,                      // seconds; the flight loops (default: the last keyframe)
//    "clock": {"local": "09:05:00", "utc": "14:05:00", "date": "2026-12-21"},
//    "sea_level_pressure": 29.92,          // inches of mercury, what BARO SET sets
//    "keyframes": [
//      {"t": 0,  "phase": "On the water", "tokens": {"61": 0, "84": 350}, "set": {"323": 32767}},
//      {"t": 30, "tokens": {"61": 60, "84": 10}},
//      {"t": 60, "phase": "Climb", "tokens": {"61": 110}, "set": {"24": "0x1090"}},
//      {"t": 75, "events": [[65580, 0]]}]}
//
// Token 74 is the aircraft's altitude above the sea: the player writes what
// the altimeter reads at the pilot's setting (token 76) where the sea-level
// pressure is "sea_level_pressure", so that BARO SET moves it (a flight
// that never sets token 76 starts with it at the sea-level pressure).
//
// "tokens" are the aircraft's state, written at every update: each token is
// interpolated smoothly (monotone cubic, no overshoot) between the keyframes
// that name it and holds its first and last values outside them; headings
// and bearings (the angles the token table gives a full turn: 84, 344, 39,
// 59, 107, 854 in degrees, 836 in radians) turn the short way round;
// integer tokens (binary-coded radios) step. "set" entries are the
// pilot's selections (switches, targets, frequencies): written once when
// the flight reaches the keyframe, so that clicks can change them after.
// Values are numbers or the strings "nan", "inf", "-inf" and "0x…" hex; a
// value that is no finite number holds from its keyframe to the next one.
// "events" are the key events the panel sent at that time, as [id, value]
// (a recording's: `panel serve --record`); playing a flight does not send
// them again, since its tokens already hold what they did.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/units/air_data.h"

namespace host {

namespace flight {

// A flight file that cannot be used; the message is one line starting with
// the file name.
struct FlightError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Key {
  double time;
  double value;
};

struct Track {
  uint32_t token;
  std::vector<Key> keys;       // ascending time
  std::vector<double> slopes;  // per key, for the monotone cubic (filled by prepare)
};

struct Selection {
  double time;
  uint32_t token;
  double value;
};

struct Phase {
  double time;
  std::string name;
};

// A key event the panel sent.
struct Event {
  double time;
  uint32_t id;
  int32_t value;
};

// Time of day and date at the flight's start.
struct Clock {
  int local_seconds = 9 * 3600;  // seconds since local midnight
  int utc_seconds = 14 * 3600;
  int year = 2026;
  int month = 12;
  int day = 21;
};

struct Flight {
  std::string name;  // "default" or the file name
  std::string description;
  double duration = 0;  // seconds; the flight loops
  double sea_level_pressure = air::kStandardPressure;
  Clock clock;
  std::vector<Track> tracks;          // by token
  std::vector<Selection> selections;  // by time, in file order within a time
  std::vector<Phase> phases;          // by time
  std::vector<Event> events;          // by time, in file order within a time
};

}  // namespace flight
}  // namespace host
