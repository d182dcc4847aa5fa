// A panel window's picture kept up to date from cycle to cycle: each placed
// gauge is drawn into a layer of its own and drawn again only when its last
// cycle changed something (Gauge::changed); the window's picture is composed
// again only where a layer changed, from the background colour and every
// layer over that spot, in panel order. What it shows is what draw_panel
// draws for the same cycle.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "layout.h"
#include "render.h"

namespace host {

struct PixelBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

class PanelFrame {
 public:
  // Prepares every placed gauge that `host` has loaded; a gauge that cannot
  // be drawn is left out and reported in `problems`, as draw_panel does.
  PanelFrame(Renderer& renderer, Host& host, const PanelWindow& window, const std::string& file,
             std::vector<std::string>* problems);
  ~PanelFrame();
  PanelFrame(const PanelFrame&) = delete;
  PanelFrame& operator=(const PanelFrame&) = delete;

  // Brings the picture up to date with the last cycle: the gauges that
  // changed (all of them with `everything`) are drawn again. Returns how many.
  int update(bool everything = false);

  cairo_surface_t* surface() const { return surface_; }
  // The panel pixels the last update changed.
  const std::vector<PixelBox>& damage() const { return damage_; }

 private:
  struct Layer {
    const Placement* placement;
    Gauge* gauge;
    PixelBox box;  // panel pixels the layer covers
    cairo_surface_t* image = nullptr;
  };
  void draw_layer(Layer& layer);
  void compose(const PixelBox& box);

  Renderer& renderer_;
  const PanelWindow& window_;
  std::vector<Layer> layers_;
  cairo_surface_t* surface_ = nullptr;
  std::vector<PixelBox> damage_;
  bool first_ = true;
};

}  // namespace host
