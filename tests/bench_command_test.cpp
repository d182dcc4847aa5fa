// `panel bench` as a user runs it, in its shortest form: every gauge of the
// panel gets its logic and drawing figures, each with a floor and a ratio,
// and the viewer its frame cost, frame rate, CPU share and bytes a second;
// the encodings of the pictures sent their time and bytes; with --screen a
// real server and page in Chromium their CPU and bytes a second;
// bad arguments give one line and a non-zero exit. Its timings are never
// checked here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_and_remove(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  fs::remove(path);
  return text.str();
}

Output panel(const std::string& args) {
  const fs::path base = fs::temp_directory_path() / ("bench_command_" + std::to_string(::getpid()));
  const std::string out = base.string() + ".out", err = base.string() + ".err";
  const int status = std::system((std::string(PANEL_BINARY) + " " + args + " >" + out + " 2>" + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_and_remove(out), read_and_remove(err)};
}

TEST(BenchCommand, GivesEveryGaugeItsFiguresBesideTheirFloors) {
  const Output run = panel("bench --frames 1 --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["frames"], 1);
  EXPECT_GT(result["machine"]["cores"].get<int>(), 0);
  std::set<std::string> logic, drawing, readers;
  std::map<std::string, double> encoded;  // bytes, by figure
  std::set<std::string> groups;
  for (const auto& figure : result["figures"]) {
    const std::string group = figure["group"], name = figure["name"];
    groups.insert(group);
    EXPECT_GT(figure["seconds"].get<double>(), 0) << group << " " << name;
    if (group == "logic") logic.insert(name);
    if (group == "drawing") drawing.insert(name);
    if (group == "readers") readers.insert(name);
    if (group == "encoding") encoded[name] = figure["bytes"].get<double>();
    if (figure["floor_seconds"].get<double>() > 0) {
      EXPECT_NEAR(figure["ratio"].get<double>(),
                  figure["seconds"].get<double>() / figure["floor_seconds"].get<double>(), 1e-3);
    }
  }
  EXPECT_EQ(groups, (std::set<std::string>{"formatting", "logic", "drawing", "encoding", "readers"}));
  // Each encoding on a 4K and a 1080 update and the 4K window; what is sent
  // smaller than the PNG sent before.
  EXPECT_EQ(encoded.size(), 15u);
  for (const char* set : {"4K update", "1080 update", "4K window"}) {
    const double sent = encoded[std::string(set) + ": deflate RGBA (sent)"];
    EXPECT_GT(sent, 0) << set;
    EXPECT_LT(sent, encoded[std::string(set) + ": PNG libpng (before)"]) << set;
  }
  // Each reader at three sizes, beside its floor.
  EXPECT_EQ(readers.size(), 9u);
  EXPECT_TRUE(readers.contains("flight, 260000 keyframes"));
  // Every module the build holds is on the default panel, so each has both.
  const int modules = result["modules"];
  EXPECT_EQ(static_cast<int>(logic.size()), modules + 1);  // and the whole cycle
  // The viewer ran the default flight and a loopback stream received frames,
  // at the panel's own size and for pages filling a full-HD and a 4K screen,
  // the window drawn at the scale each page shows it at.
  const auto& viewers = result["viewer"];
  ASSERT_EQ(viewers.size(), 3u);
  const double scales[] = {1, 1920.0 / 2151, 3840.0 / 2151};
  for (size_t i = 0; i < viewers.size(); ++i) {
    const auto& viewer = viewers[i];
    EXPECT_EQ(viewer["rate"], 30);
    EXPECT_NEAR(viewer["scale"].get<double>(), scales[i], 1e-5) << viewer["screen"];
    EXPECT_GT(viewer["frame_seconds"].get<double>(), 0);
    EXPECT_GT(viewer["fps"].get<double>(), 0);
    EXPECT_GE(viewer["cpu_share"].get<double>(), 0);
    EXPECT_GT(viewer["bytes_per_second"].get<double>(), 0);
  }
  EXPECT_EQ(viewers[1]["screen"], nlohmann::json::array({1920, 1080}));
  EXPECT_EQ(viewers[2]["cpu_target"], 0.5);
  EXPECT_TRUE(drawing.contains("full redraw of the panel"));
  EXPECT_TRUE(drawing.contains("typical frame of the flight"));
  for (const auto& entry : fs::directory_iterator(GAUGES_DIR)) {
    if (entry.path().extension() != ".so") continue;
    const std::string module = entry.path().stem().string();
    EXPECT_TRUE(logic.contains(module)) << module;
    EXPECT_TRUE(drawing.contains(module)) << module;
  }
}

// With --screen, a real panel serve and real pages in Chromium: the server
// with no page, and for each screen the server's and the browser's CPU and
// the bytes the page received, each beside its target and floor.
TEST(BenchCommand, MeasuresAScreenEndToEnd) {
  if (access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "Chromium is not installed";
  const Output run = panel("bench --frames 1 --screen --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json screen = nlohmann::json::parse(run.out)["screen"];
  if (!screen["skipped"].is_null()) GTEST_SKIP() << screen["skipped"].get<std::string>();
  EXPECT_EQ(screen["rate"], 30);
  EXPECT_GE(screen["seconds"].get<double>(), 1);
  std::map<std::string, nlohmann::json> figures;  // by screen and name
  for (const auto& f : screen["figures"]) {
    const std::string key = f["screen"].is_null() ? "" : f["screen"].dump();
    figures[key + " " + f["name"].get<std::string>()] = f;
    if (!f["ratio"].is_null()) {
      EXPECT_NEAR(f["ratio"].get<double>(), f["value"].get<double>() / f["floor"].get<double>(), 1e-3);
    }
    if (!f["target"].is_null()) {
      EXPECT_NEAR(f["target_ratio"].get<double>(), f["value"].get<double>() / f["target"].get<double>(),
                  1e-3);
    }
  }
  ASSERT_EQ(figures.size(), 7u) << screen.dump();
  const nlohmann::json& alone = figures[" server, no page open"];
  EXPECT_EQ(alone["target"], 0.005);
  EXPECT_GE(alone["value"].get<double>(), 0);
  EXPECT_GT(alone["floor"].get<double>(), 0);  // the logic cycle's own cost
  struct Expected {
    const char* screen;
    double browser_target;
  };
  for (const Expected& e : {Expected{"[1920,1080]", 0.20}, Expected{"[3840,2160]", 0.40}}) {
    const std::string at = std::string(e.screen) + " ";
    // A page that shows the flight costs both sides something and receives
    // its pictures; a blank page beside it is the browser's floor.
    EXPECT_GT(figures[at + "server, one page"]["value"].get<double>(), 0) << e.screen;
    EXPECT_GT(figures[at + "server, one page"]["floor"].get<double>(), 0) << e.screen;
    EXPECT_GT(figures[at + "bytes a second to the page"]["value"].get<double>(), 10000) << e.screen;
    EXPECT_EQ(figures[at + "bytes a second to the page"]["unit"], "bytes a second");
    const nlohmann::json& browser = figures[at + "browser, one page"];
    EXPECT_GT(browser["value"].get<double>(), browser["floor"].get<double>()) << e.screen;
    EXPECT_EQ(browser["target"], e.browser_target);
  }
  EXPECT_EQ(figures["[3840,2160] server, one page"]["target"], 0.12);
  EXPECT_EQ(figures["[3840,2160] bytes a second to the page"]["target"], 1.6e6);
}

TEST(BenchCommand, BadArgumentsGiveOneLine) {
  for (const char* args : {"bench --frames 0", "bench --frames x", "bench --frames", "bench --fast",
                           "bench --panel /nonexistent.cfg"}) {
    const Output run = panel(args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
    EXPECT_EQ(run.err.rfind("panel: ", 0), 0U) << run.err;
  }
}

}  // namespace
