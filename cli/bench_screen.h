// A screen measured end to end for `panel bench --screen` (bench_screen.cpp):
// a real `panel serve` and one real page in Chromium, what each process uses
// read from /proc.
#pragma once

#include <string>
#include <vector>

namespace cli {

// A screen one page fills: its size in CSS pixels and device pixels a CSS
// pixel (so that the page asks for the window at that many device pixels),
// and the targets of the figures measured on it (0 for none).
struct ScreenPage {
  int width = 0, height = 0;
  double pixel_ratio = 1;
  double browser_cores = 0;   // the browser's whole process tree
  double server_cores = 0;    // panel serve while the page is open
  double bytes_a_second = 0;  // sent to the page
};
inline constexpr ScreenPage kScreenPages[] = {
    {.width = 1920, .height = 1080, .browser_cores = 0.20},
    {.width = 3840, .height = 2160, .browser_cores = 0.40, .server_cores = 0.12, .bytes_a_second = 1.6e6},
};
// panel serve with no page open, in cores.
inline constexpr double kServerAloneTarget = 0.005;

// One figure: a share of a core ("cores") or a rate ("bytes a second"), beside
// its target (0 where there is none) and a floor measured in the same run
// (where it has one, named by floor_name).
struct ScreenFigure {
  std::string name;
  int width = 0, height = 0;  // the page's screen; 0 for none
  std::string unit;
  double value = 0;
  double target = 0;
  double floor = 0;
  std::string floor_name;
};

struct ScreenFigures {
  static constexpr double kRate = 30;  // updates a second asked of panel serve
  std::string skipped;                 // why the figures could not be measured here; empty when they were
  double seconds = 0;                  // the length of each measured interval
  std::vector<ScreenFigure> figures;
};

// What the figures' floors come from, measured earlier in the same run.
struct ScreenFloors {
  double cycle_seconds = 0;  // one logic cycle of the panel's gauges
  // Producing one frame of the live session on each of kScreenPages.
  std::vector<double> frame_seconds;
};

// Starts `panel serve` (this program, with `gauges_dir` and `panel_file`) on a
// free loopback port at 30 updates a second, flies the default flight to its
// lift-off, and measures: the server with no page open, then for each screen
// a blank page and the panel's page in headless Chromium (driven by
// bench/screen_page.mjs under node), each for frames / 30 seconds (1 to 30).
// Skipped, saying why, where node, Chromium or the browser tests' packages
// are missing; throws std::runtime_error when a part that is there fails.
ScreenFigures time_screen(const std::string& gauges_dir, const std::string& panel_file, int frames,
                          const ScreenFloors& floors);

}  // namespace cli
