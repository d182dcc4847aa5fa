// Panel layouts: which gauges a panel window shows and where, in the INI
// style simulator panel builders know:
//
//   [Window Titles]
//   Window00=Main Panel
//
//   [Window00]
//   size_mm=2160,1110            ; the window's size in pixels (also: size=)
//   background_color=20,21,23    ; optional: r,g,b behind the gauges
//   gauge00=Veltrix_Background, 380,206
//   gauge01=Veltrix_Attitude!Veltrix_Attitude, 534,248, 350,315
//
// Each gaugeNN line names a module ("Module" or "Module!Gauge"), the gauge's
// top left corner and optionally its drawn width and height (the gauge is
// scaled to them). Gauges draw in the order of their numbers, so a later one
// lies over an earlier one. ';' and '//' start comments.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "gauge_abi.h"

namespace host {

// A layout that cannot be read; the message starts with "file:line: ".
struct LayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Placement {
  int number = 0;      // NN of gaugeNN
  std::string module;  // module name
  int x = 0;
  int y = 0;
  int width = 0;  // 0: the gauge's own size
  int height = 0;
  int line = 0;  // where it was written
};

struct PanelWindow {
  std::string section;  // "Window00"
  std::string title;    // from [Window Titles], or the section name
  int width = 0;
  int height = 0;
  int background[3] = {0, 0, 0};
  std::vector<Placement> gauges;  // in drawing order
};

struct Layout {
  std::string file;
  std::vector<PanelWindow> windows;  // in file order
};

Layout parse_layout(const std::string& text, const std::string& file_name);
// A regular file or a stream of at most kLayoutFileLimit bytes (a panel of
// a thousand gauges takes some 40 KiB); LayoutError when unreadable.
constexpr uint64_t kLayoutFileLimit = uint64_t{4} << 20;
Layout read_layout(const std::string& path);

class Host;
class Renderer;
struct Gauge;

// Loads the modules `windows` place, in their order, each once. A module
// that is not built or fails to load is left out and reported in `problems`
// as one line ("file:line: Module left out: reason", at its first
// placement); the rest load. Returns the reason by module left out.
std::map<std::string, std::string> load_windows(Host& host, const Layout& layout,
                                                std::span<const PanelWindow> windows,
                                                std::vector<std::string>* problems);
// The same for one window.
void load_window(Host& host, const Layout& layout, const PanelWindow& window,
                 std::vector<std::string>* problems);

// --- Clicks on the panel ---------------------------------------------------------
//
// Points on the panel are window coordinates at scale 1: panel pixel
// (px, py) covers x from px to px + 1 and y from py to py + 1, so a click
// on it is best given at its centre (px + 0.5, py + 0.5). A viewer that
// shows the panel at another scale divides its own coordinates by it.

// A click on the panel, resolved to the child rectangle of one gauge.
struct PanelHit {
  Gauge* gauge = nullptr;
  const Placement* placement = nullptr;  // where that gauge stands in the window
  int rect = 0;                          // 1-based among the gauge's child rectangles
  int x = 0;                             // the click in the gauge's own pixels
  int y = 0;
};

// How much a placement scales its gauge across and down. A placement with a
// size scales the gauge to it when the gauge's own size `background` is
// known (Renderer::background_size, once the renderer prepared the gauge);
// otherwise the gauge stands at its own size.
struct PlacedScale {
  double x = 1, y = 1;
};
PlacedScale placed_scale(const Placement& p, Size background);

// The gauge pixel under panel point (x, y) for a gauge placed by `p`, scaled
// as placed_scale says and the renderer draws it (the way back, by the
// gauge's size over the placed one). False for a point that is no number or
// too far out to be any gauge pixel.
bool panel_to_gauge(const Placement& p, Size background, double x, double y, int* gx, int* gy);

// The child rectangle a click at panel point (x, y) of `window` reaches.
// A gauge's rectangles count wherever they lie, inside its picture or
// outside it; gauges are tried from the top-most (the last drawn) down, and
// the first rectangle that holds the point wins. Placed gauges that are not
// loaded in `host` are passed over. Each gauge stands at the size `renderer`
// draws it. None when no rectangle holds the point.
std::optional<PanelHit> hit_panel(Host& host, Renderer& renderer, const PanelWindow& window, double x,
                                  double y);

// Clicks at panel point (x, y): one call of the handler of the rectangle
// hit_panel finds, given the click's gauge pixel, as a press does. False,
// and nothing happens, when no rectangle holds the point. (A host that
// repeats a held press calls Host::click_at again with the hit's gauge and
// pixel while the rectangle has the repeat bit.)
bool click_panel(Host& host, Renderer& renderer, const PanelWindow& window, double x, double y);

}  // namespace host
