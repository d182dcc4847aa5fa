// What the panel is fed at each update, recorded to a flight file (panel
// serve --record). A recording that fails, or reaches what a flight file
// holds, stops there with a word on stderr; the panel flies on. Cycle
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/flight_files/recorder.h"

namespace host::live {

class Recording {
 public:
  // Null: nothing is recorded.
  explicit Recording(std::unique_ptr<flight::Recorder> recorder) : recorder_(std::move(recorder)) {}

  // One update, `seconds` of the recording after the one before: the
  // tokens it fed the gauges, the key events they sent and the phase the
  // source of state was in.
  void add(double seconds, const std::map<uint32_t, double>& tokens, const std::vector<KeyEvent>& sent,
           const std::string& phase);
  // Writes what is left.
  void flush();

 private:
  std::unique_ptr<flight::Recorder> recorder_;
  double time_ = 0;  // seconds since the recording's start
};

}  // namespace host::live
