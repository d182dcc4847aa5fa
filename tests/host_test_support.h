// What the host tests share: options that find the built modules, the test
// fixtures and the GaugeSound library of this build.
#pragma once

#include <string>

#include "host.h"

namespace host_test {

inline const std::string kSoundLibrary = PANEL_BUILD_DIR "/lib/GaugeSound.so";

inline host::HostOptions options(bool sound = true) {
  return host::HostOptions{.gauges_dir = GAUGES_DIR, .sound = sound, .sound_library_path = kSoundLibrary};
}

inline std::string fixture(const std::string& name) { return std::string(FIXTURES_DIR) + "/" + name + ".so"; }

// The element at 1-based chain position `i`.
inline host::ElementState& element(host::Gauge& gauge, int i) { return gauge.elements.at(i - 1); }

}  // namespace host_test
