// The fuzz driver in the normal suite: the inputs the fuzzer kept in
// fuzz/regressions/ (named <Module>-<what>) and fixed pseudo-random inputs
// run through every built module with the driver's checks, and modules that
// break a rule are caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "fuzz/driver.h"
#include "tests/host_test_support.h"

namespace {

fuzz::DriveOptions options_for(const std::string& dir, const std::string& module) {
  return fuzz::DriveOptions{
      .gauges_dir = dir, .sound_library = host_test::kSoundLibrary, .modules = {module}};
}

std::string violation(const std::vector<uint8_t>& input, const fuzz::DriveOptions& options) {
  try {
    fuzz::drive(input.data(), input.size(), options);
  } catch (const fuzz::Violation& error) {
    return error.what();
  }
  return "(none)";
}

TEST(FuzzReplay, KeptInputsRunCleanly) {
  const std::vector<std::string> built = fuzz::built_modules(GAUGES_DIR);
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(REGRESSIONS_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string module = name.substr(0, name.find('-'));
    if (std::find(built.begin(), built.end(), module) == built.end()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(violation(input, options_for(GAUGES_DIR, module)), "(none)") << name;
    ++replayed;
  }
  RecordProperty("replayed", replayed);
}

// One test per built module, found in the build's gauges folder.
class FuzzModule : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Built, FuzzModule, ::testing::ValuesIn(fuzz::built_modules(GAUGES_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_P(FuzzModule, TakesFixedHostileInputs) {
  std::mt19937 bytes(20261222);
  for (int input = 0; input < 12; ++input) {
    std::vector<uint8_t> data(1500);
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(bytes());
    data[0] |= 1;  // started, so that the cycles run a live gauge
    EXPECT_EQ(violation(data, options_for(GAUGES_DIR, GetParam())), "(none)") << "input " << input;
  }
}

TEST(FuzzReplay, ModulesThatBreakARuleAreCaught) {
  static const fuzz::KeyEventSet nothing;
  struct Case {
    const char* module;
    std::vector<uint8_t> input;  // setup (started), module, then the steps
    const char* violation;
  };
  const Case cases[] = {
      {"Fixture_breaks_flags",
       {1, 0, 8},
       "step 1: Fixture_breaks_flags element 2: image flags 0x183 changed beyond the hidden and bright bits"},
      {"Fixture_breaks_text",
       {1, 0, 8},
       "step 1: Fixture_breaks_text element 2: its text is not NUL-terminated inside the host's buffer"},
      {"Fixture_breaks_event",
       {1, 0, 8, 5, 0, 0, 0},
       "step 2: key event 12345 with value 0 is not one the loaded modules can send"},
  };
  for (const Case& c : cases) {
    fuzz::DriveOptions options = options_for(FIXTURES_DIR, c.module);
    options.key_events = [](const std::string&) -> const fuzz::KeyEventSet& { return nothing; };
    EXPECT_EQ(violation(c.input, options), c.violation);
    // A module the key-event table does not know cannot be driven unnoticed.
    options.key_events = nullptr;
    EXPECT_NE(violation(c.input, options).find("is not in the fuzzer's key-event table"), std::string::npos);
  }
}

}  // namespace
