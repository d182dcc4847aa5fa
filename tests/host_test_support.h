// What the host tests share: options that find the built modules, the test
// fixtures and the GaugeSound library of this build.
#pragma once

#include <cctype>
#include <string>

#include "host/core/host.h"

namespace host_test {

inline const std::string kSoundLibrary = PANEL_BUILD_DIR "/lib/GaugeSound.so";

inline host::HostOptions options(bool sound = true) {
  return host::HostOptions{.gauges_dir = GAUGES_DIR, .sound = sound, .sound_library_path = kSoundLibrary};
}

inline std::string fixture(const std::string& name) { return std::string(FIXTURES_DIR) + "/" + name + ".so"; }

// A parameterised case's name from the words that describe it: each run of
// letters and digits kept, joined by underscores ("COM 1 MHz up wraps" gives
// COM_1_MHz_up_wraps), as test names may hold nothing else.
inline std::string name_from_words(const std::string& words) {
  std::string name;
  bool gap = false;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '_';
    name += c;
    gap = false;
  }
  return name;
}

// The element at 1-based chain position `i`.
inline host::ElementState& element(host::Gauge& gauge, int i) { return gauge.elements.at(i - 1); }

}  // namespace host_test
