// Writing flight files, in the format the flight reader (flight_reader.h) reads.
// A file is written in three pieces, so that a recording can write its
// keyframes as they come and close the file at any point: the head (the
// flight's description, clock and sea-level pressure, and the opening of
// "keyframes"), one line per keyframe, and the tail (the duration). Values
// are written so that they read back exactly: numbers in the shortest form
// that does, "nan", "inf" and "-inf", and the binary-coded words in "0x…" hex.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/flight_files/flight.h"

namespace host::flight {

// What one keyframe holds: the tracks' keys, the selections, the phase and
// the key events of one time.
struct Keyframe {
  double time = 0;
  std::optional<std::string> phase;
  std::vector<std::pair<uint32_t, double>> tokens;
  std::vector<std::pair<uint32_t, double>> set;
  std::vector<std::pair<uint32_t, int32_t>> events;
};

std::string head_text(const Flight& flight);
// One line; `first` leaves out the separator from the keyframe before.
std::string keyframe_text(const Keyframe& frame, bool first);
// The end of the file: the flight loops at `duration` seconds.
std::string tail_text(double duration);

// A whole flight as a file (the tracks as their keys stand: angles that
// `prepare` turned the short way round read back the same).
std::string write(const Flight& flight);

}  // namespace host::flight
