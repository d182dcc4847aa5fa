// The project's own "GaugeSound" library: the outside sound library that
// every module binds by name. It plays nothing; it counts the calls it
// receives so that a host can show and test them.
//
// Modules find it only through the host: the host loads it by its full path
// before any module looks for "GaugeSound.so", and a module's load by name
// then finds the loaded copy. Nothing places it where the dynamic loader
// would find it on its own.
#pragma once

#include <cstdint>

extern "C" {

// The entry points modules look up. Only TerminateSounds is called, at kill.
int32_t GaugePlaySound(const char* sound, const char* label, int32_t flags);
int32_t GaugeStopSound(const char* sound);
void TerminateSounds();

// For the host: the calls received from now on are counted into `counts`
// (play, stop, terminate), which the host keeps, so that the counts outlive
// the library if the last module to hold it unloads it. Null counts into the
// library's own words again.
void GaugeSoundCountInto(int64_t* counts);
}
