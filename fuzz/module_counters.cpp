// Compiled into every shared library of the fuzz build. The compiler's
// coverage set-up calls __sanitizer_cov_8bit_counters_init when the library
// is loaded; this library-local definition hands the counters to panel_fuzz
// (panel_fuzz_module_counters) rather than to libFuzzer, which would read
// them again after the library is unloaded. Outside panel_fuzz nothing
// receives them.
#include <cstdint>

extern "C" {

__attribute__((weak)) void panel_fuzz_module_counters(uint8_t* start, uint8_t* stop);

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the compiler calls
void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop) {
  if (panel_fuzz_module_counters != nullptr) panel_fuzz_module_counters(start, stop);
}
}
