// Airspeed tape: the left column of the primary flight display. The tape
// scrolls behind the fixed speed box with the indicated airspeed; the red
// overspeed band and the magenta selected-speed bug move beside it; the top
// row shows the selected speed, the selected Mach or OFF, the bottom rows
// Mach number and ground speed. Everything but the black background goes
// dark while the avionics are unpowered (power flag other than 1).
#include "framework/gauge.h"

namespace {

constexpr uint32_t kIndicatedAirspeed = 61;  // knots
constexpr uint32_t kAvionicsPower = 769;
constexpr uint32_t kMachScaled = 64;      // Mach x 20480
constexpr uint32_t kGroundSpeed = 832;    // metres per second
constexpr uint32_t kSelectedSpeed = 116;  // autopilot airspeed target, knots
constexpr uint32_t kSpeedHold = 115;      // 1 = airspeed hold engaged
constexpr uint32_t kSelectedMach = 118;   // autopilot Mach target
constexpr uint32_t kMachHold = 117;       // 1 = Mach hold engaged
constexpr uint32_t kOverspeedLimit = 63;  // 1/128 knot

ModuleVar vars[] = {
    gauge::var(kIndicatedAirspeed), gauge::var(kAvionicsPower), gauge::var(kMachScaled),
    gauge::var(kGroundSpeed),       gauge::var(kSelectedSpeed), gauge::var(kSpeedHold),
    gauge::var(kSelectedMach),      gauge::var(kMachHold),      gauge::var(kOverspeedLimit),
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
const ModuleVar& airspeed_var = vars[0];
const ModuleVar& avionics_power = vars[1];
const ModuleVar& mach_var = vars[2];
const ModuleVar& ground_speed_var = vars[3];
const ModuleVar& selected_speed_var = vars[4];
const ModuleVar& speed_hold_var = vars[5];
const ModuleVar& selected_mach_var = vars[6];
const ModuleVar& mach_hold_var = vars[7];
const ModuleVar& overspeed_limit_var = vars[8];

int32_t power;  // whole part of token 769

bool powered() { return power == 1; }
bool speed_hold() { return speed_hold_var.value.number == 1.0; }
bool mach_hold() { return mach_hold_var.value.number == 1.0; }
bool neither_hold() { return speed_hold_var.value.number == 0.0 && mach_hold_var.value.number == 0.0; }

// --- Conversions -----------------------------------------------------------------

constexpr double kMachPerUnit = 3.2 * 0.0000152587890625;  // 3.2 / 65536
constexpr double kKnotsPerMetreSecond = 1.943844;
constexpr double kKnotsPerLimitUnit = 0.0078125;  // 1/128

// The bug and band values: 46 when the airspeed equals the target, growing
// with the airspeed, pinned to the window's ends 46 knots either side.
constexpr double kBugCentre = 46;
constexpr double kBugTravel = 92;

// A readout that cannot go below zero: negatives show as 0 (and a negative
// zero as a plain one); a NaN passes to the format.
double not_negative(double value) { return value < 0 ? 0 : value + 0.0; }

// One readout: the value in single precision, formatted, shown by `shown`.
double readout(Element* e, bool shown, double value, const char* format) {
  gauge::show_if(e, shown);
  gauge::set_text(e, format, gauge::single(value));
  return 0;
}

// --- Callbacks ---------------------------------------------------------------------

// The x axis of the moving images has no token: its own value, 0.
double own_x(Element* e) {
  gauge::show_if(e, powered());
  return e->moving.source_x.value.number;
}

double tape_position(Element* e) {
  gauge::show_if(e, powered());
  return gauge::clamp(airspeed_var.value.number, 0, 1060);
}

// The box and pointer (frame 0) while powered, the blank frame otherwise.
double speed_box_frame(Element* e) {
  gauge::set_bright(e);
  return powered() ? 0 : 1;
}

double speed_readout(Element* e) { return readout(e, powered(), airspeed_var.value.number, "%03.0f"); }

double mach_readout(Element* e) {
  const double mach = not_negative(gauge::single(mach_var.value.number * kMachPerUnit));
  return readout(e, powered(), mach, "%04.2f");
}

double ground_speed_readout(Element* e) {
  const double knots = not_negative(gauge::single(ground_speed_var.value.number * kKnotsPerMetreSecond));
  return readout(e, powered(), knots, "%03.0f");
}

double selected_speed_readout(Element* e) {
  return readout(e, powered() && speed_hold(), selected_speed_var.value.number, "%03.0f");
}

double selected_mach_readout(Element* e) {
  return readout(e, powered() && mach_hold(), selected_mach_var.value.number, "%04.2f");
}

// Labels: the word, then the element's own value (0) placed past the box.
double mach_label(Element* e) {
  return readout(e, powered(), e->string.sources[0].value.number, "M                  %0.0f");
}
double ground_speed_label(Element* e) {
  return readout(e, powered(), e->string.sources[0].value.number, "GS                   %0.0f");
}
double speed_hold_off_label(Element* e) {
  return readout(e, powered() && neither_hold(), e->string.sources[0].value.number, "OFF            %0.0f");
}

double overspeed_band_position(Element* e) {
  gauge::show_if(e, powered());
  const double limit = overspeed_limit_var.value.number * kKnotsPerLimitUnit;
  return gauge::clamp(airspeed_var.value.number - limit + kBugCentre, 0, kBugTravel);
}

double speed_bug_position(Element* e) {
  gauge::show_if(e, powered() && speed_hold());
  return gauge::clamp(airspeed_var.value.number - selected_speed_var.value.number + kBugCentre, 0,
                      kBugTravel);
}

// --- Definition --------------------------------------------------------------------

constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kBlue = 0xFF871C;  // RGB 1C87FF

constexpr Element text(Point position, Size box, uint32_t colour, ElementCallback callback, Element* next,
                       const char* font = "Quartz") {
  return gauge::string(
      {.position = position, .box = box, .font = font, .weight = 400, .color = colour, .callback = callback},
      next);
}

constexpr Element bar(uint32_t bitmap, Point position, ElementCallback callback_y, Element* next) {
  return gauge::moving({.bitmap = bitmap,
                        .position = position,
                        .range_x = {0, 0},
                        .range_y = {kBugTravel, 0},
                        .callback_x = own_x,
                        .callback_y = callback_y},
                       next);
}

Element chain[] = {
    gauge::static_image(0x100, {0, 0}, &chain[1]),
    gauge::moving({.bitmap = 0x1400,
                   .position = {34, 0},
                   .range_x = {0, 0},
                   .range_y = {1012, -8},
                   .callback_x = own_x,
                   .callback_y = tape_position},
                  &chain[2]),
    gauge::icon({.bitmap = 0x1200, .position = {1, 0}, .frames = 2, .callback = speed_box_frame}, &chain[3]),
    text({19, 138}, {84, 50}, kGreen, speed_readout, &chain[4]),
    text({51, 278}, {52, 36}, kGreen, mach_readout, &chain[5]),
    text({17, 278}, {86, 32}, kBlue, mach_label, &chain[6], "Glass Gauge"),
    text({51, 303}, {52, 36}, kWhite, ground_speed_readout, &chain[7]),
    text({17, 303}, {86, 32}, kBlue, ground_speed_label, &chain[8], "Glass Gauge"),
    text({51, 6}, {52, 36}, kMagenta, selected_speed_readout, &chain[9]),
    text({46, 6}, {57, 36}, kMagenta, selected_mach_readout, &chain[10]),
    text({50, 6}, {53, 36}, kMagenta, speed_hold_off_label, &chain[11]),
    bar(0x1600, {80, 38}, overspeed_band_position, &chain[12]),
    bar(0x1800, {80, 39}, speed_bug_position, nullptr),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Airspeed"),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

void derive_power_flag() { power = gauge::whole(avionics_power.value.number); }
void reset_power_flag() { power = 0; }

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = kVarCount, .update = derive_power_flag, .first_draw_reset = reset_power_flag};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_Airspeed_PFD", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
