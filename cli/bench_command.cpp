// `panel bench`: how long the per-frame work of the panel takes, each figure
// beside a floor measured in the same run on the same machine, and the ratio
// of the two (the machines are shared and their speed varies; the ratios
// hold still far better than the times).
//
//   panel bench [--panel FILE] [--frames N] [--screen] [--json]
//
// Every figure is the median over N frames (default 200) of the built-in
// default flight from its lift-off on:
//   formatting  gauge::format against the C library's snprintf, per readout
//               format found in the built modules' files, on the same values;
//   logic       one cycle of every gauge of the panel (services and every
//               element callback, no drawing), and per module, against
//               snprintf formatting each of the cycle's texts once;
//   drawing     a full redraw of the panel at native size, a typical frame of
//               the flight (attitude, tapes and numbers moving), and each
//               gauge drawn alone, against copying the panel's frame buffer;
//   viewer      producing one frame of the live session, against the same
//               copy; then the frames a second a loopback event stream gets
//               at 30 updates a second, and the CPU used (bench_viewer.cpp):
//               at the panel's own size and for a page that fills a
//               1920 x 1080 and a 3840 x 2160 screen;
//   encoding    the pictures a page is sent (a typical update's patches at
//               1920 x 1080 and 3840 x 2160, the whole window at the
//               larger) by each encoding measured, time and bytes, against
//               the same copy (bench_encodings.cpp);
//   readers     the strict JSON reader, the flight reader and a layout's
//               missing modules, each at three sizes that double (the
//               median of at most 5 runs), against the JSON library's
//               plain parse and a look for each missing file
//               (bench_readers.cpp);
//   screen      with --screen, a real panel serve and one page in headless
//               Chromium at 1920 x 1080 and at 3840 x 2160: the server's and
//               the browser's CPU and the bytes a second the page receives,
//               beside their targets, and the server with no page open
//               (bench_screen.cpp); skipped where node or Chromium is not.
// Timings never gate a test; `.ci/run` only checks that the command runs.
// The figures and their floors are in bench_figures.cpp, the module runs
// in bench_runs.cpp and the report in bench_report.cpp.
#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/bench_encodings.h"
#include "cli/bench_figures.h"
#include "cli/bench_readers.h"
#include "cli/bench_report.h"
#include "cli/bench_runs.h"
#include "cli/bench_screen.h"
#include "cli/bench_viewer.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "host/core/host.h"
#include "host/drawing/layout.h"

namespace cli {
namespace {

constexpr const Command& kCommand = command_named("bench");

// The floors of the screen's figures from the figures already measured: the
// logic cycle, and the viewer's frame on each of the screens' sizes.
ScreenFloors screen_floors(const BenchReport& report) {
  ScreenFloors floors;
  for (const Figure& f : report.figures) {
    if (f.group == "logic" && f.name.starts_with("cycle of all")) floors.cycle_seconds = f.seconds;
  }
  for (const ScreenPage& page : kScreenPages) {
    double frame = 0;
    for (const ViewerFigures& v : report.viewers) {
      if (page.pixel_ratio == 1 && v.screen.width == page.width && v.screen.height == page.height)
        frame = v.frame_seconds;
    }
    floors.frame_seconds.push_back(frame);
  }
  return floors;
}

}  // namespace

int bench_command(const Invocation& invocation) {
  std::string panel_file, frames_text = "200";
  bool json = false, end_to_end = false;
  read_options(invocation.args,
               {{"--panel", &panel_file},
                {"--frames", &frames_text},
                {"--screen", nullptr, &end_to_end},
                {"--json", nullptr, &json}},
               kCommand);
  const int frames = whole_number(frames_text, "--frames", 1, 100000);
  if (panel_file.empty()) panel_file = default_panel();
  const host::Layout layout = host::read_layout(panel_file);
  if (layout.windows.empty()) throw std::runtime_error(panel_file + ": the panel has no window");
  const host::PanelWindow& window = layout.windows.front();

  // The panel's own host, gone before the viewer's loads the same modules
  // (one copy of a module file per process: two live hosts would share it).
  std::optional<host::Host> panel_host;
  panel_host.emplace(host::HostOptions{.gauges_dir = invocation.gauges_dir});
  host::Host& host = *panel_host;
  std::vector<std::string> problems;
  host::load_window(host, layout, window, &problems);
  for (const std::string& line : problems) std::cerr << "panel: " << line << "\n";
  if (host.gauges().empty())
    throw std::runtime_error(panel_file + ": none of the panel's modules could be loaded");
  Flying flying(host);
  host.start();
  host.cycle(2);  // the first draw's reset is followed by a fresh update

  BenchReport report{.panel_file = panel_file, .frames = frames, .modules = host.gauges().size()};
  report.figures = time_formatting(readout_formats(host), frames);
  time_logic(host, flying, frames, &report.figures);
  report.copy = time_drawing(host, layout, window, flying, frames, &report.figures);
  host.kill();
  panel_host.reset();

  time_encodings(invocation.gauges_dir, layout, frames, report.copy, &report.figures);

  time_readers(invocation.gauges_dir, std::min(frames, 5), &report.figures);
  for (const ViewerScreen& screen : kViewerScreens)
    report.viewers.push_back(time_viewer(invocation.gauges_dir, layout, frames, screen));
  if (end_to_end)
    report.screen = time_screen(invocation.gauges_dir, panel_file, frames, screen_floors(report));
  if (json)
    print_json(report);
  else
    print_text(report);
  return 0;
}

}  // namespace cli
