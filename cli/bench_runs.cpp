/*
 * Flies the panel's modules through the flight and times their logic and their drawing, one sample
 * a frame, reporting medians. Flying sets the state of each update, the host's cycle turns it into
 * what the gauges show, and only then is anything drawn. The host and the flight are shared and
 * keep moving on, so a later run starts where the earlier one ended. The frame copy timed here is
 * returned as well, for use as a floor elsewhere.
 */
#include "cli/bench_runs.h"

#include <cairo.h>

#include <cstring>
#include <iostream>

#include "cli/median.h"
#include "host/drawing/panel_frame.h"
#include "host/drawing/render.h"

namespace cli {

void time_logic(host::Host& host, Flying& flying, int frames, std::vector<Figure>* figures) {
  const size_t count = host.gauges().size();
  std::vector<std::vector<double>> per_gauge(count), per_gauge_floor(count);
  std::vector<double> whole, whole_floor;
  for (int frame = 0; frame < frames; ++frame) {
    flying.next();
    Clock::time_point start = Clock::now();
    host.cycle();
    whole.push_back(seconds_since(start));
    double floor = 0;
    for (size_t g = 0; g < count; ++g) {
      host::Gauge& gauge = *host.gauges()[g];
      // Has to follow the cycle directly, while the gauge still holds that cycle's texts. Turning
      // them into calls happens before time_snprintf_calls is entered.
      const double f = time_snprintf_calls(cycle_snprintf_calls(gauge));
      per_gauge_floor[g].push_back(f);
      floor += f;
    }
    // The floor of the whole cycle is the median of each frame's sum, not the sum of the gauges'
    // medians: floors of 1, 2, 9 and 9, 2, 1 sum to 10, 4, 10, giving 10 rather than 4.
    whole_floor.push_back(floor);
    // Writes the same update's state again, so that the gauges run singly work on the moment the
    // whole cycle had, not the next one.
    flying.again();
    for (size_t g = 0; g < count; ++g) {
      host::Gauge& gauge = *host.gauges()[g];
      start = Clock::now();
      host.cycle_gauge(gauge);
      per_gauge[g].push_back(seconds_since(start));
    }
  }
  // Counted once after the last frame, so the number in the label is that of the texts left at the
  // end; other frames may have had more or fewer.
  size_t strings = 0;
  for (const auto& gauge : host.gauges()) strings += cycle_snprintf_calls(*gauge).calls.size();
  const std::string logic_floor = "snprintf of the cycle's " + std::to_string(strings) + " texts";
  figures->push_back({"logic", "cycle of all " + std::to_string(count) + " gauges", median(whole),
                      median(whole_floor), logic_floor});
  for (size_t g = 0; g < count; ++g) {
    const size_t texts = cycle_snprintf_calls(*host.gauges()[g]).calls.size();
    // With no texts the floor is 0, for which ratio() gives 0 and the table prints "no texts" in
    // place of a floor.
    figures->push_back({"logic", host.gauges()[g]->name, median(per_gauge[g]),
                        texts ? median(per_gauge_floor[g]) : 0,
                        texts ? "snprintf of its " + std::to_string(texts) + " texts" : "no texts"});
  }
}

CopyFloor time_drawing(host::Host& host, const host::Layout& layout, const host::PanelWindow& window,
                       Flying& flying, int frames, std::vector<Figure>* figures) {
  host::Renderer renderer;
  std::vector<std::string> drawing_problems;
  host::PanelFrame frame(renderer, host, window, layout.file, &drawing_problems);
  for (const std::string& line : drawing_problems) std::cerr << "panel: " << line << "\n";
  // One full draw before timing, so the first samples do not carry the cost of filling what the
  // renderer keeps.
  frame.update(true);
  cairo_surface_t* panel = frame.surface();
  const int width = cairo_image_surface_get_width(panel), height = cairo_image_surface_get_height(panel);
  // Stride times height, since cairo may pad its rows beyond the visible width.
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(panel)) * height;
  std::vector<unsigned char> copy(bytes);
  // Both redraws follow the flight: a full redraw draws every gauge again
  // after an update, with what the renderer keeps from frame to frame (the
  // bitmaps, the prepared gauges, the texts that did not change); a typical
  // frame draws each gauge again only where that update changed it.
  std::vector<double> copies, full, typical;
  for (int f = 0; f < frames; ++f) {
    Clock::time_point start = Clock::now();
    std::memcpy(copy.data(), cairo_image_surface_get_data(panel), bytes);
    copies.push_back(seconds_since(start));
    // Reads one byte of the copy so that the memcpy counts as used; the remainder keeps the index
    // inside the buffer however many frames are run.
    sink = sink + copy[static_cast<size_t>(f) % bytes];
    flying.next();
    host.cycle();
    start = Clock::now();
    frame.update(true);
    full.push_back(seconds_since(start));
  }
  // Carries on from the last full redraw, so the two medians cover different stretches: at 18
  // updates a second, 180 frames are ten seconds of flight for each.
  for (int f = 0; f < frames; ++f) {
    flying.next();
    host.cycle();
    const Clock::time_point start = Clock::now();
    frame.update();
    typical.push_back(seconds_since(start));
  }
  const double copy_floor = median(copies);
  const std::string copy_name =
      "copy of the " + std::to_string(width) + "x" + std::to_string(height) + " frame";
  figures->push_back({"drawing", "full redraw of the panel", median(full), copy_floor, copy_name});
  figures->push_back({"drawing", "typical frame of the flight", median(typical), copy_floor, copy_name});
  // The flight stands still here: each gauge is drawn `frames` times in the state the last update
  // left.
  for (const auto& gauge : host.gauges()) {
    const Size own = renderer.background_size(*gauge);
    if (own.width <= 0 || own.height <= 0) continue;
    cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, own.width, own.height);
    cairo_t* cr = cairo_create(alone);
    std::vector<double> samples;
    bool drawn = true;
    for (int f = 0; f < frames && drawn; ++f) {
      const Clock::time_point start = Clock::now();
      try {
        renderer.draw(cr, *gauge);
      } catch (const host::RenderError&) {
        // Ends this gauge's loop and leaves its figure out, while the cairo objects below are
        // still released.
        drawn = false;  // reported above
      }
      samples.push_back(seconds_since(start));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(alone);
    if (drawn) figures->push_back({"drawing", gauge->name, median(samples), copy_floor, copy_name});
  }
  return {copy_floor, copy_name};
}

}  // namespace cli
