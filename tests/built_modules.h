// The gauge modules of this build, by name (GAUGE_MODULE_NAMES: the build's
// comma-separated list), for the tests that go over every one of them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace host_test {

inline std::vector<std::string> built_modules() {
  std::vector<std::string> names;
  std::stringstream list(GAUGE_MODULE_NAMES);
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

}  // namespace host_test
