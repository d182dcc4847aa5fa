// Reading flight files (the format of flight.h): every field checked, the
// tracks prepared for the interpolation (interpolation.h).
#pragma once

#include <cstddef>
#include <string>

#include "host/flight_files/flight.h"

namespace host::flight {

// What a flight file may hold at most: its size, and the length of its
// texts (a phase name goes out to every page at every update).
constexpr size_t kFlightFileLimit = size_t{16} << 20;
constexpr size_t kPhaseNameLimit = 64;          // bytes of UTF-8
constexpr size_t kDescriptionLimit = 16 << 10;  // bytes of UTF-8

// Reads a flight; throws FlightError ("file: keyframe 3: …"). load() reads
// a regular file or a stream, no more than kFlightFileLimit bytes.
Flight parse(const std::string& json_text, const std::string& file_name);
Flight load(const std::string& path);

}  // namespace host::flight
