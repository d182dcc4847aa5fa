// Recording what the panel was fed as a flight file (`panel serve --record`),
// which the flight reader reads and the viewer flies again.
//
// At each update the recorder is given the time, every token value the
// gauges were given, the key events the update sent and the phase. It keeps:
//
// - the aircraft's state as tracks, thinned: a key only where the reader's
//   interpolation between the keys kept (the monotone cubic of interpolation.h, an
//   angle the short way round, a binary-coded word held) would come further
//   from a sample than the token's tolerance (`tolerance`); a key at least
//   every kLongestGap seconds;
// - the pilot's selections (the tokens the key events and the AVIONICS
//   switch change) as "set" entries, written exactly where they change, so
//   that a pilot flying the recording again can still click them;
// - the key events as "events", with the time of the update that sent them;
// - the phase where it changes; the clock from the first update's clock
//   tokens (the reader's player counts it on from there, as it does the
//   update counter, token 1);
// - token 74 as the altitude above the sea the flight format holds, from
//   the altimeter's reading at the setting of the same update.
//
// The flight ends (and a player starts it over) one update after the last.
// The file is written whole at every flush (at most every `flush_seconds`
// of the wall clock, and when the recording stops) to a temporary file of
// its own beside FILE (a new name, created exclusively), which is then
// renamed over FILE: a crash, a kill or a full disk leaves the file of the
// last flush, and a failed write removes its temporary file. FILE must be a
// regular file or a new name: a folder, a link, a device or a FIFO is
// refused at the start.
// A recording stops growing at the reader's limits (16 MB, 24 hours).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/flight_files/flight.h"
#include "host/flight_files/flight_writer.h"
#include "support/units/air_data.h"

namespace host::flight {

// A recording that cannot be written; the message names the file.
struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How far the flight read back may lie from what the panel was fed: 0 (exact)
// for the binary-coded words and flags; 0.05 degree for the angles that wrap
// (the same share of a turn in radians); a ten-thousandth of the range the
// gauges show for the other numbers (0.04 kt of airspeed, 0.018 degree of
// pitch); closer for the readings whose rate a pilot reads against another
// (0.25 ft of altitude against the vertical speed, 0.0002 nm of DME distance
// against its ground speed, 0.3 m of cross-track deviation against the track).
double tolerance(uint32_t token);

// Whether the pilot changes the token (a key event or the AVIONICS switch):
// recorded as "set" entries rather than as a track.
bool is_selection(uint32_t token);

class Recorder {
 public:
  static constexpr double kLongestGap = 120;  // seconds between two keys of a track, at most

  struct Settings {
    std::string description;
    double sea_level_pressure =
        air::kStandardPressure;  // of the flight recorded (token 74 is read against it)
    double flush_seconds = 5;    // of the wall clock between two writes of the file
  };

  // Checks that FILE is a regular file or a new name in a folder that takes
  // a new file (RecordError if not); writes the file at the first flush.
  Recorder(std::string path, Settings settings);
  ~Recorder();  // flushes what is left; errors are dropped (flush first to see them)
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // One update at `time` seconds from the recording's start (the flight
  // time a player of the file shows it at; a time before the last is taken
  // as the last): the token values the gauges were given,
  // the key events it sent and the phase shown. Several updates at one time
  // (a paused flight) make one sample, the last values standing. Flushes
  // when `flush_seconds` have passed. Throws RecordError when the file
  // cannot be written.
  void add(double time, const std::map<uint32_t, double>& tokens, const std::vector<KeyEvent>& events,
           const std::string& phase);
  // Writes everything so far to the file.
  void flush();

  const std::string& path() const { return path_; }
  double seconds() const;  // the length recorded
  // Set once the recording reached the reader's limits and stopped growing.
  bool full() const { return full_; }

  struct Track;
  struct State;
  struct Sample;

 private:
  void settle();

  std::string path_;
  mode_t mode_ = 0644;  // the file's access rights, as the user's mask leaves them
  Settings settings_;
  std::unique_ptr<State> state_;
  std::unique_ptr<Sample> open_;  // the newest update, taken when a later one comes
  std::string body_;              // the keyframes no later key can come before, as text
  bool full_ = false;
  bool dirty_ = false;
  std::chrono::steady_clock::time_point last_flush_;
};

}  // namespace host::flight
