// `panel render`: draws the whole panel, or one gauge, as a PNG file.
//
//   panel render [--panel FILE [--window N]] [--gauge MODULE] [--scenario FILE]
//                [--scale S] [--overlay] --out FILE.png
//
// --window: the layout's window to draw, counted from 0 (the first).
// S runs from 1/16 to 16; the picture may be at most 32767 pixels a side and
// 64 Mi pixels in all (host::picture_fits), the window at scale 1 and its
// placed gauges 16 Mi (host::kMaxPanelPixels).
// Without --scenario the gauges show a powered cruise: avionics and
// navigation power on and plausible engine, flight, navigation and radio
// values. With it, the scenario's steps run on the panel's modules (its own
// modules are loaded as well) and the picture shows what its last cycle
// left. Gauges of the panel that are not built, fail to load or cannot be
// drawn are reported on standard error, one line each, and left out.
// --overlay draws each gauge's definition over the picture (overlay.h):
// element boxes, pivots, centres and windows, click rectangles.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/options.h"
#include "host/core/token_table.h"
#include "host/drawing/layout.h"
#include "host/drawing/overlay.h"
#include "host/drawing/render.h"
#include "host/scenario/scenario.h"
#include "support/text/excerpt.h"
#include "support/units/air_data.h"
#include "support/units/token_units.h"

namespace cli {
namespace {

namespace token = host::token;

constexpr const Command& kCommand = command_named("render");

// A powered cruise at 8500 ft, 165 kt, heading 275, on a VOR radial.
struct TokenValue {
  uint32_t token;
  double value;
};
constexpr TokenValue kCruise[] = {
    {token::kAvionicsPower, 1},
    {token::kNavigationPower, 1},  // avionics and navigation power
    // Engine: N1, N1 marker, ITT, RPM, torque, N2, EGT, oil, generator, hydraulics.
    {token::kN1, 92},
    {token::kN1Marker, 15500},
    {token::kItt, host::units::rankine_of_celsius(705)},
    {token::kRpm, 1900},
    {token::kTorque, 5200},
    {token::kN2, 95},
    {token::kEgt, host::units::rankine_of_celsius(640)},
    {token::kOilTemperature, host::units::rankine_of_celsius(45)},
    {token::kOilPressure, host::units::pounds_per_square_foot(55)},
    {token::kGeneratorVolts, 28.2},
    {token::kGeneratorAmps, 45},
    {token::kHydraulicPressure, host::units::pounds_per_square_foot(2900)},
    // Fuel, range, tanks, spoilers, flaps, trims, gear up, water rudder up, battery.
    {token::kFuelFlow, 380},
    {token::kFuelQuantity, 1400},
    {token::kLeftTank, 160},
    {token::kRightTank, 155},
    {token::kSpoilerPointers, 0},
    {token::kLeftSpoiler, 0},
    {token::kRightSpoiler, 0},
    {token::kFlaps, 0},
    {token::kFlapBar, 0},
    {token::kElevatorTrim, 0.02},
    {token::kRudderTrim, 0},
    {token::kAileronTrim, 0},
    {token::kNoseGear, 0},
    {token::kLeftGear, 0},
    {token::kRightGear, 0},
    {token::kWaterRudder, 0},
    {token::kBatteryVolts, 28.0},
    {token::kBatteryAmps, 32},
    // Flight: airspeed, overspeed limit (1/128 kt), Mach (x 65536 / 3.2), altitude, baro,
    // pitch (nose up), bank (right wing down), slip, heading, vertical speed, radar altitude (m),
    // ground speed (m/s).
    {token::kIndicatedAirspeed, 165},
    {token::kOverspeedLimit, 175 * 128.0},
    {token::kMach, 0.27 * 65536 / 3.2},
    {token::kIndicatedAltitude, 8500},
    {token::kBaroSetting, host::air::kStandardPressure},
    {token::kPitch, -2.5},
    {token::kBank, -6},
    {token::kSlipBall, 0},
    {token::kHeading, 275},
    {token::kVerticalSpeed, 0},
    {token::kRadarAltitude, 2600},
    {token::kGroundSpeed, 165 / 1.943844},
    // Air data: wind, angle of attack, total air temperature, load factor, outside air temperature.
    {token::kWindSpeed, 15},
    {token::kWindFrom, 240},
    {token::kAngleOfAttack, 22000},
    {token::kTotalAirTemperature, 5.0 / 256},
    {token::kLoadFactor, 624},
    {token::kOutsideAirTemperature, 2.5},
    // Autopilot: engaged, altitude hold at 8500, speed target, heading mode
    // on a bug of 275.
    {token::kAutopilotEngaged, 1},
    {token::kHeadingHold, 1},
    {token::kHeadingBug, 275},
    {token::kAltitudeHold, 1},
    {token::kAltitudeTarget, 8500},
    {token::kAirspeedHold, 0},
    {token::kAirspeedTarget, 160},
    {token::kMachHold, 0},
    {token::kMachTarget, 0.3},
    {token::kVerticalSpeedTarget, 0},
    {token::kDirectorShown, 1},
    {token::kDirectorPitch, 0},
    {token::kDirectorBank, 0},
    // Navigation: NAV 1 receiving, course 270, DME, ADF, NAV 2.
    {token::kNav1Signal, 1},
    {token::kVor1Gps, 0},
    {token::kCourse, 270},
    {token::kNav1Deviation, 12},
    {token::kGlideslopeDeviation, 0},
    {token::kGlideslopeFlag, 0},
    {token::kAdfReception, 1},
    {token::kAdfBearing, 35},
    {token::kNav1DmeSpeed, 165},
    {token::kNav2Signal, 1},
    {token::kNav2Distance, 12.3},
    {token::kNav2DmeSpeed, 160},
    {token::kMarkerBeacon, 0},
    // Radios (binary-coded decimal): COM 1 122.80 / 118.95, COM 2 123.45 / 121.10,
    // NAV 1 111.30 / 110.85, NAV 2 111.50 / 109.50, transponder 1200, ADF 345.
    {token::kCom1Active, 0x2280},
    {token::kCom1Standby, 0x1895},
    {token::kCom2Active, 0x2345},
    {token::kCom2Standby, 0x2110},
    {token::kNav1Active, 0x1130},
    {token::kNav1Standby, 0x1085},
    {token::kNav2Active, 0x1150},
    {token::kNav2Standby, 0x0950},
    {token::kTransponderCode, 0x1200},
    {token::kAdfFrequency, 0x0345},
    {token::kAdfFrequencyExtension, 0},
    // Clock: local 09:05:30, Z 14:05, 21 12 2026.
    {token::kLocalHours, 9},
    {token::kLocalMinutes, 5},
    {token::kSeconds, 30},
    {token::kZuluHours, 14},
    {token::kZuluMinutes, 5},
    {token::kDay, 21},
    {token::kMonth, 12},
    {token::kYear, 2026},
    // Annunciator inputs in their normal range: generator on, engine running, parking brake off.
    {token::kGeneratorOn, 1},
    {token::kParkingBrake, 0},
    {token::kBrakes, 0},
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
    throw std::runtime_error("--scale needs a number from 1/16 (0.0625) to 16, got \"" + host::excerpt(text) +
                             "\"");
  return scale;
}

}  // namespace

int render_command(const Invocation& invocation) {
  std::string panel_file, window_text, module, scenario_file, out, scale_text = "1";
  bool overlay = false;
  read_options(invocation.args,
               {{"--panel", &panel_file},
                {"--window", &window_text},
                {"--gauge", &module},
                {"--scenario", &scenario_file},
                {"--scale", &scale_text},
                {"--overlay", nullptr, &overlay},
                {"--out", &out}},
               kCommand);
  const double scale = parse_scale(scale_text);
  if (out.empty())
    throw std::runtime_error(std::string("--out FILE.png is required (") + usage(kCommand) + ")");
  if (!module.empty() && !panel_file.empty()) throw std::runtime_error("give --panel or --gauge, not both");
  if (!module.empty() && !window_text.empty())
    throw std::runtime_error("--window picks a window of a panel, not of --gauge");
  if (!module.empty() && !host::is_module_name(module))
    throw std::runtime_error("bad module name \"" + host::excerpt(module) + "\"");

  host::Layout layout;
  if (module.empty()) {
    if (panel_file.empty()) panel_file = default_panel();
    layout = host::read_layout(panel_file);
  }
  const host::PanelWindow* window = nullptr;
  if (!layout.windows.empty()) {
    const int last = int(layout.windows.size()) - 1;
    const int index = window_text.empty() ? 0 : whole_number(window_text, "--window", 0, last);
    window = &layout.windows[size_t(index)];
  }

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
      if (overlay) host::draw_panel_overlay(picture, renderer, *host, *window, scale);
    } else if (overlay) {
      picture = host::draw_gauge_with_overlay(renderer, host->gauge(module), scale);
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
