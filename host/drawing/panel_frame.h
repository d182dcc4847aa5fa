// A panel window's picture kept up to date from cycle to cycle: each placed
// gauge is kept in a layer of its own (GaugeLayer), drawn again only where
// one of its elements changed; the window's picture is composed again only
// there, from the background colour and every layer over that spot, in
// panel order. What it shows is what draw_panel draws for the same cycle.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "host/drawing/gauge_layer.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"

namespace host {

class PanelFrame {
 public:
  // Prepares every placed gauge that `host` has loaded; a gauge that cannot
  // be drawn is left out and reported in `problems`, as draw_panel does.
  // Throws RenderError for a window too large to draw (check_window).
  PanelFrame(Renderer& renderer, Host& host, const PanelWindow& window, const std::string& file,
             std::vector<std::string>* problems);
  ~PanelFrame();
  PanelFrame(const PanelFrame&) = delete;
  PanelFrame& operator=(const PanelFrame&) = delete;

  // Brings the picture up to date with the gauges as they stand: where they
  // changed (all of every gauge with `everything`) they are drawn again.
  // Returns how many gauges drew.
  int update(bool everything = false);

  cairo_surface_t* surface() const { return surface_; }
  // The panel pixels the last update changed.
  const std::vector<PixelBox>& damage() const { return damage_; }

 private:
  struct PlacedGauge {
    const Placement* placement;
    Gauge* gauge;
    PixelBox box;                       // panel pixels the layer covers
    std::unique_ptr<GaugeLayer> layer;  // its picture, from the first update on
  };
  // Brings the layer up to date; adds the panel pixels it drew again to `drawn`.
  void draw_layer(PlacedGauge& placed, bool everything, std::vector<PixelBox>* drawn);
  void measure(PlacedGauge& placed);
  void compose(const PixelBox& box);

  Renderer& renderer_;
  const PanelWindow& window_;
  std::vector<PlacedGauge> gauges_;
  cairo_surface_t* surface_ = nullptr;
  std::vector<PixelBox> damage_;
  bool first_ = true;
};

}  // namespace host
