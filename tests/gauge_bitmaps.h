// What the module tests read of a module's bitmap files, as its art program
// wrote them beside the module file.
#pragma once

#include <cstdint>
#include <string>

#include "support/bitmaps/bmp.h"

namespace gauge_test {

// The bitmap `id` of `module`, from the folder beside its module file.
inline std::string bitmap_path(const std::string& module, uint32_t id) {
  return std::string(GAUGES_DIR) + "/" + module + "/" + art::bitmap_file_name(id);
}
inline art::Image bitmap(const std::string& module, uint32_t id) {
  return art::read_bmp(bitmap_path(module, id));
}

}  // namespace gauge_test
