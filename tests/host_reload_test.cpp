// Replacing a running module by a new version of its file (a rebuild) while
// the host cycles: the new version in the old one's place with the host's
// state kept, a refused file leaving the running module as it was, and a
// hundred swaps leaving nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "tests/host_test_support.h"
#include "tests/resource_use.h"

namespace fs = std::filesystem;
using host::Gauge;
using host::Host;
using host_test::element;
using host_test::fixture;

namespace {

const std::string kFirstBuild = fixture("Test_probe");
const std::string kSecondBuild = std::string(FIXTURES_DIR) + "/second_build/Test_probe.so";

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How a rebuild lands in the gauges folder.
enum class Landing {
  kInPlace,  // written over the old file (cp): the same file, truncated and written again
  kRenamed,  // a new file renamed over the old one (most linkers and installers)
};

void land(const std::string& bytes, const fs::path& file, Landing how) {
  const fs::path written = how == Landing::kInPlace ? file : fs::path(file.string() + ".new");
  std::ofstream(written, std::ios::binary | std::ios::trunc) << bytes;
  if (how == Landing::kRenamed) fs::rename(written, file);
}

// A gauges folder of its own with the probe's first build and the parking
// brake beside it, and a folder of its own for the host's private copies
// ($TMPDIR), to see them removed.
class Reload : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root =
        fs::path(::testing::TempDir()) /
        ("reload_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    gauges = root / "gauges";
    copies = root / "copies";
    fs::create_directories(gauges);
    fs::create_directories(copies);
    saved_tmpdir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", copies.c_str(), 1);
    probe_file = gauges / "Test_probe.so";
    land(bytes_of(kFirstBuild), probe_file, Landing::kRenamed);
    fs::copy_file(std::string(GAUGES_DIR) + "/Veltrix_parkbrake.so", gauges / "Veltrix_parkbrake.so");
  }
  void TearDown() override {
    if (saved_tmpdir.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    }
  }

  host::HostOptions options() const {
    host::HostOptions o = host_test::options();
    o.gauges_dir = gauges.string();
    return o;
  }
  bool no_copies_left() const { return fs::is_empty(copies); }

  fs::path gauges, copies, probe_file;
  std::string saved_tmpdir;
};

// The probe's build, as its last element shows it (the first build has none).
int build_of(Gauge& probe) { return probe.elements.size() == 15 ? int(element(probe, 15).value) : 1; }

TEST_F(Reload, ARebuildTakesThePlaceOfTheRunningModuleWithTheHostsStateKept) {
  for (const Landing how : {Landing::kInPlace, Landing::kRenamed}) {
    SCOPED_TRACE(how == Landing::kInPlace ? "written in place" : "renamed over");
    land(bytes_of(kFirstBuild), probe_file, Landing::kRenamed);
    Host host(options());
    Gauge& brake = host.load("Veltrix_parkbrake");
    Gauge& probe = host.load("Test_probe");
    host.start();
    host.set_token(561, 527.5);
    host.set_token(323, 25001);
    host.cycle(3);
    host.click(probe, 1);
    ASSERT_EQ(build_of(probe), 1);
    ASSERT_EQ(probe.children.size(), 4U);
    const auto brake_values = [&] {
      std::vector<double> values;
      for (const host::ElementState& e : brake.elements) values.push_back(e.value);
      return values;
    };
    const std::vector<double> brake_before = brake_values();
    const auto brake_identity = brake.identity.token();
    const auto probe_identity = probe.identity.token();
    const std::string first_copy = probe.loaded_as;
    const int64_t terminated = host.sound_counts().terminate_calls;

    // The rebuild lands; the running module, opened from its own copy, goes on undisturbed.
    land(bytes_of(kSecondBuild), probe_file, how);
    host.cycle();
    EXPECT_EQ(build_of(probe), 1);

    host.reload(probe);
    EXPECT_EQ(&host.gauge("Test_probe"), &probe);
    EXPECT_EQ(host.gauges().size(), 2U);
    EXPECT_EQ(host.gauges()[1].get(), &probe) << "in its place of the panel";
    // The old version was killed once, as at the end of its life; the brake was not.
    EXPECT_EQ(host.sound_counts().terminate_calls, terminated + 1);
    EXPECT_NE(probe.loaded_as, first_copy);
    EXPECT_NE(probe.identity.token(), probe_identity);
    EXPECT_EQ(brake.identity.token(), brake_identity);

    host.cycle(2);  // the first draw's reset shows at the next cycle
    EXPECT_EQ(build_of(probe), 2);
    EXPECT_EQ(probe.children.size(), 5U);
    EXPECT_EQ(element(probe, 14).value, 527.5) << "the token values stay";
    EXPECT_EQ(element(probe, 8).value, 1) << "the new version's own first-draw reset, once";
    EXPECT_EQ(element(probe, 10).value, 0) << "bound to the new version's named variable";
    EXPECT_EQ(host.named().count("probe_word"), 1U);
    EXPECT_EQ(brake_values(), brake_before);
    host.click(probe, 1);
    EXPECT_EQ(host.take_events(), (std::vector<host::KeyEvent>{{70001, 1}, {70011, 1}}))
        << "the log keeps what the old version sent";
    host.kill();
    EXPECT_TRUE(no_copies_left());
  }
}

// The dynamic loader hands back a library it holds for a name it has seen:
// going back and forth between two builds shows each one as it is.
TEST_F(Reload, EachSwapLoadsTheFileAsItIsNow) {
  Host host(options());
  Gauge& probe = host.load("Test_probe");
  host.start();
  for (const int build : {2, 1, 2, 2, 1}) {
    land(bytes_of(build == 1 ? kFirstBuild : kSecondBuild), probe_file, Landing::kInPlace);
    host.reload(probe);
    host.cycle(2);
    EXPECT_EQ(build_of(probe), build);
    EXPECT_EQ(element(probe, 8).value, 1) << "a fresh module: its state words start at zero";
  }
  host.kill();
}

TEST_F(Reload, ARefusedFileLeavesTheRunningModuleInPlaceAndSaysWhy) {
  const std::string second = bytes_of(kSecondBuild);
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {second.substr(0, second.size() / 2), "cannot be loaded: the file is cut short"},
      {second.substr(0, 40),
       "cannot be loaded: the file is cut short (40 bytes, not even a whole ELF header)"},
      {"", "cannot be loaded: it is not a shared library (no ELF header)"},
      {bytes_of(fixture("Fixture_wrong_version")),
       "not a gauge module: module version 0x700, expected 0x800"},
      {bytes_of(fixture("Fixture_two_gauges")),
       "not a gauge module: it holds 2 gauges, expected exactly one"},
      {bytes_of(fixture("Fixture_rect_without_handler")),
       "not a gauge module: child rectangle 1 has no click handler"},
  };
  Host host(options());
  Gauge& probe = host.load("Test_probe");
  host.start();
  host.set_token(561, 12.25);
  host.cycle();
  void* const running = probe.library;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    land(c.bytes, probe_file, Landing::kInPlace);
    const int64_t terminated = host.sound_counts().terminate_calls;
    try {
      host.reload(probe);
      ADD_FAILURE() << "the file was taken";
    } catch (const host::LoadError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(probe_file.string() + ": " + c.reason, 0), 0U) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    // Still the first build, never killed, and working.
    EXPECT_EQ(probe.library, running);
    EXPECT_EQ(host.sound_counts().terminate_calls, terminated);
    host.cycle();
    EXPECT_EQ(build_of(probe), 1);
    EXPECT_EQ(element(probe, 14).value, 12.25);
    EXPECT_EQ(element(probe, 8).value, 1) << "no second first-draw reset";
    host.click(probe, 1);
    EXPECT_EQ(host.take_events(), (std::vector<host::KeyEvent>{{70001, 1}}));
    EXPECT_TRUE(no_copies_left());
  }
  // A good build after the refused ones goes in.
  land(second, probe_file, Landing::kInPlace);
  host.reload(probe);
  host.cycle();
  EXPECT_EQ(build_of(probe), 2);
  host.kill();
}

// The annunciator reads "testbutton" through its binding into the utility
// strip's storage: when the strip is replaced the binding follows it to the
// new version's, and never points into the unloaded one.
TEST(ReloadNamedVariables, BindingsFollowTheReplacedModule) {
  constexpr size_t kGeneratorCaption = 9;  // GEN OFF, element 10 of the chain
  Host host(host_test::options(false));
  Gauge& utils = host.load("Veltrix_utils");
  Gauge& annunciator = host.load("Veltrix_Annunciator");
  host.start();
  host.set_token(host::token::kAvionicsPower, 1);
  host.set_token(host::token::kGeneratorOn, 1);
  host.cycle();
  ASSERT_TRUE(annunciator.elements.at(kGeneratorCaption).hidden());

  for (Gauge* replaced : {&utils, &annunciator, &utils}) {
    SCOPED_TRACE(replaced->name);
    host.reload(*replaced);
    host.cycle();  // each first draw resets "testbutton"
    host.set_named("testbutton", 1);
    host.cycle();
    EXPECT_FALSE(annunciator.elements.at(kGeneratorCaption).hidden()) << "the test lights every caption";
    host.set_named("testbutton", 0);
    host.cycle();
    EXPECT_TRUE(annunciator.elements.at(kGeneratorCaption).hidden());
  }
  host.kill();
}

TEST_F(Reload, AHundredSwapsLeaveTheHeapDescriptorsAndMappingsFlat) {
  constexpr int kSwaps = 100;
  constexpr int kWarmUp = 10;
  const std::string builds[] = {bytes_of(kFirstBuild), bytes_of(kSecondBuild)};
  Host host(options());
  host.load("Veltrix_parkbrake");
  Gauge& probe = host.load("Test_probe");
  host.start();
  host_test::Resources warm{};
  for (int swap = 1; swap <= kSwaps; ++swap) {
    land(builds[swap % 2], probe_file, Landing::kInPlace);
    host.reload(probe);
    host.cycle(2);
    host.click(probe, 1);
    host.take_events();
    ASSERT_EQ(build_of(probe), swap % 2 + 1);
    if (swap == kWarmUp) warm = host_test::resources();
  }
  // The heap moves by a few allocations; a gauge or a library left behind at
  // each swap goes far past.
  constexpr size_t kHeapSlack = 16 * 1024;
  const host_test::Resources now = host_test::resources();
  EXPECT_LE(now.heap, warm.heap + kHeapSlack);
  EXPECT_EQ(now.descriptors, warm.descriptors);
  EXPECT_LE(now.maps, warm.maps + 2) << "each library left mapped would add four or more";
  EXPECT_TRUE(no_copies_left());
  host.kill();
}

}  // namespace
