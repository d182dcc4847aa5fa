// The sound library binding of the service skeleton, through the real
// modules and this build's GaugeSound library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "host/core/host.h"
#include "tests/host_test_support.h"

using host::Host;
using host_test::kSoundLibrary;
using host_test::options;

namespace {

bool sound_library_loaded() {
  void* library = dlopen(kSoundLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

// The parking brake has a module variable; the other two have none.
class SoundTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Switches, SoundTest,
                         ::testing::Values("Veltrix_parkbrake", "Veltrix_waterrudder", "Veltrix_Background"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST_P(SoundTest, PresentTerminateSoundsOncePerKillAndInitialiseLoadsAgain) {
  Host host(options(true));
  ASSERT_TRUE(host.sound_available());
  host::Gauge& gauge = host.load(GetParam());
  host.start();
  host.cycle(2);
  EXPECT_EQ(host.sound_counts().terminate_calls, 0);
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 1);

  host.service(gauge, kServiceInitialise);
  host.cycle();
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 2);

  // Initialise takes a reference of its own: with the host's hold dropped
  // the library stays loaded until the module's kill releases it.
  host.service(gauge, kServiceInitialise);
  host.set_sound_available(false);
  host.cycle();
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 3);
  EXPECT_FALSE(sound_library_loaded());
  EXPECT_EQ(host.sound_counts().play_calls + host.sound_counts().stop_calls, 0);
}

TEST_P(SoundTest, AbsentKillSkipsTerminateAndEveryUpdateTriesALoad) {
  Host host(options(false));
  host::Gauge& gauge = host.load(GetParam());
  host.start();
  host.cycle(3);
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 0);
  EXPECT_FALSE(sound_library_loaded());

  // Available from one update to the next: the update finds it, and the
  // kill calls TerminateSounds.
  host.service(gauge, kServiceInitialise);
  host.cycle();
  host.set_sound_available(true);
  host.cycle();
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 1);
  // The module took the host's loaded library without a reference of its
  // own, so its kill released none: the host's hold survives, and the next
  // round counts as usual.
  EXPECT_TRUE(sound_library_loaded());
  host.service(gauge, kServiceInitialise);
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 2);
}

TEST_P(SoundTest, AHandleTakenAtAnUpdateIsNotUsedOnceItsHolderReleasedTheLibrary) {
  // The update takes the host's loaded library without a reference; the
  // host then drops it, so the library is unloaded and that handle dangles.
  // A later initialise must not look entry points up through it.
  Host host(options(false));
  host::Gauge& gauge = host.load(GetParam());
  host.start();
  host.set_sound_available(true);
  host.cycle();
  host.set_sound_available(false);
  EXPECT_FALSE(sound_library_loaded());
  host.service(gauge, kServiceInitialise);
  host.cycle();
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 0);

  // With the library available again, initialise takes a reference of its
  // own, which its kill releases.
  host.set_sound_available(true);
  host.cycle();
  host.service(gauge, kServiceInitialise);
  host.set_sound_available(false);
  EXPECT_TRUE(sound_library_loaded());
  host.kill();
  EXPECT_FALSE(sound_library_loaded());
}

TEST(Sound, MissingLibraryFileBehavesAsAbsent) {
  host::HostOptions o = options(true);
  o.sound_library_path = std::string(PANEL_BUILD_DIR) + "/lib/NoSuchSound.so";
  Host host(o);
  EXPECT_FALSE(host.sound_available());
  host.load("Veltrix_parkbrake");
  host.start();
  host.cycle(2);
  host.kill();
  EXPECT_EQ(host.sound_counts().terminate_calls, 0);
}

TEST(Sound, AHostThatGoesLeavesTheLibraryUnloaded) {
  {
    Host host(options(true));
    host::Gauge& gauge = host.load("Veltrix_waterrudder");
    host.start();
    host.cycle();
    host.kill();
    host.service(gauge, kServiceKill);        // a second kill holds no reference to release
    host.service(gauge, kServiceInitialise);  // and this reference is never released
    EXPECT_TRUE(sound_library_loaded());
  }
  EXPECT_FALSE(sound_library_loaded());
  Host quiet(options(false));
  quiet.load("Veltrix_waterrudder");
  quiet.start();
  quiet.cycle();
  quiet.kill();
  EXPECT_EQ(quiet.sound_counts().terminate_calls, 0);
}

}  // namespace
