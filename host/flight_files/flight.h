// Scripted flights: token values over time for the live viewer. A flight is
// a list of keyframes; the built-in default flight and flight files
// (scenarios/*.flight.json) share the format:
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

class Host;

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

// Where the aircraft is, nautical miles east and north of the flight's start
// (the built-in flight's path, for the flight model to take over from).
struct Position {
  double time;
  double east;
  double north;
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
  std::vector<Position> path;         // by time; empty for flight files
};

// Where the flight's aircraft is at `time`; the start for a flight without a path.
Position position_at(const Flight& flight, double time);

// What a flight file may hold at most: its size, and the length of its
// texts (a phase name goes out to every page at every update).
constexpr size_t kFlightFileLimit = size_t{16} << 20;
constexpr size_t kPhaseNameLimit = 64;          // bytes of UTF-8
constexpr size_t kDescriptionLimit = 16 << 10;  // bytes of UTF-8

// Reads a flight; throws FlightError ("file: keyframe 3: …"). load() reads
// a regular file or a stream, no more than kFlightFileLimit bytes.
Flight parse(const std::string& json_text, const std::string& file_name);
Flight load(const std::string& path);

// Whether a token is an angle that wraps, and its full turn (360 or 2π; 0 if not).
double full_turn(uint32_t token);

// A track's value at `time` (the track must have been prepared).
double value_at(const Track& track, double time);

// The pieces of that interpolation, for a writer that must know exactly
// what the reader will make of its keys.
//
// The rate of change from key `a` to key `b`; NaN when either value is no
// finite number.
double secant(const Key& a, const Key& b);
// The slope at a key between the secants before and after it: 0 where the
// value turns (or a secant is NaN), else their harmonic mean, which keeps
// the cubic monotone. The first and last keys of a track have slope 0.
double key_slope(double before, double after);
// The value at `time` between keys `a` and `b` with their slopes: the cubic,
// or a's value held when either value is no finite number.
double between(const Key& a, const Key& b, double slope_a, double slope_b, double time);
// An angle's key value turned the short way round from the previous key's
// (already so turned) value; values that are no finite number stay as they are.
double unwrapped(double value, double previous, double full_turn);

// Computes the slopes of one track (its keys ascending in time).
void prepare(Track& track);
// Sorts keys and computes the slopes of every track; checks the flight.
void prepare(Flight& flight);

// Plays a flight into a host: the aircraft's state at every update, the
// pilot's selections as the flight passes them, the clock tokens from the
// flight's time of day and the simulator's update counter (token 1).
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
  double time_ = 0;
  double counter_ = 0;
  bool held_ = false;
  double held_for_ = 0;  // seconds since the script stopped
};

}  // namespace flight
}  // namespace host
