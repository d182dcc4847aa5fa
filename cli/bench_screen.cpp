// The screen figures of `panel bench --screen`: what one page of the live
// panel costs, end to end. A real `panel serve` serves the default flight at
// 30 updates a second; a node script (bench/screen_page.mjs) opens the page
// in headless Chromium at the screen's size and reports the bytes the page
// received, as the browser's network events count them; the CPU of the
// server and of the browser's whole process tree is read here from /proc
// (utime + stime) at the two ends of each interval.
#include "cli/bench_screen.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cli/bench_viewer.h"
#include "cli/child_process.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kServerStart{60000};     // for the URL line, on a loaded machine
constexpr milliseconds kBrowserAnswer{180000};  // for the browser's answer to a command

// A process as /proc/PID/stat gives it: its parent, the CPU it has used
// (utime + stime, in clock ticks) and when it started (which tells a PID
// used again from the process that had it before).
struct ProcessTicks {
  int parent = 0;
  unsigned long long ticks = 0;
  unsigned long long started = 0;
};

std::optional<ProcessTicks> read_stat(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // The name in parentheses may hold spaces and parentheses: the fields
  // that matter come after the last ')'.
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 1));
  std::string field;
  ProcessTicks p;
  unsigned long long utime = 0, stime = 0;
  // Fields 3 on: state, ppid, ... utime (14), stime (15), ... starttime (22).
  for (int n = 3; n <= 22 && fields >> field; ++n) {
    if (n == 4) p.parent = std::stoi(field);
    if (n == 14) utime = std::stoull(field);
    if (n == 15) stime = std::stoull(field);
    if (n == 22) p.started = std::stoull(field);
  }
  if (!fields) return std::nullopt;
  p.ticks = utime + stime;
  return p;
}

// Every process there is, by PID.
std::map<int, ProcessTicks> read_processes() {
  std::map<int, ProcessTicks> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    // A process may end between the listing and the read: it is left out.
    if (auto p = read_stat(entry.path() / "stat")) all[std::stoi(name)] = *p;
  }
  return all;
}

// The processes started by `root`, their children and theirs, `root` left
// out (the node process that drives the browser: its own work is the
// measurement's, not the page's).
std::map<int, ProcessTicks> descendants(int root) {
  const std::map<int, ProcessTicks> all = read_processes();
  std::map<int, ProcessTicks> tree;
  std::vector<int> parents = {root};
  while (!parents.empty()) {
    const int parent = parents.back();
    parents.pop_back();
    for (const auto& [pid, p] : all) {
      if (p.parent == parent && tree.emplace(pid, p).second) parents.push_back(pid);
    }
  }
  return tree;
}

// The CPU a set of processes used from `before` to `after`, in clock ticks:
// each one's growth, the whole of one that started in between (a process
// that ended in between takes its last ticks with it).
unsigned long long ticks_between(const std::map<int, ProcessTicks>& before,
                                 const std::map<int, ProcessTicks>& after) {
  unsigned long long total = 0;
  for (const auto& [pid, p] : after) {
    const auto was = before.find(pid);
    const bool same = was != before.end() && was->second.started == p.started;
    total += same ? p.ticks - std::min(p.ticks, was->second.ticks) : p.ticks;
  }
  return total;
}

std::map<int, ProcessTicks> one_process(int pid) {
  std::map<int, ProcessTicks> one;
  if (auto p = read_stat("/proc/" + std::to_string(pid) + "/stat")) one[pid] = *p;
  return one;
}

// What one interval measured: the server's and the browser's CPU in cores,
// and how long it took.
struct Interval {
  double server_cores = 0;
  double browser_cores = 0;
  double seconds = 0;
};

Interval measure(int server, int driver, double seconds) {
  static const double kTicksPerSecond = double(sysconf(_SC_CLK_TCK));
  const auto server_before = one_process(server);
  const auto browser_before = descendants(driver);
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const auto server_after = one_process(server);
  const auto browser_after = descendants(driver);
  Interval out;
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.server_cores = double(ticks_between(server_before, server_after)) / kTicksPerSecond / out.seconds;
  out.browser_cores = double(ticks_between(browser_before, browser_after)) / kTicksPerSecond / out.seconds;
  return out;
}

// Waits for the browser's process tree to fall quiet after a page opened
// (a renderer's start takes it a second or so): for a quarter second in
// which it used at most one clock tick, at most 10 seconds.
void wait_until_quiet(int driver) {
  constexpr auto kWindow = milliseconds(250);
  for (int n = 0; n < 40; ++n) {
    const auto before = descendants(driver);
    std::this_thread::sleep_for(kWindow);
    if (ticks_between(before, descendants(driver)) <= 1) return;
  }
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The page driver, a node script talking one line a command.
class PageDriver {
 public:
  explicit PageDriver(ChildProcess& node) : node_(node) {}

  // The answer to `command`, which must start with `expected`.
  std::string ask(const std::string& command, const std::string& expected) {
    if (!node_.send(command)) throw std::runtime_error("bench: the page driver has gone (" + command + ")");
    return answer(expected, command);
  }
  std::string answer(const std::string& expected, const std::string& command) {
    const std::optional<std::string> line = node_.next_line(kBrowserAnswer);
    if (!line) throw std::runtime_error("bench: no answer from the page driver to \"" + command + "\"");
    if (line->rfind(expected, 0) != 0)
      throw std::runtime_error("bench: the page driver, at \"" + command + "\": " + *line);
    return *line;
  }
  double bytes() { return std::stod(ask("bytes", "bytes ").substr(6)); }

 private:
  ChildProcess& node_;
};

std::string page_size(const ScreenPage& page) {
  char text[80];
  std::snprintf(text, sizeof text, "%d %d %g", page.width, page.height, page.pixel_ratio);
  return text;
}

std::string this_program() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string chromium_path() {
  const char* chosen = std::getenv("CHROMIUM");
  return chosen != nullptr && *chosen != '\0' ? chosen : "/usr/bin/chromium";
}

}  // namespace

ScreenFigures time_screen(const std::string& gauges_dir, const std::string& panel_file, int frames,
                          const ScreenFloors& floors) {
  ScreenFigures out;
  const std::string chromium = chromium_path();
  if (access(chromium.c_str(), X_OK) != 0) {
    out.skipped = "Chromium is not installed (" + chromium + ")";
    return out;
  }
  const std::string driver_script = SCREEN_PAGE_DRIVER;
  if (!std::filesystem::exists(driver_script)) {
    out.skipped = "the page driver " + driver_script + " is not there";
    return out;
  }
  const double seconds = std::clamp(frames / ScreenFigures::kRate, 1.0, 30.0);

  ChildProcess server({this_program(), "--gauges", gauges_dir, "serve", "--panel", panel_file, "--bind",
                       "127.0.0.1", "--port", "0", "--rate", "30"},
                      true);
  std::string url;
  for (;;) {
    const std::optional<std::string> line = server.next_line(kServerStart);
    if (!line)
      throw std::runtime_error("bench: panel serve printed no address: " + first_line(server.output()));
    if (const size_t at = line->find("http://"); at != std::string::npos) {
      url = line->substr(at);
      break;
    }
  }

  bool no_node = false;
  ChildProcess node({"node", driver_script, url, chromium}, false, &no_node);
  if (no_node) {
    out.skipped = "node is not installed";
    return out;
  }
  PageDriver driver(node);
  const std::string started = driver.answer("", "start");
  if (started.rfind("skip ", 0) == 0) {
    out.skipped = started.substr(5);
    return out;
  }
  if (started != "launched") throw std::runtime_error("bench: the page driver: " + started);

  // Each measured from the lift-off on, as the viewer's figures: the same
  // stretch of the flight for every screen.
  char fly[40];
  std::snprintf(fly, sizeof fly, "fly %g", kViewerFlightStart);
  driver.ask(fly, "flying");
  const Interval alone = measure(server.pid(), node.pid(), seconds);
  out.figures.push_back({.name = "server, no page open",
                         .unit = "cores",
                         .value = alone.server_cores,
                         .target = kServerAloneTarget,
                         .floor = floors.cycle_seconds * ScreenFigures::kRate,
                         .floor_name = "the logic cycle at 30 a second"});
  out.seconds = alone.seconds;

  for (size_t i = 0; i < std::size(kScreenPages); ++i) {
    const ScreenPage& page = kScreenPages[i];
    driver.ask("blank " + page_size(page), "shown");
    wait_until_quiet(node.pid());
    const Interval blank = measure(server.pid(), node.pid(), seconds);
    driver.ask(fly, "flying");
    driver.ask("page " + page_size(page), "shown");
    const double bytes_before = driver.bytes();
    const Interval shown = measure(server.pid(), node.pid(), seconds);
    const double bytes = driver.bytes() - bytes_before;
    driver.ask("close", "closed");
    const double frame = i < floors.frame_seconds.size() ? floors.frame_seconds[i] : 0;
    out.figures.push_back({.name = "server, one page",
                           .width = page.width,
                           .height = page.height,
                           .unit = "cores",
                           .value = shown.server_cores,
                           .target = page.server_cores,
                           .floor = frame * ScreenFigures::kRate,
                           .floor_name = frame > 0 ? "producing its frames at 30 a second" : ""});
    out.figures.push_back({.name = "bytes a second to the page",
                           .width = page.width,
                           .height = page.height,
                           .unit = "bytes a second",
                           .value = bytes / shown.seconds,
                           .target = page.bytes_a_second});
    out.figures.push_back({.name = "browser, one page",
                           .width = page.width,
                           .height = page.height,
                           .unit = "cores",
                           .value = shown.browser_cores,
                           .target = page.browser_cores,
                           .floor = blank.browser_cores,
                           .floor_name = "a blank page of that size"});
  }
  node.stop(0, std::chrono::seconds(30));  // the driver closes the browser at the end of its input
  server.stop(SIGTERM);
  return out;
}

}  // namespace cli
