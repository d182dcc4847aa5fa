// The live viewer's figures of `panel bench` (bench_viewer.cpp).
#pragma once

#include <string>

#include "host/drawing/layout.h"

namespace cli {

// Where the measured frames of the default flight begin: its lift-off.
inline constexpr double kViewerFlightStart = 88;

// A screen the viewer is measured on: the page fits the panel's window to
// it below the page's bar, and asks for it at that scale (device pixel
// ratio 1). A screen of size 0 is the panel at its own size (scale 1).
struct ViewerScreen {
  int width = 0, height = 0;
  double cpu_target = 0.25;  // the CPU the viewer may use on it, in cores
};
inline constexpr ViewerScreen kViewerScreens[] = {{0, 0, 0.25}, {1920, 1080, 0.25}, {3840, 2160, 0.5}};
// The height of the page's bar above the panel on a screen this wide.
inline constexpr int kViewerBarHeight = 48;

struct ViewerFigures {
  static constexpr double kRate = 30;  // updates a second asked of the viewer
  ViewerScreen screen;
  double scale = 1;  // the window's pixels drawn per panel pixel
  bool measured = false;
  double frame_seconds = 0;  // median cost of producing one frame (Session::step)
  double fps = 0;            // frames a loopback event stream received a second
  double cpu_share = 0;      // CPU the process used for it, in cores (the reader's own left out)
  double bytes_per_second = 0;  // what the stream received a second
  double seconds = 0;        // how long the stream was measured
};

// Runs the panel's first window as `panel serve` does, with the built-in
// default flight at 30 updates a second: `frames` frames stepped on this
// thread, then the session on its own thread served on 127.0.0.1 to one
// event-stream reader for frames / 30 seconds (1 to 30), the window drawn
// for `screen`.
// The scale the page shows `window` at on `screen`, as it fits it below its
// bar; 0 for the panel's own size.
double page_scale(const host::PanelWindow& window, ViewerScreen screen);

ViewerFigures time_viewer(const std::string& gauges_dir, const host::Layout& layout, int frames,
                          ViewerScreen screen);

}  // namespace cli
