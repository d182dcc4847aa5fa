// The host's side of the GaugeSound library: whether modules can find it,
// and the calls it counted.
//
// A module binds the library by name ("GaugeSound.so"). The library lives
// where the dynamic loader never looks on its own, so a module finds it only
// while it is loaded already: the host loads it by its full path to make it
// available and drops its references to make it unavailable.
#include "host/core/sound.h"

#include <dlfcn.h>

#include <filesystem>

#include "host/core/gauge_sound.h"
#include "host/core/host.h"

namespace host {

namespace {

std::filesystem::path executable_dir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

using CountInto = void (*)(int64_t*);

CountInto count_into(void* library) {
  return reinterpret_cast<CountInto>(dlsym(library, "GaugeSoundCountInto"));
}

// The host whose words the library counts into, if any.
const Host* counting_host = nullptr;

}  // namespace

std::string default_gauges_dir() { return (executable_dir().parent_path() / "gauges").string(); }

std::string default_sound_library() {
  return (executable_dir().parent_path() / "lib" / "GaugeSound.so").string();
}

void Host::set_sound_available(bool available) {
  if (!available) {
    release_sound_library();
    return;
  }
  if (sound_library_ != nullptr) return;
  // A build or run without the library file behaves as with the library absent.
  void* library = dlopen(sound_path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  if (CountInto into = count_into(library)) {
    into(sound_calls_.data());
    counting_host = this;
  }
  sound_library_ = library;
}

void Host::release_sound_library() {
  if (sound_library_ == nullptr) return;
  dlclose(sound_library_);
  sound_library_ = nullptr;
}

SoundCounts Host::sound_counts() const {
  return SoundCounts{
      .play_calls = sound_calls_[0], .stop_calls = sound_calls_[1], .terminate_calls = sound_calls_[2]};
}

// Run when the host goes: the modules are unloaded already, so no module
// holds a handle any more, and whatever references they left are dropped so
// that the next host starts with the library unloaded.
void unload_sound_library(const std::string& path, const Host* host, bool last_host) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return;
  if (counting_host == host) {
    if (CountInto into = count_into(library)) into(nullptr);
    counting_host = nullptr;
  }
  dlclose(library);
  if (!last_host) return;
  for (int i = 0; i < 100000; ++i) {
    library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return;
    dlclose(library);
    if (dlclose(library) != 0) return;
  }
}

}  // namespace host
