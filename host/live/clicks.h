// The pages' clicks on the panel's gauges, and the buttons held down: a
// rectangle with the repeat bit is clicked again while its page holds it,
// so that a single click on a knob moves it one step and a held one keeps
// turning. Cycle thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/live/commands.h"

namespace host::live {

class Clicks {
 public:
  // For a session of `rate` updates per second.
  explicit Clicks(double rate) : rate_(rate) {}

  // Carries out a kMouse command on `window` at update `frame`: a press
  // clicks the top-most gauge with a rectangle at the point (and holds it
  // down where the rectangle repeats), a hold keeps the pointer's button
  // down, a release lets it go.
  void mouse(Host& host, Renderer& renderer, const PanelWindow& window, const Command& command,
             uint64_t frame);
  // Clicks again the held rectangles whose repeat is due at update `frame`.
  void repeat(Host& host, uint64_t frame);
  // Ends the holds on the gauge's rectangles.
  void end_holds(const Gauge& gauge);

 private:
  struct Hold {
    int pointer;
    Gauge* gauge;
    int x, y;  // gauge pixels
    uint64_t next_repeat;
    uint64_t expires;
  };
  const double rate_;
  std::vector<Hold> holds_;
};

}  // namespace host::live
