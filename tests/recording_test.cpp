// Recordings as flight files: the thinning's error bound against what the
// flight reader reconstructs, signal shape by shape; the pilot's
// selections, key events and phases read back; the file whole after every
// flush; the writer's round trip of a whole flight; and the reader's
// handling of values that are no finite number.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "host/aircraft/default_flight.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/flight_writer.h"
#include "host/flight_files/interpolation.h"
#include "host/flight_files/recorder.h"
#include "support/units/air_data.h"

namespace key_event = host::key_event;

namespace fl = host::flight;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A file name of its own in the temporary folder.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& name)
      : path((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".json"))
                 .string()) {}
  ~TempFile() { std::filesystem::remove(path); }
};

// The files a recording into `path` left beside it: its temporary files
// (".NAME.XXXXXX"), or a FILE.part.
std::vector<std::string> left_beside(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string name = target.filename().string();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
    const std::string other = entry.path().filename().string();
    if (other.starts_with("." + name + ".") || other == name + ".part") left.push_back(other);
  }
  return left;
}

const fl::Track* track_of(const fl::Flight& flight, uint32_t token) {
  for (const fl::Track& track : flight.tracks) {
    if (track.token == token) return &track;
  }
  return nullptr;
}

// How far the reader's value lies from the sample (angles the short way).
double off(uint32_t token, double got, double wanted) {
  if (std::isnan(wanted)) return std::isnan(got) ? 0 : kInf;
  if (std::isinf(wanted)) return got == wanted ? 0 : kInf;
  const double turn = fl::full_turn(token);
  return std::fabs(turn > 0 ? std::remainder(got - wanted, turn) : got - wanted);
}

struct Shape {
  const char* name;
  uint32_t token;
  std::function<double(double)> signal;  // the value at a time
  double step;                           // seconds between samples
  double length;                         // seconds
  size_t most_keys;                      // what a thinning worth the name keeps at most (keys come in pairs)
};

class Thinning : public ::testing::TestWithParam<Shape> {};

}  // namespace

// Every sample the panel was fed comes back from the file within the
// token's tolerance, and smooth stretches keep few keys.
TEST_P(Thinning, ReaderReconstructsEverySampleWithinTheTolerance) {
  const Shape& shape = GetParam();
  TempFile file(std::string("thinning-") + shape.name);
  std::vector<std::pair<double, double>> samples;
  {
    fl::Recorder recorder(file.path, {});
    for (double t = 0; t <= shape.length + 1e-9; t += shape.step) {
      samples.emplace_back(t, shape.signal(t));
      recorder.add(t, {{shape.token, shape.signal(t)}}, {}, "");
    }
    recorder.flush();
  }
  const fl::Flight flight = fl::load(file.path);
  const fl::Track* track = track_of(flight, shape.token);
  ASSERT_NE(track, nullptr);
  const double tolerance = fl::tolerance(shape.token);
  double worst = 0;
  for (const auto& [t, wanted] : samples) {
    const double got = fl::value_at(*track, t);
    worst = std::max(worst, off(shape.token, got, wanted));
    ASSERT_LE(off(shape.token, got, wanted), tolerance) << "at " << t << " s: " << got << " for " << wanted;
  }
  EXPECT_LE(track->keys.size(), shape.most_keys) << "of " << samples.size() << " samples; worst " << worst;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Thinning,
    ::testing::Values(
        // Airspeed held, then stepped up: a key on each side of the step.
        Shape{"step", host::token::kIndicatedAirspeed, [](double t) { return t < 10 ? 100.0 : 150.0; },
              1.0 / 18, 30, 6},
        // Torque ramping up, held, down: the corners.
        Shape{"ramp", host::token::kTorque,
              [](double t) { return t < 10   ? 100 * t
                                    : t < 20 ? 1000.0
                                             : 1000 - 50 * (t - 20); }, 1.0 / 18,
              30, 12},
        // Pitch swinging: far fewer keys than samples.
        Shape{"sine", host::token::kPitch,
              [](double t) { return 10 * std::sin(2 * std::numbers::pi * t / 20); }, 1.0 / 18, 60, 180},
        // A turn through north, both ways, in degrees and in radians.
        Shape{"wrap at 360", host::token::kHeading, [](double t) { return std::fmod(350 + 3 * t, 360.0); },
              1.0 / 18, 60, 8},
        Shape{"wrap at 0", host::token::kHeading, [](double t) { return std::fmod(360 + 10 - 3 * t, 360.0); },
              1.0 / 18, 30, 8},
        Shape{"wrap in radians", host::token::kGpsTrack,
              [](double t) { return std::fmod(6 + 0.05 * t, 2 * std::numbers::pi); }, 1.0 / 18, 30, 8},
        // A glideslope that is lost for a while (NaN), and an infinite reading.
        Shape{"NaN", host::token::kGlideslopeDeviation,
              [](double t) { return t >= 5 && t < 8 ? kNaN : 20 * std::sin(t / 3); }, 1.0 / 18, 15, 60},
        Shape{"infinity", host::token::kNav1DmeDistance,
              [](double t) { return t >= 3 && t < 4 ? kInf : 10 - t / 10; }, 1.0 / 18, 10, 12},
        Shape{"NaN heading", host::token::kHeading,
              [](double t) { return t >= 2 && t < 3 ? kNaN : 359.5 + t; }, 1.0 / 18, 6, 12},
        // A binary-coded word and a flag step exactly.
        Shape{"integer word", host::token::kAdfFrequencyExtension,
              [](double t) { return t < 3   ? double(0x105)
                                    : t < 7 ? double(0x100)
                                            : double(0x109); },
              1.0 / 18, 10, 3},
        Shape{"flag", host::token::kOnGround, [](double t) { return std::fmod(t, 4) < 2 ? 1.0 : 0.0; },
              1.0 / 18, 12, 14},
        // Samples far apart (a speed-up of 64): each between its neighbours.
        Shape{"coarse", host::token::kIndicatedAirspeed, [](double t) { return 120 + 30 * std::sin(t / 40); },
              64.0 / 18, 1200, 338},
        // A constant: one key per longest gap.
        Shape{"constant", host::token::kOilPressure, [](double) { return 85.0; }, 1.0 / 18, 300,
              size_t(2 * 300 / fl::Recorder::kLongestGap) + 3}),
    [](const ::testing::TestParamInfo<Shape>& info) {
      std::string name = info.param.name;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(Recording, TolerancesByKindOfToken) {
  EXPECT_EQ(fl::tolerance(host::token::kCom1Active), 0);  // a binary-coded word
  EXPECT_EQ(fl::tolerance(host::token::kOnGround), 0);    // a flag
  EXPECT_DOUBLE_EQ(fl::tolerance(host::token::kHeading), 0.05);
  EXPECT_DOUBLE_EQ(fl::tolerance(host::token::kGpsTrack), 2 * std::numbers::pi / 7200);
  EXPECT_DOUBLE_EQ(fl::tolerance(host::token::kIndicatedAirspeed), 0.04);
  // Read at their rate against another reading: closer.
  EXPECT_DOUBLE_EQ(fl::tolerance(host::token::kIndicatedAltitude), 0.25);
  EXPECT_DOUBLE_EQ(fl::tolerance(host::token::kNav1DmeDistance), 0.0002);
}

// The pilot's selections come back where they changed, exactly; the key
// events and phases at their times; the altitude from the altimeter's
// reading at the setting of its update; the clock from the first update.
TEST(Recording, SelectionsEventsPhasesAltitudeAndClock) {
  TempFile file("selections");
  {
    fl::Recorder recorder(file.path, {.description = "a test", .sea_level_pressure = 30.05});
    const std::map<uint32_t, double> clock = {
        {host::token::kLocalHours, 16}, {host::token::kLocalMinutes, 20}, {host::token::kSeconds, 5},
        {host::token::kZuluHours, 21},  {host::token::kZuluMinutes, 20},  {host::token::kDay, 14},
        {host::token::kMonth, 6},       {host::token::kYear, 2026}};
    for (int i = 0; i <= 40; ++i) {
      const double t = i * 0.5;
      std::map<uint32_t, double> tokens = clock;
      tokens[host::token::kHeadingBug] = i < 10 ? 90 : 95;
      tokens[host::token::kAvionicsPower] = i < 20 || i >= 30 ? 1 : 0;
      tokens[host::token::kCom1Active] = i < 25 ? 0x1800 : 0x2250;
      tokens[host::token::kBaroSetting] = i < 15 ? 29.92 : 30.05;
      tokens[host::token::kIndicatedAltitude] =
          host::air::altimeter_reading(1000, tokens[host::token::kBaroSetting], 30.05);
      std::vector<host::KeyEvent> events;
      if (i == 10) events = {{key_event::kHeadingKnobRight, 1}, {key_event::kHeadingKnobRight, 2}};
      if (i == 25) events = {{key_event::kCom1Swap, 0}};
      recorder.add(t, tokens, events, i < 20 ? "Climb" : "Cruise");
    }
  }
  const fl::Flight flight = fl::load(file.path);
  EXPECT_EQ(flight.description, "a test");
  EXPECT_EQ(flight.sea_level_pressure, 30.05);
  EXPECT_EQ(flight.duration, 20.5);  // one update after the last
  EXPECT_EQ(flight.clock.local_seconds, 16 * 3600 + 20 * 60 + 5);
  EXPECT_EQ(flight.clock.utc_seconds, 21 * 3600 + 20 * 60 + 5);
  EXPECT_EQ(flight.clock.day, 14);
  EXPECT_EQ(flight.clock.month, 6);
  EXPECT_EQ(flight.clock.year, 2026);

  std::vector<std::tuple<double, uint32_t, double>> selections;
  for (const fl::Selection& s : flight.selections) selections.emplace_back(s.time, s.token, s.value);
  std::sort(selections.begin(), selections.end());
  const std::vector<std::tuple<double, uint32_t, double>> expected = {
      {0, host::token::kCom1Active, 0x1800}, {0, host::token::kBaroSetting, 29.92},
      {0, host::token::kHeadingBug, 90},     {0, host::token::kAvionicsPower, 1},
      {5, host::token::kHeadingBug, 95},     {7.5, host::token::kBaroSetting, 30.05},
      {10, host::token::kAvionicsPower, 0},  {12.5, host::token::kCom1Active, 0x2250},
      {15, host::token::kAvionicsPower, 1}};
  EXPECT_EQ(selections, expected);

  ASSERT_EQ(flight.events.size(), 3u);
  EXPECT_EQ(flight.events[0].time, 5);
  EXPECT_EQ(flight.events[1].value, 2);
  EXPECT_EQ(flight.events[2].time, 12.5);
  EXPECT_EQ(flight.events[2].id, 66372u);
  ASSERT_EQ(flight.phases.size(), 2u);
  EXPECT_EQ(flight.phases[1].time, 10);
  EXPECT_EQ(flight.phases[1].name, "Replay: Cruise") << "a recording played again says it is one";

  // Token 74 holds the altitude, the same across the setting's change; the
  // clock tokens and the update counter are the player's own.
  const fl::Track* altitude = track_of(flight, host::token::kIndicatedAltitude);
  ASSERT_NE(altitude, nullptr);
  for (const fl::Key& key : altitude->keys) EXPECT_NEAR(key.value, 1000, 1e-9);
  EXPECT_EQ(track_of(flight, host::token::kSeconds), nullptr);
  EXPECT_EQ(track_of(flight, host::token::kHeadingBug), nullptr);
}

// The file on disk is a whole flight after every flush, however often it
// is written and wherever the recording stops; nothing is left beside it.
TEST(Recording, FileIsWholeAfterEveryFlush) {
  TempFile file("flushes");
  fl::Recorder recorder(file.path, {.flush_seconds = 0});  // a flush at every update
  EXPECT_FALSE(std::filesystem::exists(file.path));        // nothing recorded yet
  for (int i = 0; i < 60; ++i) {
    const double t = i / 18.0;
    recorder.add(t, {{host::token::kIndicatedAirspeed, 80 + i}, {host::token::kPitch, std::sin(t)}},
                 i == 30 ? std::vector<host::KeyEvent>{{key_event::kParkingBrakeHandle, 0}}
                         : std::vector<host::KeyEvent>{},
                 "");
    const fl::Flight flight = fl::load(file.path);
    EXPECT_NEAR(flight.duration, std::max(1.0, i == 0 ? 1 : t + 1 / 18.0), 1e-12);
    EXPECT_NEAR(fl::value_at(*track_of(flight, host::token::kIndicatedAirspeed), t), 80 + i, 1e-9);
    EXPECT_EQ(flight.events.size(), i >= 30 ? 1u : 0u);
    EXPECT_EQ(left_beside(file.path), std::vector<std::string>{});
  }
  EXPECT_NEAR(recorder.seconds(), 59 / 18.0, 1e-12);
}

// A recording stops at the 24 hours a flight file holds, and its file still
// reads.
TEST(Recording, StopsAtTheLongestFlightAFileHolds) {
  TempFile file("longest");
  fl::Recorder recorder(file.path, {});
  for (const double t : {0.0, 86000.0, 86399.5, 86400.0})
    recorder.add(t, {{host::token::kPitch, t / 1000}}, {}, "");
  EXPECT_FALSE(recorder.full());
  recorder.add(86400.5, {{host::token::kPitch, 1}}, {}, "");
  EXPECT_TRUE(recorder.full());
  recorder.add(86401, {{host::token::kPitch, 2}}, {}, "");
  recorder.flush();
  const fl::Flight flight = fl::load(file.path);
  EXPECT_EQ(flight.duration, 86400);
  EXPECT_NEAR(fl::value_at(*track_of(flight, host::token::kPitch), 86400), 86.4,
              fl::tolerance(host::token::kPitch));
}

// Anything at FILE but a regular file, or a new name, is refused before the
// panel flies, and left as it was: a recording never replaces a device, a
// FIFO or a link, and never writes through a link planted beside it.
TEST(Recording, AnythingButARegularFileOrANewNameIsRefusedAndLeftAlone) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("record_targets_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path victim = folder / "victim";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink(victim, folder / "link");
  struct Case {
    std::string path;
    const char* says;  // after the path
  };
  const Case cases[] = {
      {folder.string(), ": cannot record into a folder"},
      {(folder / "no-such-folder" / "r.json").string(), ": cannot write the recording: No such file"},
      {(folder / "fifo").string(), ": is not a regular file (a device, FIFO or socket)"},
      {"/dev/null", ": is not a regular file (a device, FIFO or socket)"},
      {(folder / "link").string(), ": is a link"},
  };
  for (const Case& c : cases) {
    try {
      fl::Recorder recorder(c.path, {});
      ADD_FAILURE() << c.path << " was taken";
    } catch (const fl::RecordError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.path + c.says, 0), 0u) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  // A link planted where a recording's temporary file might be looked for.
  const std::string file = (folder / "r.json").string();
  fs::create_symlink(victim, file + ".part");
  {
    fl::Recorder recorder(file, {});
    recorder.add(0, {{host::token::kPitch, 1}}, {}, "");
    recorder.flush();
  }
  EXPECT_EQ(fl::load(file).duration, 1);
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_EQ(left_beside(file), std::vector<std::string>{file.substr(file.rfind('/') + 1) + ".part"})
      << "only the planted link";
  fs::remove_all(folder);
}

// A write that fails (a full disk, here a file size limit) leaves the file
// of the last flush whole and no temporary file beside it.
TEST(Recording, AFailedWriteLeavesTheLastFileAndNothingBeside) {
  TempFile file("full");
  fl::Recorder recorder(file.path, {});
  recorder.add(0, {{host::token::kPitch, 1}}, {}, "");
  recorder.flush();
  auto contents = [&] {
    std::ifstream in(file.path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string written = contents();
  ASSERT_FALSE(written.empty());
  for (int i = 1; i < 2000; ++i) recorder.add(i, {{host::token::kPitch, std::sin(i)}}, {}, "");
  // Past the limit a write fails with EFBIG (the signal it would send is ignored).
  const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    recorder.flush();
  } catch (const fl::RecordError& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_signal);
  EXPECT_EQ(message.rfind(file.path + ": cannot write the recording: File too large", 0), 0u) << message;
  EXPECT_EQ(left_beside(file.path), std::vector<std::string>{});
  EXPECT_EQ(contents(), written);
  recorder.flush();  // room again: the whole recording
  EXPECT_EQ(fl::load(file.path).duration, 2000);
}

// The writer's file of the built-in flight reads back as the same flight.
TEST(FlightWriter, BuiltInFlightReadsBackTheSame) {
  const fl::Flight flight = fl::default_flight();
  const fl::Flight back = fl::parse(fl::write(flight), "default.json");
  EXPECT_EQ(back.duration, flight.duration);
  EXPECT_EQ(back.sea_level_pressure, flight.sea_level_pressure);
  EXPECT_EQ(back.clock.local_seconds, flight.clock.local_seconds);
  ASSERT_EQ(back.tracks.size(), flight.tracks.size());
  ASSERT_EQ(back.selections.size(), flight.selections.size());
  ASSERT_EQ(back.phases.size(), flight.phases.size());
  for (const fl::Track& track : flight.tracks) {
    const fl::Track* read = track_of(back, track.token);
    ASSERT_NE(read, nullptr) << track.token;
    for (double t = 0; t < flight.duration; t += 0.7) {
      const double a = fl::value_at(track, t), b = fl::value_at(*read, t);
      ASSERT_EQ(off(track.token, b, a), 0) << "token " << track.token << " at " << t;
    }
  }
  for (size_t i = 0; i < flight.phases.size(); ++i) EXPECT_EQ(back.phases[i].name, flight.phases[i].name);
}

// A track played with the key it was last found at remembered gives what a
// search of its keys gives, bit for bit, whichever way its time goes:
// forward an update at a time, back to the start, in jumps either way, and
// over two keys of one time (a step) and the ends.
TEST(FlightReader, ARememberedKeyGivesWhatASearchGives) {
  fl::Track step{host::token::kIndicatedAirspeed, {{0, 50}, {1, 60}, {2, 60}, {2, 90}, {3, 95}, {5, 80}}, {}};
  fl::prepare(step);
  const fl::Flight flight = fl::default_flight();
  std::vector<const fl::Track*> tracks = {&step};
  for (const fl::Track& track : flight.tracks) tracks.push_back(&track);
  std::vector<double> times;
  for (double t = -1; t < 7; t += 1.0 / 30) times.push_back(t);
  for (const double t : {2.0, 0.0, 6.5, 2.0, 1.999, 2.001, 3.0, 1.0, 600.0, 30.0, 1e9, 12.0})
    times.push_back(t);
  for (double t = 0; t < flight.duration; t += 0.37) times.push_back(t);
  for (const fl::Track* track : tracks) {
    size_t key = 0;
    for (const double t : times) {
      const double searched = fl::value_at(*track, t), remembered = fl::value_at(*track, t, &key);
      ASSERT_TRUE(searched == remembered || (std::isnan(searched) && std::isnan(remembered)))
          << "token " << track->token << " at " << t << ": " << remembered << ", not " << searched;
    }
  }
  size_t key = 0;
  EXPECT_EQ(fl::value_at(step, 2, &key), 90);  // the later of two keys of one time
  EXPECT_EQ(key, 3U);
}

// A value that is no finite number holds from its keyframe to the next, in
// a track of angles too; the keys on either side keep their own values.
TEST(FlightReader, ValuesThatAreNoNumberHoldUntilTheNextKey) {
  const fl::Flight flight = fl::parse(
      R"({"keyframes": [{"t": 0, "tokens": {"84": 350, "61": 100}},
                        {"t": 10, "tokens": {"84": "nan", "61": "inf"}},
                        {"t": 20, "tokens": {"84": 10, "61": 120}},
                        {"t": 30, "tokens": {"84": 20, "61": 130}}]})",
      "nan.json");
  const fl::Track& heading = *track_of(flight, host::token::kHeading);
  const fl::Track& speed = *track_of(flight, host::token::kIndicatedAirspeed);
  EXPECT_EQ(fl::value_at(heading, 5), 350);  // held up to the key that is no number
  EXPECT_EQ(fl::value_at(speed, 5), 100);
  EXPECT_TRUE(std::isnan(fl::value_at(heading, 10)));
  EXPECT_TRUE(std::isnan(fl::value_at(heading, 19.9)));
  EXPECT_EQ(fl::value_at(speed, 15), kInf);
  EXPECT_EQ(fl::value_at(heading, 20), 10);
  EXPECT_EQ(fl::value_at(speed, 20), 120);
  // After it, the cubic again, the short way round from the last number.
  EXPECT_GT(fl::value_at(heading, 25), 10);
  EXPECT_LT(fl::value_at(heading, 25), 20);
  EXPECT_GT(fl::value_at(speed, 25), 120);
  EXPECT_LT(fl::value_at(speed, 25), 130);
}

TEST(FlightReader, KeyEventsReadAndBadOnesRefused) {
  const fl::Flight flight = fl::parse(
      R"({"keyframes": [{"t": 0, "tokens": {"61": 1}}, {"t": 2.5, "events": [[65580, 0], [66375, -1]]}]})",
      "e.json");
  ASSERT_EQ(flight.events.size(), 2u);
  EXPECT_EQ(flight.events[0].time, 2.5);
  EXPECT_EQ(flight.events[0].id, 65580u);
  EXPECT_EQ(flight.events[1].value, -1);
  EXPECT_EQ(flight.duration, 2.5);  // the last keyframe, events and all
  for (const char* events :
       {R"("events": {})", R"("events": [65580])", R"("events": [[65580]])", R"("events": [[0, 1]])",
        R"("events": [[65580, 1.5]])", R"("events": [[65580, 2147483648]])", R"("events": [["65580", 1]])"}) {
    const std::string text = std::string(R"({"keyframes": [{"t": 1, )") + events + "}]}";
    try {
      fl::parse(text, "bad.json");
      ADD_FAILURE() << events << " was taken";
    } catch (const fl::FlightError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("bad.json: keyframe 1", 0), 0u) << e.what();
    }
  }
}
