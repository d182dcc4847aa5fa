// `panel render`: draws the whole panel, or one gauge, as a PNG file.
//
//   panel render [--panel FILE] [--gauge MODULE] [--scenario FILE]
//                [--scale S] --out FILE.png
//
// S runs from 1/16 to 16; the picture, and each gauge placed in it, may be at
// most 32767 pixels a side and 64 Mi pixels in all (host::picture_fits).
// Without --scenario the gauges show a powered cruise: avionics and
// navigation power on and plausible engine, flight, navigation and radio
// values. With it, the scenario's steps run on the panel's modules (its own
// modules are loaded as well) and the picture shows what its last cycle
// left. Gauges of the panel that are not built, fail to load or cannot be
// drawn are reported on standard error, one line each, and left out.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "commands.h"
#include "excerpt.h"
#include "layout.h"
#include "options.h"
#include "render.h"
#include "scenario.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: panel render [--panel FILE] [--gauge MODULE] [--scenario FILE] [--scale S] --out FILE.png";

// Degrees Celsius as the simulator delivers temperatures (Rankine).
constexpr double rankine(double celsius) { return celsius / 0.5556 + 32.0 + 459.7; }
// Pounds per square inch as delivered (pounds per square foot).
constexpr double psf(double psi) { return psi / 0.00694; }

// A powered cruise at 8500 ft, 165 kt, heading 275, on a VOR radial.
struct TokenValue {
  uint32_t token;
  double value;
};
constexpr TokenValue kCruise[] = {
    {769, 1},
    {773, 1},  // avionics and navigation power
    // Engine: N1, N1 marker, ITT, RPM, torque, N2, EGT, oil, generator, hydraulics.
    {626, 92},
    {128, 15500},
    {631, rankine(705)},
    {700, 1900},
    {404, 5200},
    {627, 95},
    {567, rankine(640)},
    {561, rankine(45)},
    {562, psf(55)},
    {761, 28.2},
    {762, 45},
    {732, psf(2900)},
    // Fuel, range, tanks, spoilers, flaps, trims, gear up, water rudder up, battery.
    {638, 380},
    {791, 1400},
    {304, 160},
    {303, 155},
    {325, 0},
    {326, 0},
    {327, 0},
    {328, 0},
    {907, 0},
    {783, 0.02},
    {787, 0},
    {785, 0},
    {332, 0},
    {333, 0},
    {334, 0},
    {903, 0},
    {752, 28.0},
    {751, 32},
    // Flight: airspeed, overspeed limit (1/128 kt), Mach (x 65536 / 3.2), altitude, baro,
    // pitch, bank, slip, heading, vertical speed, radar altitude (m), ground speed (m/s).
    {61, 165},
    {63, 175 * 128.0},
    {64, 0.27 * 65536 / 3.2},
    {74, 8500},
    {76, 29.92},
    {78, 2.5},
    {80, -6},
    {69, 0},
    {84, 275},
    {556, 0},
    {614, 2600},
    {832, 165 / 1.943844},
    // Air data: wind, angle of attack, total air temperature, load factor, outside air temperature.
    {343, 15},
    {344, 240},
    {349, 22000},
    {350, 5.0 / 256},
    {351, 624},
    {800, 2.5},
    // Autopilot: engaged, altitude hold at 8500, speed target, heading mode
    // on a bug of 275.
    {103, 1},
    {106, 1},
    {107, 275},
    {108, 1},
    {109, 8500},
    {115, 0},
    {116, 160},
    {117, 0},
    {118, 0.3},
    {120, 0},
    {792, 1},
    {793, 0},
    {794, 0},
    // Navigation: NAV 1 receiving, course 270, DME, ADF, NAV 2.
    {49, 1},
    {848, 0},
    {854, 270},
    {40, 12},
    {41, 0},
    {44, 0},
    {20, 1},
    {39, 35},
    {32, 165},
    {58, 1},
    {35, 12.3},
    {36, 160},
    {354, 0},
    // Radios (binary-coded decimal): COM 1 122.80 / 118.95, COM 2 123.45 / 121.10,
    // NAV 1 111.30 / 110.85, NAV 2 111.50 / 109.50, transponder 1200, ADF 345.
    {23, 0x2280},
    {617, 0x1895},
    {870, 0x2345},
    {871, 0x2110},
    {24, 0x1130},
    {872, 0x1085},
    {27, 0x1150},
    {873, 0x0950},
    {38, 0x1200},
    {16, 0x0345},
    {18, 0},
    // Clock: local 09:05:30, Z 14:05, 21 12 2026.
    {3, 9},
    {4, 5},
    {5, 30},
    {6, 14},
    {7, 5},
    {745, 21},
    {746, 12},
    {747, 2026},
    // Annunciator inputs in their normal range: generator on, engine running, parking brake off.
    {566, 1},
    {323, 0},
    {322, 0},
};

double parse_scale(const std::string& text) {
  size_t used = 0;
  double scale = 0;
  try {
    scale = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !(scale >= host::kMinScale && scale <= host::kMaxScale))
    throw std::runtime_error("--scale needs a number from 1/16 (0.0625) to 16, got \"" + art::excerpt(text) +
                             "\"");
  return scale;
}

}  // namespace

int render_command(const Invocation& invocation) {
  std::string panel_file, module, scenario_file, out, scale_text = "1";
  read_options(invocation.args,
               {{"--panel", &panel_file},
                {"--gauge", &module},
                {"--scenario", &scenario_file},
                {"--scale", &scale_text},
                {"--out", &out}},
               kUsage);
  const double scale = parse_scale(scale_text);
  if (out.empty()) throw std::runtime_error(std::string("--out FILE.png is required (") + kUsage + ")");
  if (!module.empty() && !panel_file.empty()) throw std::runtime_error("give --panel or --gauge, not both");
  if (!module.empty() && !host::is_module_name(module))
    throw std::runtime_error("bad module name \"" + art::excerpt(module) + "\"");

  host::Layout layout;
  if (module.empty()) {
    if (panel_file.empty()) panel_file = default_panel(invocation);
    layout = host::read_layout(panel_file);
  }
  const host::PanelWindow* window = layout.windows.empty() ? nullptr : &layout.windows.front();

  host::HostOptions options;
  options.gauges_dir = invocation.gauges_dir;
  std::vector<std::string> problems;
  auto load = [&](host::Host& host) {
    if (window)
      host::load_window(host, layout, *window, &problems);
    else
      host.load(module);
  };
  std::unique_ptr<host::Host> host;
  if (!scenario_file.empty()) {
    host = host::run_scenario_file_kept(scenario_file, options, load, std::cout);
  } else {
    host = std::make_unique<host::Host>(options);
    load(*host);
    for (const TokenValue& t : kCruise) host->set_token(t.token, t.value);
    host->start();
    host->cycle(2);  // the first draw's reset is followed by a fresh update
  }
  for (const std::string& line : problems) std::cerr << "panel: " << line << "\n";

  host::Renderer renderer;
  cairo_surface_t* picture = nullptr;
  try {
    if (window) {
      std::vector<std::string> drawing_problems;
      picture = host::draw_panel(renderer, *host, *window, layout.file, scale, &drawing_problems);
      for (const std::string& line : drawing_problems) std::cerr << "panel: " << line << "\n";
    } else {
      picture = renderer.draw_gauge(host->gauge(module), scale);
    }
    host::write_png(picture, out);
  } catch (...) {
    if (picture) cairo_surface_destroy(picture);
    host->kill();
    throw;
  }
  cairo_surface_destroy(picture);
  host->kill();
  return 0;
}

}  // namespace cli
