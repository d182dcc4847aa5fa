// The panel as the live session places it: every module of every window
// loaded once, in panel order, each placement made a placed gauge of its
// window (its size, tooltip, click rectangles in window pixels and knobs,
// or the reason its place stays empty), and each placed gauge given a
// window of its own. A module swapped in changes its places' sizes and
// rectangles; everything else stands from the start.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/core/knobs.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"

namespace host::live {

// A rectangle a click can reach, in window pixels (for cursors on the page).
struct RectInfo {
  int x, y, width, height;
  int cursor;
  uint32_t flags;
  uint32_t event;  // the definition's event id: 0 where its handler decides what it sends
};

// One placed gauge of a window, as the page stacks it (one layer each, in
// panel order).
struct PlacedGauge {
  int id;  // index over all windows' placed gauges
  int window;
  std::string module;
  int x = 0, y = 0;           // where its top left corner lies in the window
  int width = 0, height = 0;  // its size in window pixels
  std::string tooltip;        // UTF-8; empty when the gauge has none
  std::vector<RectInfo> rects;
  std::vector<Knob> knobs;  // pairs of `rects` that make one knob (knobs.h)
  std::string problem;      // why the place is empty (not built, cannot be drawn); empty when shown
};

// A window of the layout, or a placed gauge's own: every placed gauge also
// has a window that shows it alone at its placed size (for a screen behind
// one instrument), after the layout's windows, in panel order.
struct WindowInfo {
  int index;
  std::string title;
  int width, height;
  int background[3];
  std::vector<int> places;  // placed gauge ids, in drawing order
  // What its drawing holds at scale 1: the window's pixels, or its placed
  // gauges' together where they overlap to more.
  double pixels = 0;
  // A gauge's own window: the placed gauge it shows (its id), the layout
  // window that gauge is placed in, and which placement of its module in
  // that window it is (1, 2 ...). -1, -1, 0 for a window of the layout.
  int gauge = -1;
  int from_window = -1;
  int copy = 0;
  // Its page: "/", "/window/N", "/gauge/NAME", or "/gauge/NAME?window=N"
  // for a module placed in more than one window ("&copy=K" for its Kth
  // placement in one window).
  std::string address;
};

class PlacedPanel {
 public:
  // Loads the modules of `layout` into `host` and places them, measured by
  // `renderer`, which must outlive the panel. Modules that cannot be loaded
  // or drawn leave their place empty; throws what check_window throws for
  // a window too large.
  PlacedPanel(Host& host, Layout layout, Renderer& renderer);
  PlacedPanel(const PlacedPanel&) = delete;
  PlacedPanel& operator=(const PlacedPanel&) = delete;

  // The layout's windows, then each placed gauge's own; the first
  // layout_windows() are the layout's.
  const std::vector<WindowInfo>& windows() const { return windows_; }
  size_t layout_windows() const { return layout_windows_; }
  // Window `index` as the layout (or a gauge's own window) places its gauges.
  const PanelWindow& window(size_t index) const { return layout_.windows[index]; }
  const std::vector<std::string>& problems() const { return problems_; }

  // The placed gauges, for the thread that swaps modules in.
  const std::vector<PlacedGauge>& places() const { return places_; }
  Gauge* gauge(size_t id) const { return gauges_[id]; }  // null when the place is empty
  const Placement& placement(size_t id) const { return placements_[id]; }

  // From any thread: placed gauge `id` as it stands now, the version of the
  // places (one more at each module swapped in), and whether `module` has a
  // place that shows it.
  PlacedGauge place(int id) const;
  uint64_t version() const;
  bool has_module(const std::string& module) const;

  // The places that show `gauge`.
  std::vector<size_t> places_of(const Gauge& gauge) const;
  // Places `ids` as they would be with `next` in them, among the other
  // placed gauges as they stand: the layout's places share the panel's
  // budget of pixels, a gauge's own window holds it alone. Throws
  // RenderError when `next` cannot be drawn there.
  std::vector<PlacedGauge> measured(const std::vector<size_t>& ids, Gauge& next) const;
  // Places `ids` become `measured` (a module swapped in).
  void replace(const std::vector<size_t>& ids, std::vector<PlacedGauge> measured);

 private:
  void place_gauges(Host& host);
  void add_gauge_window(size_t id);
  void measure(PlacedGauge& place, const Placement& p, Gauge& gauge, PictureBudget& budget) const;
  double drawn_pixels(const WindowInfo& window) const;

  Renderer& renderer_;
  Layout layout_;  // with a window of its own for each placed gauge, after the layout's
  std::vector<WindowInfo> windows_;
  size_t layout_windows_ = 0;
  std::vector<PlacedGauge> places_;
  std::vector<Gauge*> gauges_;         // by placed gauge id
  std::vector<Placement> placements_;  // by placed gauge id
  std::vector<std::string> problems_;
  uint64_t version_ = 0;
  // Guards places_ and version_ where a swap changes them, against the
  // readers on other threads.
  mutable std::mutex mutex_;
};

}  // namespace host::live
