// Soak: every built module in one host for 100,000 cycles, as a live panel
// runs for hours (and the viewer's own loop, below): token changes, a random click at every cycle (with
// repeats), a module restarted (kill, install, initialise) every 97 cycles and the whole panel every 10,000,
// the key-event log taken as a consumer would. Checked: the heap in use, open file descriptors and mappings
// stay flat; every kill calls TerminateSounds once and a panel killed whole leaves the GaugeSound library
// with no reference; every event a module sent reaches the consumer, in order.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "host/aircraft/default_flight.h"
#include "host/aircraft/sim.h"
#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/live/live.h"
#include "host/sources/flight_source.h"
#include "tests/host_test_support.h"
#include "tests/resource_use.h"

namespace {

// What the modules sent, recorded between the module and the host: each
// module's ImportTable points at a copy of the host's service table whose
// key-event entry records the event and passes it on.
HostServices host_table;
HostServices recording_table;
std::vector<host::KeyEvent> sent;

void record_key_event(uint32_t id, int32_t value) {
  sent.push_back({id, value});
  host_table.trigger_key_event(id, value);
}

void record_events_of(const host::Gauge& gauge) {
  auto* imports = static_cast<ImportEntry*>(dlsym(gauge.library, "ImportTable"));
  ASSERT_NE(imports, nullptr);
  host_table = *imports[0].table;
  recording_table = host_table;
  recording_table.trigger_key_event = record_key_event;
  imports[0].table = &recording_table;
}

bool sound_library_loaded() {
  void* library = dlopen(host_test::kSoundLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

using host_test::Resources;
using host_test::resources;

TEST(Soak, HundredThousandCyclesWithClicksAndRestartsStayFlat) {
  constexpr int kCycles = 100000;
  constexpr int kModuleRestartEvery = 97;
  constexpr int kPanelRestartEvery = 10000;
  constexpr int kTakeEventsEvery = 40;

  std::vector<std::string> modules;
  for (const auto& entry : std::filesystem::directory_iterator(GAUGES_DIR))
    if (entry.path().extension() == ".so") modules.push_back(entry.path().stem().string());
  std::sort(modules.begin(), modules.end());
  ASSERT_FALSE(modules.empty());

  host::Host host(host_test::options(true));
  host.set_key_event_sink(std::make_unique<host::sim::Model>(host));
  for (const std::string& module : modules) record_events_of(host.load(module));
  std::vector<host::Gauge*> clickable;
  for (const auto& gauge : host.gauges())
    if (!gauge->children.empty()) clickable.push_back(gauge.get());
  ASSERT_FALSE(clickable.empty());

  // Every module takes its own reference at initialise; the host then drops
  // its hold, so the modules' references are all that keep the library.
  auto start_panel = [&] {
    host.set_sound_available(true);
    host.start();
    host.set_sound_available(false);
    ASSERT_TRUE(sound_library_loaded());
  };
  start_panel();

  std::mt19937 random(1222);
  auto any = [&](size_t count) { return static_cast<size_t>(random() % count); };
  const double kValues[] = {0, 1, 1, 1, -1, 0.5, 2, 100, 1e6, -0.0};
  const uint32_t kTokens[] = {769, 773, 1, 60, 322, 832, 323, 903, 103, 117, 792, 848, 561, 626, 49};
  std::vector<host::KeyEvent> taken;
  size_t events_checked = 0;
  auto take_events = [&] {
    const std::vector<host::KeyEvent> events = host.take_events();
    taken.insert(taken.end(), events.begin(), events.end());
    ASSERT_EQ(taken, sent) << "after " << events_checked << " events";
    events_checked += taken.size();
    taken.clear();
    sent.clear();
  };

  std::vector<Resources> samples;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    if (cycle % 7 == 0) host.set_token(kTokens[any(std::size(kTokens))], kValues[any(std::size(kValues))]);
    host::Gauge& gauge = *clickable[any(clickable.size())];
    host.click(gauge, static_cast<int>(any(gauge.children.size())) + 1, static_cast<int>(any(4)));
    host.cycle();
    if (cycle % kTakeEventsEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(take_events());
    }

    if (cycle % kModuleRestartEvery == 0) {
      host::Gauge& restarted = *host.gauges()[any(host.gauges().size())];
      const int64_t terminated = host.sound_counts().terminate_calls;
      host.service(restarted, kServiceKill);
      ASSERT_EQ(host.sound_counts().terminate_calls, terminated + 1) << restarted.name;
      host.service(restarted, kServiceInstall);
      host.service(restarted, kServiceInitialise);
    }
    if (cycle % kPanelRestartEvery == 0) {
      const int64_t terminated = host.sound_counts().terminate_calls;
      host.kill();
      ASSERT_EQ(host.sound_counts().terminate_calls, terminated + static_cast<int64_t>(modules.size()));
      ASSERT_FALSE(sound_library_loaded()) << "a kill left a reference to the sound library, cycle " << cycle;
      ASSERT_NO_FATAL_FAILURE(take_events());
      samples.push_back(resources());
      ASSERT_NO_FATAL_FAILURE(start_panel());
    }
  }
  host.kill();
  EXPECT_EQ(host.dropped_events(), 0U);
  EXPECT_GT(events_checked, 10000U);

  // After the first restart everything is warmed up; from then on nothing grows.
  constexpr size_t kHeapSlack = 64 * 1024;
  // Large blocks are mappings of their own (the sanitizers' allocator maps
  // more of them), so their number moves a little with what is in use; a
  // library or mapping left behind at each restart or update goes far past.
  constexpr size_t kMapsSlack = 16;
  for (size_t i = 2; i < samples.size(); ++i) {
    SCOPED_TRACE("restart " + std::to_string(i + 1));
    EXPECT_LE(samples[i].heap, samples[1].heap + kHeapSlack);
    EXPECT_EQ(samples[i].descriptors, samples[1].descriptors);
    EXPECT_LE(samples[i].maps, samples[1].maps + kMapsSlack);
  }
  RecordProperty("heap_first", static_cast<int>(samples[1].heap));
  RecordProperty("heap_last", static_cast<int>(samples.back().heap));
}

// The viewer's loop (panel serve without its thread): a panel of switches
// and buttons during the default flight, clicked and held at random, its
// power switched and its flight restarted, each update drawing what
// changed. The event log the pages read must count on without a gap, and
// the heap, descriptors and mappings stay flat.
TEST(Soak, TheViewerLoopStaysFlatAndLosesNoEvent) {
  constexpr int kUpdates = 100000;
  host::live::Options options;
  options.host = host_test::options(true);
  options.layout = host::parse_layout(R"([Window00]
size_mm=900,300
gauge00=Veltrix_trimpanel, 0,0
gauge01=Veltrix_parkbrake, 250,0
gauge02=Veltrix_waterrudder, 350,0
gauge03=Veltrix_utils, 0,120
)",
                                      "soak.cfg");
  options.source =
      std::make_unique<host::FlightSource>(host::flight::default_flight(), host::flight::default_path());
  host::live::Session session(std::move(options));

  struct Target {
    double x, y;
  };
  std::vector<Target> targets;
  for (const host::live::PlacedGauge& place : session.places())
    for (const host::live::RectInfo& rect : place.rects)
      targets.push_back({rect.x + rect.width / 2.0, rect.y + rect.height / 2.0});
  ASSERT_GE(targets.size(), 10u) << "the panel's gauges are not built";

  std::mt19937 random(1222);
  uint64_t last_event = 0;
  uint64_t events_seen = 0;
  std::vector<Resources> samples;
  bool holding = false;
  for (int update = 1; update <= kUpdates; ++update) {
    const Target& target = targets[random() % targets.size()];
    if (holding && random() % 4 == 0) {
      session.mouse(0, target.x, target.y, host::live::MouseAction::kRelease, 1);
      holding = false;
    } else if (!holding) {
      session.mouse(0, target.x, target.y, host::live::MouseAction::kPress, 1);
      holding = true;
    } else {
      session.mouse(0, target.x, target.y, host::live::MouseAction::kHold, 1);
    }
    if (update % 500 == 0) session.power(update % 1000 != 0);
    if (update % 7000 == 0) session.restart();
    session.step();
    for (const host::live::EventRecord& event : session.snapshot()->events) {
      if (event.sequence <= last_event) continue;
      ASSERT_EQ(event.sequence, last_event + 1) << "events lost before update " << update;
      last_event = event.sequence;
      ++events_seen;
    }
    if (update % (kUpdates / 10) == 0) samples.push_back(resources());
  }
  EXPECT_GT(events_seen, static_cast<uint64_t>(kUpdates / 10));
  constexpr size_t kHeapSlack = 64 * 1024;
  // Large blocks are mappings of their own (the sanitizers' allocator maps
  // more of them), so their number moves a little with what is in use; a
  // library or mapping left behind at each restart or update goes far past.
  constexpr size_t kMapsSlack = 16;
  for (size_t i = 3; i < samples.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i + 1));
    EXPECT_LE(samples[i].heap, samples[2].heap + kHeapSlack);
    EXPECT_EQ(samples[i].descriptors, samples[2].descriptors);
    EXPECT_LE(samples[i].maps, samples[2].maps + kMapsSlack);
  }
}

}  // namespace
