// Placing a panel layout's gauges on the panel and clicks on it, at the size
// the renderer draws each gauge. The layout file itself is read by the core
// (host/core/layout_file.h).
#pragma once

#include <optional>

#include "abi/gauge_abi.h"
#include "host/core/layout_file.h"

namespace host {

class Host;
class Renderer;
struct Gauge;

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
