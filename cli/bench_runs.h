// The module runs of `panel bench` (bench_runs.cpp): the panel's modules
// flown through the built-in flight, their cycle timed at every update and
// their drawing at every frame.
#pragma once

#include <string>
#include <vector>

#include "cli/bench_figures.h"
#include "cli/bench_viewer.h"
#include "host/aircraft/default_flight.h"
#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/drawing/layout.h"
#include "host/flight_files/player.h"

namespace cli {

// The built-in default flight at the viewer's default update rate, from the
// lift-off on (the climb, the autopilot coming on, the cruise), where the
// attitude, the tapes and the numbers move at every update.
constexpr double kUpdatesPerSecond = 18;
constexpr double kFlightStart = kViewerFlightStart;

class Flying {
 public:
  explicit Flying(host::Host& host) : host_(host), player_(host::flight::default_flight()) {
    player_.restart(host_);
    player_.advance(host_, kFlightStart);
    again();
  }
  // The state of the next update.
  void next() {
    player_.advance(host_, 1 / kUpdatesPerSecond);
    again();
  }
  // The state of this update once more, with the avionics and navigation
  // power on as the viewer has them.
  void again() {
    player_.write(host_);
    host_.set_token(host::token::kAvionicsPower, 1);
    host_.set_token(host::token::kNavigationPower, 1);
  }

 private:
  host::Host& host_;
  host::flight::Player player_;
};

// Logic: the whole cycle and each module's part, at every one of `frames`
// frames of the flight, appended to `figures`; the floor formats the texts
// that frame's cycle left.
void time_logic(host::Host& host, Flying& flying, int frames, std::vector<Figure>* figures);

// Drawing: the panel's window redrawn whole and where the flight changed it,
// and each gauge drawn alone, at every one of `frames` frames; appended to
// `figures`. Gauges that cannot be drawn are said on standard error.
CopyFloor time_drawing(host::Host& host, const host::Layout& layout, const host::PanelWindow& window,
                       Flying& flying, int frames, std::vector<Figure>* figures);

}  // namespace cli
