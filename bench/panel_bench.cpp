// Micro benchmarks of the inner loops of the per-frame work: one cycle of the
// default panel's built gauges, one formatted readout, drawing the engine
// display and one update of the live viewer. Run by hand
// (build/bin/panel_bench); `panel bench` gives the figures against their
// floors. Timings never gate the tests.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "framework/values.h"
#include "host/aircraft/default_flight.h"
#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/live/live.h"
#include "host/sources/flight_source.h"

namespace {

// Every module the default panel places and the build holds.
void load_panel(host::Host& host) {
  const host::Layout layout = host::read_layout(DEFAULT_PANEL);
  std::vector<std::string> problems;  // modules not built are left out
  host::load_window(host, layout, layout.windows.front(), &problems);
}

// A powered cruise state, enough for every readout to print.
void set_cruise(host::Host& host) {
  const std::pair<uint32_t, double> cruise[] = {
      {769, 1},  {626, 92.4}, {631, 1700}, {700, 1900}, {404, 5200}, {638, 380}, {791, 1400},
      {832, 85}, {304, 160},  {303, 155},  {3, 9},      {4, 5},      {5, 30},    {747, 2026},
  };
  for (const auto& [token, value] : cruise) host.set_token(token, value);
}

void BM_CycleOfTheBuiltGauges(benchmark::State& state) {
  host::Host host({.gauges_dir = GAUGES_DIR});
  load_panel(host);
  host.start();
  set_cruise(host);
  for (auto _ : state) host.cycle();
  host.kill();
}
BENCHMARK(BM_CycleOfTheBuiltGauges);

void BM_FormatReadout(benchmark::State& state) {
  char text[256];
  double value = 1350.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gauge::format(text, sizeof text, "%05.1f", value));
    value += 0.25;
  }
}
BENCHMARK(BM_FormatReadout);

void BM_DrawEngineDisplay(benchmark::State& state) {
  host::Host host({.gauges_dir = GAUGES_DIR});
  host::Gauge& eicas = host.load("Veltrix_EICAS");
  host.start();
  set_cruise(host);
  host.cycle();
  host::Renderer renderer;
  renderer.prepare(eicas);
  const Size own = renderer.background_size(eicas);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, own.width, own.height);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) renderer.draw(cr, eicas);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  host.kill();
}
BENCHMARK(BM_DrawEngineDisplay);

// One update of panel serve on the default panel during the default
// flight: the flight's values, the cycle of every built gauge, and drawing
// and encoding the layers that changed. At 18 updates a second it has 55 ms.
void BM_LiveUpdateOfTheDefaultPanel(benchmark::State& state) {
  host::live::Options options;
  options.host.gauges_dir = GAUGES_DIR;
  options.layout = host::read_layout(DEFAULT_PANEL);
  options.source =
      std::make_unique<host::FlightSource>(host::flight::default_flight(), host::flight::default_path());
  host::live::Session session(std::move(options));
  session.speed(8);  // through the flight's phases, the climb and turns included
  for (auto _ : state) session.step();
}
BENCHMARK(BM_LiveUpdateOfTheDefaultPanel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
