// panel serve --watch: module files replaced in the gauges folder noticed by
// their stamps, and swapped into the running session at the next update,
// with the placed gauge measured and drawn again and the pages and the log told.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "host/drawing/layout.h"
#include "host/flight_files/flight_reader.h"
#include "host/live/call_records.h"
#include "host/live/live.h"
#include "host/live/live_server.h"
#include "host/live/module_watch.h"
#include "host/sources/flight_source.h"
#include "tests/host_test_support.h"

namespace fs = std::filesystem;
using host::live::ModuleWatch;

namespace {

const fs::path kFixtures = FIXTURES_DIR;

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path fresh_folder(const std::string& name) {
  const fs::path folder = fs::path(::testing::TempDir()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

TEST(ModuleWatch, ReportsAFileOnceItChangedAndHeldStill) {
  const fs::path folder = fresh_folder("module_watch");
  const std::string file = (folder / "Veltrix_X.so").string();
  write(file, "first");
  ModuleWatch watch;
  watch.add(file);
  const auto start = ModuleWatch::Clock::now();
  const auto later = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  EXPECT_TRUE(watch.changed(later(1000)).empty()) << "as it was when added";

  write(file, "second, longer");
  EXPECT_TRUE(watch.changed(later(1000)).empty()) << "just changed: it may still be written";
  write(file, "second, longer still");
  EXPECT_TRUE(watch.changed(later(1200)).empty()) << "changed again";
  EXPECT_TRUE(watch.changed(later(1300)).empty());
  EXPECT_EQ(watch.changed(later(1450)), std::vector<std::string>{file}) << "still for the quiet time";
  EXPECT_TRUE(watch.changed(later(3000)).empty()) << "reported once";

  // Gone (a clean build): nothing until it is back and still.
  fs::remove(file);
  EXPECT_TRUE(watch.changed(later(4000)).empty());
  EXPECT_TRUE(watch.changed(later(5000)).empty());
  write(file, "third");
  EXPECT_TRUE(watch.changed(later(5100)).empty());
  EXPECT_EQ(watch.changed(later(5400)), std::vector<std::string>{file});

  // Renamed over: another file in its place.
  write(folder / "new.so", "third");
  fs::rename(folder / "new.so", file);
  EXPECT_TRUE(watch.changed(later(6000)).empty());
  EXPECT_EQ(watch.changed(later(6300)), std::vector<std::string>{file});
}

// The quiet time is the watch's to be handed: none at all reports a change
// at the first poll that sees it.
TEST(ModuleWatch, HoldsAFileForTheQuietTimeItIsHanded) {
  const fs::path folder = fresh_folder("module_watch_quiet");
  const std::string file = (folder / "Veltrix_X.so").string();
  write(file, "first");
  const auto start = ModuleWatch::Clock::now();
  const auto later = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  ModuleWatch short_watch(std::chrono::milliseconds(40));
  ModuleWatch no_wait(ModuleWatch::Clock::duration::zero());
  short_watch.add(file);
  no_wait.add(file);
  write(file, "second, longer");
  EXPECT_EQ(no_wait.changed(later(100)), std::vector<std::string>{file});
  EXPECT_TRUE(short_watch.changed(later(100)).empty());
  EXPECT_TRUE(short_watch.changed(later(139)).empty());
  EXPECT_EQ(short_watch.changed(later(140)), std::vector<std::string>{file});
  EXPECT_TRUE(no_wait.changed(later(200)).empty()) << "reported once";
}

// The inspector's records point at a module's variables: they go with the
// version they point into.
TEST(ReloadRecords, TheInspectorsRecordsOfTheOldVersionGo) {
  const fs::path gauges = fresh_folder("reload_records");
  write(gauges / "Test_probe.so", bytes_of(kFixtures / "Test_probe.so"));
  host::HostOptions options = host_test::options(false);
  options.gauges_dir = gauges.string();
  host::Host host(options);
  host::CallRecords records;
  host.set_call_observer(&records);
  host::Gauge& probe = host.load("Test_probe");
  host.start();
  host.cycle();
  host.click(probe, 1);
  ASSERT_EQ(records.of(probe).refreshed.size(), 3U);
  ASSERT_EQ(records.of(probe).sent.size(), 1U);
  write(gauges / "Test_probe.so", bytes_of(kFixtures / "second_build" / "Test_probe.so"));
  host.reload(probe);
  EXPECT_TRUE(records.of(probe).refreshed.empty());
  EXPECT_TRUE(records.of(probe).sent.empty());
  host.cycle();
  ASSERT_EQ(records.of(probe).refreshed.size(), 3U);
  EXPECT_EQ(records.of(probe).refreshed[1]->token, 561U) << "the new version's own record";
  host.kill();
}

// A session with --watch over a gauges folder of its own: the test lamp (a
// repeat rectangle that sends 70021, 48 wide; its second build 80 wide with a
// second rectangle, sending 70022) beside the parking brake.
class WatchedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder for each test: ctest runs them side by side.
    gauges = fresh_folder(std::string("watched_") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    lamp = gauges / "Test_lamp.so";
    fs::copy(kFixtures / "Test_lamp", gauges / "Test_lamp", fs::copy_options::recursive);
    write(lamp, bytes_of(kFixtures / "Test_lamp.so"));
    fs::copy_file(fs::path(GAUGES_DIR) / "Veltrix_parkbrake.so", gauges / "Veltrix_parkbrake.so");
    fs::copy(fs::path(GAUGES_DIR) / "Veltrix_parkbrake", gauges / "Veltrix_parkbrake",
             fs::copy_options::recursive);
    host::live::Options options;
    options.host = host_test::options(false);
    options.host.gauges_dir = gauges.string();
    options.layout = host::parse_layout(
        "[Window00]\nsize_mm=300,120\ngauge00=Test_lamp, 10,10\n"
        "gauge01=Veltrix_parkbrake, 120,10\n",
        "watched.cfg");
    options.source = std::make_unique<host::FlightSource>(
        host::flight::parse(R"({"keyframes": [{"t": 0, "set": {"323": 0}}, {"t": 600}]})", "test"));
    options.watch = true;
    // The test writes each file whole before the next update, so nothing
    // need hold still; how long the watch waits is ModuleWatch's own test.
    options.watch_quiet = {};
    options.log = &log;
    session = std::make_unique<host::live::Session>(std::move(options));
    session->watch(0, 0);  // a page shows the window: its pictures are drawn
  }

  // Updates until the session tells of a swap or a refusal (the file is
  // noticed once it held still, then prepared on the worker thread); the
  // snapshot of the update before the one that told, null when none told
  // within 20 seconds.
  std::shared_ptr<const host::live::Snapshot> step_until_told() {
    auto last_told = [&] {
      const auto& notices = session->snapshot()->notices;
      return notices.empty() ? 0 : notices.back().sequence;
    };
    const uint64_t told = last_told();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      auto before = session->snapshot();
      session->step();
      if (last_told() != told) return before;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
  }

  std::vector<uint32_t> events_since(uint64_t sequence) const {
    std::vector<uint32_t> ids;
    for (const host::live::EventRecord& e : session->snapshot()->events)
      if (e.sequence > sequence) ids.push_back(e.id);
    return ids;
  }

  fs::path gauges, lamp;
  std::ostringstream log;
  std::unique_ptr<host::live::Session> session;
};

TEST_F(WatchedSession, ARebuildIsSwappedInWithItsNewSizeRectanglesAndPicture) {
  ASSERT_TRUE(session->places()[0].problem.empty()) << session->places()[0].problem;
  EXPECT_EQ(session->place(0).width, 48);
  EXPECT_EQ(session->place(0).rects.size(), 1U);
  // A knob held on the lamp: its repeats come while it is held.
  const host::live::RectInfo knob = session->place(0).rects.at(0);
  session->mouse(0, knob.x + 5, knob.y + 5, host::live::MouseAction::kPress, 7);
  for (int i = 0; i < 10; ++i) session->step();
  EXPECT_GT(events_since(0).size(), 1U) << "the press and its repeats";

  write(lamp, bytes_of(kFixtures / "second_build" / "Test_lamp.so"));
  const auto before = step_until_told();  // swaps it in
  ASSERT_TRUE(before);
  const uint64_t last_event = before->events.back().sequence;
  const auto after = session->snapshot();
  ASSERT_EQ(after->notices.size(), 1U);
  EXPECT_TRUE(after->notices[0].reloaded);
  EXPECT_EQ(after->notices[0].module, "Test_lamp");
  EXPECT_EQ(log.str(), "panel: Test_lamp reloaded from " + lamp.string() + "\n");
  EXPECT_GT(after->layout, before->layout);
  const host::live::PlacedGauge place = session->place(0);
  EXPECT_EQ(place.width, 80);
  ASSERT_EQ(place.rects.size(), 2U);
  EXPECT_EQ(place.rects[1].x, 50);
  // Its picture comes whole, at its new size; the brake's was not drawn again.
  const host::live::PictureVersion& lamp_picture = after->pictures[0];
  ASSERT_TRUE(lamp_picture.picture);
  EXPECT_FALSE(lamp_picture.patch);
  EXPECT_EQ(lamp_picture.picture->width(), 80);
  EXPECT_GT(lamp_picture.version, before->pictures[0].version);
  EXPECT_EQ(after->pictures[1].version, before->pictures[1].version);
  // The flight went on, and the hold ended with the old version: no repeat reached the new one.
  EXPECT_GT(after->source.time, before->source.time);
  for (int i = 0; i < 10; ++i) session->step();
  EXPECT_EQ(events_since(last_event), std::vector<uint32_t>{}) << "no repeat after the swap";
  // The new version answers a click.
  session->mouse(0, place.rects[0].x + 5, place.rects[0].y + 5, host::live::MouseAction::kPress, 8);
  session->mouse(0, 0, 0, host::live::MouseAction::kRelease, 8);
  session->step();
  EXPECT_EQ(events_since(last_event), std::vector<uint32_t>{70022});
}

TEST_F(WatchedSession, ARefusedFileLeavesTheRunningModuleAndSaysWhy) {
  const std::string second = bytes_of(kFixtures / "second_build" / "Test_lamp.so");
  // Each puts a new file in the lamp's place (a FIFO left there before
  // would hold a plain write).
  using Put = std::function<void(const fs::path&)>;
  auto bytes = [](std::string text) -> Put {
    return [text](const fs::path& at) {
      fs::remove(at);
      write(at, text);
    };
  };
  const Put fifo = [](const fs::path& at) {
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  };
  const Put sparse_and_too_large = [](const fs::path& at) {
    fs::remove(at);
    write(at, "");
    fs::resize_file(at, host::kModuleFileLimit + 1);
  };
  struct Case {
    Put put;
    const char* reason;
    const char* bitmap_gone = nullptr;
  };
  const Case cases[] = {
      {fifo, ": cannot be loaded: it is not a regular file"},
      {sparse_and_too_large, ": cannot be loaded: it is larger than 64 MiB"},
      {bytes(second.substr(0, second.size() / 3)), ": cannot be loaded: the file is cut short"},
      {bytes(bytes_of(kFixtures / "Fixture_wrong_version.so")), ": not a gauge module: module version 0x700"},
      // A sound module whose new plate has no bitmap.
      {bytes(second), ": cannot be drawn: ", "0x0110.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    log.str("");
    const auto before = session->snapshot();
    if (c.bitmap_gone != nullptr) fs::remove(gauges / "Test_lamp" / c.bitmap_gone);
    c.put(lamp);
    ASSERT_TRUE(step_until_told());
    const auto after = session->snapshot();
    ASSERT_FALSE(after->notices.empty());
    const host::live::ReloadNotice& notice = after->notices.back();
    EXPECT_FALSE(notice.reloaded);
    EXPECT_EQ(notice.message.rfind(lamp.string() + c.reason, 0), 0U) << notice.message;
    EXPECT_EQ(log.str(), "panel: " + notice.message + "\n");
    EXPECT_EQ(after->layout, before->layout);
    EXPECT_GT(after->source.time, before->source.time) << "the panel flew on";
    EXPECT_EQ(session->place(0).width, 48);
    // The first build still runs and answers.
    const uint64_t last = after->events.empty() ? 0 : after->events.back().sequence;
    const host::live::RectInfo knob = session->place(0).rects.at(0);
    session->mouse(0, knob.x + 5, knob.y + 5, host::live::MouseAction::kPress, 9);
    session->mouse(0, 0, 0, host::live::MouseAction::kRelease, 9);
    session->step();
    EXPECT_EQ(events_since(last), std::vector<uint32_t>{70021});
  }
}

// The page's overlay asked for while the module is swapped in and out on
// the session's own thread: each answer reads the place as it stands.
TEST_F(WatchedSession, TheOverlayIsServedWhileTheModuleIsSwapped) {
  host::live::Server server(*session, "");
  const int port = server.bind("127.0.0.1", 0);
  session->start();
  std::thread serving([&] { server.serve(); });
  std::atomic<bool> done{false};
  std::atomic<int> shown{0}, refused{0};
  std::thread page([&] {
    httplib::Client client("127.0.0.1", port);
    while (!done) {
      const auto res = client.Get("/api/overlay?layer=0");
      if (res && res->status == 200)
        ++shown;
      else if (!res || res->status != 503)
        ++refused;  // 503: not drawn yet
    }
  });
  const std::string builds[] = {bytes_of(kFixtures / "second_build" / "Test_lamp.so"),
                                bytes_of(kFixtures / "Test_lamp.so")};
  for (int swap = 0; swap < 4; ++swap) {
    write(lamp, builds[swap % 2]);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (session->snapshot()->notices.size() < size_t(swap + 1) &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(session->snapshot()->notices.size(), size_t(swap + 1)) << log.str();
    EXPECT_TRUE(session->snapshot()->notices.back().reloaded) << log.str();
  }
  done = true;
  page.join();
  server.stop();
  serving.join();
  session->stop();
  EXPECT_GT(shown, 0);
  EXPECT_EQ(refused, 0);
}

}  // namespace
