/*
 * Turns update steps into running time for the recorder, and drops the recorder when it is full or
 * an add fails, so later calls return at once.
 */
#include "host/live/recording.h"

#include <cmath>
#include <iostream>

namespace host::live {

void Recording::add(double seconds, const std::map<uint32_t, double>& tokens,
                    const std::vector<KeyEvent>& sent, const std::string& phase) {
  if (recorder_ == nullptr) return;
  // Steps of 0.5 and 0.25 are recorded at 0.5 and 0.75.
  time_ += seconds;
  try {
    recorder_->add(time_, tokens, sent, phase);
    if (recorder_->full()) {
      std::cerr << "panel: " << recorder_->path()
                << ": the recording reached what a flight file holds (15 MB, "
                << "24 hours) at " << std::lround(recorder_->seconds()) << " s and stops there\n";
      // Reset only after the message, which still reads the recorder.
      recorder_.reset();
    }
  } catch (const flight::RecordError& e) {
    std::cerr << "panel: " << e.what() << "; the recording stops here\n";
    recorder_.reset();
  }
}

void Recording::flush() {
  if (recorder_ == nullptr) return;
  try {
    recorder_->flush();
  } catch (const flight::RecordError& e) {
    // Unlike in add, the recorder is kept here.
    std::cerr << "panel: " << e.what() << "\n";
  }
}

}  // namespace host::live
