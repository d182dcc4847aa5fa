// The libFuzzer target: every input drives freshly loaded modules through the
// host (driver.h). PANEL_FUZZ_MODULE=NAME fuzzes that one module; without it
// the input's first bytes pick among every module built beside panel_fuzz.
// A broken rule prints one line naming it and aborts, as a sanitizer report
// does, so that libFuzzer keeps the input.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz/driver.h"
#include "host/core/host.h"

namespace {

fuzz::DriveOptions options;
std::vector<std::string> all_modules;  // slot order of the coverage counters

// Coverage counters of the libraries loaded during the current input.
struct Counters {
  uint8_t* start;
  uint8_t* stop;
};
std::vector<Counters> loaded_counters;

// libFuzzer reads this section after every input as extra coverage: one
// slot per module, its counters folded in.
constexpr size_t kSlotSize = 8192;
constexpr size_t kSlots = 32;
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t module_coverage[kSlots * kSlotSize];

// The module a library's counters belong to, by the library's file name.
std::string module_of(const uint8_t* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  return std::filesystem::path(info.dli_fname).stem().string();
}

void collect_coverage(host::Host&) {
  for (const Counters& counters : loaded_counters) {
    const auto slot = std::find(all_modules.begin(), all_modules.end(), module_of(counters.start));
    if (slot == all_modules.end()) continue;  // the sound library
    uint8_t* into = module_coverage + kSlotSize * (static_cast<size_t>(slot - all_modules.begin()) % kSlots);
    for (const uint8_t* c = counters.start; c < counters.stop; ++c) {
      uint8_t& counter = into[static_cast<size_t>(c - counters.start) % kSlotSize];
      counter = std::max(counter, *c);
    }
  }
}

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "panel_fuzz: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void panel_fuzz_module_counters(uint8_t* start,
                                                                                  uint8_t* stop) {
  loaded_counters.push_back({start, stop});
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  options.gauges_dir = host::default_gauges_dir();
  options.sound_library = host::default_sound_library();
  options.before_unload = collect_coverage;
  all_modules = fuzz::built_modules(options.gauges_dir);
  if (all_modules.empty()) stop("no modules built in " + options.gauges_dir);
  const char* one = std::getenv("PANEL_FUZZ_MODULE");
  if (one != nullptr && *one != '\0') {
    if (std::find(all_modules.begin(), all_modules.end(), one) == all_modules.end())
      stop(std::string("PANEL_FUZZ_MODULE=") + one + ": no such module in " + options.gauges_dir);
    options.modules = {one};
  } else {
    options.modules = all_modules;
  }
  try {
    for (const std::string& module : options.modules) fuzz::allowed_key_events(module);
  } catch (const fuzz::Violation& error) {
    stop(error.what());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  loaded_counters.clear();
  try {
    fuzz::drive(data, size, options);
  } catch (const std::exception& error) {
    stop(error.what());
  }
  return 0;
}
