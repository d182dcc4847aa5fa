// What a process holds, for the tests that run long and must stay flat: the
// heap in use, open file descriptors and memory mappings.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RESOURCES_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RESOURCES_ASAN 1
#endif
#ifdef RESOURCES_ASAN
// The sanitizer runtime's count of the bytes the program holds (its own
// allocator replaces malloc, so mallinfo2 knows nothing).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace host_test {

inline size_t heap_in_use() {
#ifdef RESOURCES_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

inline size_t entries(const char* folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

inline size_t mappings() {
  std::ifstream maps("/proc/self/maps");
  return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(maps), {}, '\n'));
}

struct Resources {
  size_t heap;
  size_t descriptors;
  size_t maps;
};

inline Resources resources() { return {heap_in_use(), entries("/proc/self/fd"), mappings()}; }

}  // namespace host_test
