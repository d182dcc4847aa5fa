// What `panel bench` measures: a figure beside the floor measured with it,
// and the floors themselves (bench_figures.cpp): gauge::format against the C
// library's snprintf on the readout formats of the built modules, and the
// texts a cycle left formatted again by snprintf.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "host/core/host.h"

namespace cli {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One figure: what is measured, its median and the floor's, in seconds.
struct Figure {
  std::string group;
  std::string name;
  double seconds = 0;
  double floor = 0;
  std::string floor_name;
  double bytes = 0;  // what it came to, where a figure makes bytes (the encodings)
  double ratio() const { return floor > 0 ? seconds / floor : 0; }
};

// What the drawing and viewer figures are held to: the panel's frame buffer copied once.
struct CopyFloor {
  double seconds = 0;
  std::string name;
};

// Keeps what a timed loop computes from being optimised away.
inline volatile size_t sink;

// The readout formats found in the modules' files: the texts in their
// read-only data that the modules hand to their formatter, as built.
std::vector<std::string> readout_formats(host::Host& host);

// gauge::format against snprintf, the median of `frames` runs: each readout
// format on its own; the captions, many and alike, together.
std::vector<Figure> time_formatting(const std::vector<std::string>& formats, int frames);

// A format and value for snprintf that print `text` as it stands: its last
// number becomes a %f conversion of the same width, zero padding, sign and
// decimals; the rest is copied literally.
struct SnprintfCall {
  std::string format;
  double value = 0;
  bool has_number = false;
};

struct SnprintfCalls {
  std::vector<SnprintfCall> calls;
  std::vector<size_t> sizes;  // the buffer each text is formatted into
};

// The texts the gauge's last cycle left, as the snprintf calls that print them.
SnprintfCalls cycle_snprintf_calls(const host::Gauge& gauge);
// How long snprintf takes to print them all once.
double time_snprintf_calls(const SnprintfCalls& t);

}  // namespace cli
