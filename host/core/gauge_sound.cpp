/*
 * Counts sound calls through one pointer, which starts at the library's own words and can be
 * turned to a host's array.
 */
#include "host/core/gauge_sound.h"

#define GAUGE_SOUND_EXPORT __attribute__((visibility("default")))

namespace {
int64_t own_counts[3];
int64_t* counts = own_counts;
}  // namespace

extern "C" {

GAUGE_SOUND_EXPORT int32_t GaugePlaySound(const char*, const char*, int32_t) {
  ++counts[0];
  return 0;
}

GAUGE_SOUND_EXPORT int32_t GaugeStopSound(const char*) {
  ++counts[1];
  return 0;
}

GAUGE_SOUND_EXPORT void TerminateSounds() { ++counts[2]; }

// Counts made so far stay behind.
GAUGE_SOUND_EXPORT void GaugeSoundCountInto(int64_t* into) { counts = into != nullptr ? into : own_counts; }
}
