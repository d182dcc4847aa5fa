// Altimeter tape, the right column of the primary flight display: the
// altitude tape behind the altitude box, the selected-altitude bug, the
// radar altimeter's ground marker, the vertical speed scale with its climb
// and descent bars and bug, and the text rows: selected altitude and
// selected vertical speed (or OFF) at the top, radar altitude and vertical
// speed at the bottom, the barometric setting below them.
//
// The radar altimeter's on/off state is the utility strip's named variable
// "ra_mode_r", bound at initialise and copied at every update; this module
// writes it once, 1 at its first draw. Without the utility strip the binding
// finds nothing: the radar mode then keeps its reset value 1 and nothing is
// written.
#include "framework/gauge.h"

namespace {

// --- Module variables ---------------------------------------------------------

constexpr uint32_t kAvionicsPower = 769;
constexpr uint32_t kAltitude = 74;                // indicated, feet
constexpr uint32_t kSelectedAltitude = 109;       // feet
constexpr uint32_t kAltitudeHold = 108;           // 1: engaged
constexpr uint32_t kBarometricSetting = 76;       // shown with two decimals
constexpr uint32_t kRefreshedOnly75 = 75;         // refreshed, not read
constexpr uint32_t kRefreshedOnly275 = 275;       // refreshed, not read
constexpr uint32_t kRadarAltitude = 614;          // metres
constexpr uint32_t kVerticalSpeed = 556;          // per second
constexpr uint32_t kRefreshedOnly119 = 119;       // refreshed, not read
constexpr uint32_t kSelectedVerticalSpeed = 120;  // per minute

ModuleVar vars[] = {
    gauge::var(kAvionicsPower),         gauge::var(kAltitude),
    gauge::var(kSelectedAltitude),      gauge::var(kAltitudeHold),
    gauge::var(kBarometricSetting),     gauge::var(kRefreshedOnly75),
    gauge::var(kRefreshedOnly275),      gauge::var(kRadarAltitude),
    gauge::var(kVerticalSpeed),         gauge::var(kRefreshedOnly119),
    gauge::var(kSelectedVerticalSpeed),
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
const ModuleVar& avionics_power = vars[0];
const ModuleVar& altitude_var = vars[1];
const ModuleVar& selected_altitude_var = vars[2];
const ModuleVar& altitude_hold_var = vars[3];
const ModuleVar& barometric_setting_var = vars[4];
const ModuleVar& radar_altitude_var = vars[7];
const ModuleVar& vertical_speed_var = vars[8];
const ModuleVar& selected_vertical_speed_var = vars[10];

double altitude() { return altitude_var.value.number; }
double selected_altitude() { return selected_altitude_var.value.number; }
double altitude_hold() { return altitude_hold_var.value.number; }
double selected_vertical_speed() { return selected_vertical_speed_var.value.number; }

// The record bound by name to the utility strip's radar altimeter mode; its
// pointer stays null when no module registered the name.
constexpr const char* kRadarModeName = "ra_mode_r";
ModuleVar radar_mode_var = {};

// --- State words ----------------------------------------------------------------

int32_t power;           // whole part of token 769
int32_t radar_mode;      // copy of "ra_mode_r": 1 on, 0 off
int32_t radar_height;    // feet above ground, less 8, truncated
int32_t vertical_speed;  // per minute, truncated

bool power_is_one() { return power == 1; }
bool power_on() { return power != 0; }
bool hold_is_one() { return altitude_hold() == 1.0; }

void bind_radar_mode() { gauge::bind_named_variable(&radar_mode_var, kRadarModeName); }

void derive_state_words() {
  power = gauge::whole(avionics_power.value.number);
  if (radar_mode_var.pointer != nullptr) radar_mode = *radar_mode_var.pointer;
  radar_height = gauge::whole(3.28084 * radar_altitude_var.value.number + (-8.0));
  vertical_speed = gauge::whole(60.0 * vertical_speed_var.value.number);
}

// The radar altimeter is on when the altimeter is first drawn, whatever the
// named variable held before.
void first_draw_reset() {
  power = 0;
  radar_mode = 1;
  if (radar_mode_var.pointer != nullptr) *radar_mode_var.pointer = 1;
  radar_height = 0;
  vertical_speed = 0;
}

// --- Helpers ----------------------------------------------------------------------

// `value` limited from above only, or from below only (a NaN passes).
double at_most(double value, double high) { return value > high ? high : value; }
double at_least(double value, double low) { return value < low ? low : value; }

// An axis without a source token: the element's own value (0).
double own_value(const ModuleVar& source) { return source.value.number; }

// Writes `value` into the element's text with the standard rule.
void show_text(Element* element, bool shown, const char* format, double value) {
  gauge::show_if(element, shown);
  gauge::set_text(element, format, value);
}

// The label rows' formats: the word, a run of blanks and the own value, which
// the blanks place past the box's right edge.
constexpr auto kHoldOffLabel = gauge::caption_format<45>(" OFF");
constexpr auto kRadarStandbyLabel = gauge::caption_format<80>("SBY");
constexpr auto kRadarOffLabel = gauge::caption_format<47>("OFF");
constexpr auto kRadarLabel = gauge::caption_format<43>("RA");
// This one formats the own value with "%00.0f": a blank, "OFF", 30 blanks.
constexpr char kVerticalSpeedHoldOffLabel[] = " OFF                              %00.0f";
static_assert(sizeof kVerticalSpeedHoldOffLabel == 4 + 30 + 6 + 1);

// A label row: its own value, in single precision, after the caption.
double label(Element* element, bool shown, const char* format) {
  show_text(element, shown, format, gauge::single(own_value(element->string.sources[0])));
  return 0;
}

// --- Altitude tape, ground marker and bug -----------------------------------------

double tape_x(Element* e) {
  gauge::show_if(e, power_is_one());
  return own_value(e->moving.source_x);
}
double tape_y(Element* e) {
  gauge::show_if(e, power_is_one());
  return gauge::clamp(altitude(), -2000, 70600);
}

bool ground_marker_shown() { return radar_mode != 0 && power_on(); }
double ground_marker_x(Element* e) {
  gauge::show_if(e, ground_marker_shown());
  return own_value(e->moving.source_x);
}
double ground_marker_y(Element* e) {
  gauge::show_if(e, ground_marker_shown());
  return gauge::clamp(radar_height, 0, 460);
}

bool altitude_bug_shown() { return power_is_one() && hold_is_one(); }
double altitude_bug_x(Element* e) {
  gauge::show_if(e, altitude_bug_shown());
  return own_value(e->moving.source_x);
}
double altitude_bug_y(Element* e) {
  gauge::show_if(e, altitude_bug_shown());
  return gauge::clamp(altitude() - selected_altitude() + 460, 0, 920);
}

// --- Altitude rows ------------------------------------------------------------------

// Both altitude readouts split on the sign of the single-precision altitude.
double altitude_readout(Element* e) {
  const double shown = gauge::single(altitude());
  show_text(e, power_on() && !(shown < 0), "%05.0f", at_most(shown, 99999));
  return 0;
}
double negative_altitude_readout(Element* e) {
  const double shown = gauge::single(altitude());
  show_text(e, power_on() && shown < 0, "%05.0f", shown);
  return 0;
}
double selected_altitude_readout(Element* e) {
  const double shown = gauge::single(selected_altitude());
  show_text(e, power_on() && altitude_hold() != 0, "%05.0f", gauge::clamp(shown, 0, 99999));
  return 0;
}
double altitude_hold_off_label(Element* e) {
  return label(e, altitude_hold() == 0 && power_is_one(), kHoldOffLabel.data());
}

// --- Radar altitude row ---------------------------------------------------------------

// The height itself, a negative one as 0; formatted without the
// single-precision step (the word converts exactly).
double radar_altitude_readout(Element* e) {
  show_text(e, radar_mode != 0 && power_on() && radar_height <= 999, "%03.0f", at_least(radar_height, 0));
  return 0;
}
double radar_standby_label(Element* e) {
  return label(e, radar_mode > 0 && power_is_one() && radar_height > 999, kRadarStandbyLabel.data());
}
double radar_off_label(Element* e) { return label(e, power_on() && radar_mode != 1, kRadarOffLabel.data()); }
double radar_label(Element* e) { return label(e, power_is_one(), kRadarLabel.data()); }

double barometric_setting_readout(Element* e) {
  show_text(e, power_on(), "%05.2f", gauge::single(barometric_setting_var.value.number));
  return 0;
}

// --- Vertical speed scale, bars and bug ------------------------------------------------

// The scale while the power flag is 1, the blank frame otherwise; always drawn.
double vertical_speed_scale(Element* e) {
  gauge::set_bright(e);
  return power_is_one() ? 0 : 1;
}

bool climb_bar_shown() { return power_on() && vertical_speed >= 0; }
double climb_bar_x(Element* e) {
  gauge::show_if(e, climb_bar_shown());
  return own_value(e->moving.source_x);
}
double climb_bar_y(Element* e) {
  gauge::show_if(e, climb_bar_shown());
  return at_most(vertical_speed, 3000);
}

bool descent_bar_shown() { return power_on() && vertical_speed <= 0; }
double descent_bar_x(Element* e) {
  gauge::show_if(e, descent_bar_shown());
  return own_value(e->moving.source_x);
}
double descent_bar_y(Element* e) {
  gauge::show_if(e, descent_bar_shown());
  return at_least(vertical_speed, -3000);
}

// The selected vertical speed rows split on the sign of token 120; the
// climb and descent rows format the token as it is, in double precision.
bool selected_vertical_speed_shown() { return power_is_one() && hold_is_one(); }
double selected_vertical_speed_climb(Element* e) {
  show_text(e, selected_vertical_speed_shown() && selected_vertical_speed() > 0, "+%04.0f",
            selected_vertical_speed());
  return 0;
}
double selected_vertical_speed_zero(Element* e) {
  show_text(e, selected_vertical_speed() == 0 && selected_vertical_speed_shown(), "+%04.0f",
            gauge::single(selected_vertical_speed()));
  return 0;
}
double selected_vertical_speed_descent(Element* e) {
  show_text(e, selected_vertical_speed_shown() && selected_vertical_speed() < 0, "%05.0f",
            selected_vertical_speed());
  return 0;
}
double vertical_speed_hold_off_label(Element* e) {
  return label(e, power_is_one() && altitude_hold() == 0, kVerticalSpeedHoldOffLabel);
}

// The vertical speed rows split on the sign of the word and format it
// exactly, without the single-precision step.
double vertical_speed_climb(Element* e) {
  show_text(e, power_is_one() && vertical_speed > 0, "+%05.0f", vertical_speed);
  return 0;
}
double vertical_speed_zero(Element* e) {
  show_text(e, power_is_one() && vertical_speed == 0, " %05.0f", vertical_speed);
  return 0;
}
double vertical_speed_descent(Element* e) {
  show_text(e, power_is_one() && vertical_speed < 0, "%06.0f", vertical_speed);
  return 0;
}

double vertical_speed_bug_x(Element* e) {
  gauge::show_if(e, selected_vertical_speed_shown());
  return own_value(e->slider.source_x);
}
double vertical_speed_bug_y(Element* e) {
  gauge::show_if(e, selected_vertical_speed_shown());
  return gauge::clamp(selected_vertical_speed(), -3000, 3000);
}

// --- Definition -------------------------------------------------------------------------

constexpr const char* kFont = "Quartz";
constexpr int32_t kRegular = 400;
constexpr int32_t kMedium = 500;
constexpr uint32_t kGreen = 0x00FF00;    // 00FF00
constexpr uint32_t kMagenta = 0xFF00FF;  // FF00FF
constexpr uint32_t kYellow = 0x00ECFF;   // FFEC00
constexpr uint32_t kBlue = 0xFF871C;     // 1C87FF
constexpr uint32_t kWhite = 0xFFFFFF;    // FFFFFF

constexpr Element text(Point position, Size box, uint32_t colour, ElementCallback callback, Element* next,
                       int32_t weight = kRegular) {
  return gauge::string({.position = position,
                        .box = box,
                        .font = kFont,
                        .weight = weight,
                        .color = colour,
                        .callback = callback},
                       next);
}

Element chain[] = {
    /*  1 */ gauge::static_image(0x2500, {0, 0}, &chain[1]),
    /*  2 */
    gauge::moving({.bitmap = 0x100,
                   .position = {0, 0},
                   .range_x = {0, 0},
                   .range_y = {70160, -1500},
                   .callback_x = tape_x,
                   .callback_y = tape_y},
                  &chain[2]),
    /*  3 */
    gauge::moving({.bitmap = 0x1200,
                   .position = {0, 38},
                   .range_x = {0, 0},
                   .range_y = {460, -460},
                   .callback_x = ground_marker_x,
                   .callback_y = ground_marker_y},
                  &chain[3]),
    /*  4 */
    gauge::moving({.bitmap = 0x1400,
                   .position = {0, 38},
                   .range_x = {0, 0},
                   .range_y = {920, 0},
                   .callback_x = altitude_bug_x,
                   .callback_y = altitude_bug_y},
                  &chain[4]),
    /*  5 */ text({30, 138}, {222, 50}, kGreen, altitude_readout, &chain[5], kMedium),
    /*  6 */ text({30, 138}, {222, 50}, kGreen, negative_altitude_readout, &chain[6], kMedium),
    /*  7 */ text({9, 6}, {243, 36}, kMagenta, selected_altitude_readout, &chain[7]),
    /*  8 */ text({9, 6}, {243, 36}, kMagenta, altitude_hold_off_label, &chain[8]),
    /*  9 */ text({40, 278}, {152, 36}, kYellow, radar_altitude_readout, &chain[9]),
    /* 10 */ text({40, 278}, {212, 36}, kYellow, radar_standby_label, &chain[10]),
    /* 11 */ text({40, 278}, {212, 36}, kYellow, radar_off_label, &chain[11]),
    /* 12 */ text({0, 278}, {252, 36}, kBlue, radar_label, &chain[12]),
    /* 13 */ text({9, 303}, {243, 36}, kWhite, barometric_setting_readout, &chain[13]),
    /* 14 */
    gauge::icon({.bitmap = 0x1600, .position = {120, 0}, .frames = 2, .callback = vertical_speed_scale},
                &chain[14]),
    /* 15 */
    gauge::moving({.bitmap = 0x1800,
                   .position = {141, 45},
                   .range_x = {0, 0},
                   .range_y = {0, 3000},
                   .callback_x = climb_bar_x,
                   .callback_y = climb_bar_y},
                  &chain[15]),
    /* 16 */
    gauge::moving({.bitmap = 0x2000,
                   .position = {141, 155},
                   .range_x = {0, 0},
                   .range_y = {-3000, 0},
                   .callback_x = descent_bar_x,
                   .callback_y = descent_bar_y},
                  &chain[16]),
    /* 17 */ text({106, 6}, {86, 36}, kMagenta, selected_vertical_speed_climb, &chain[17]),
    /* 18 */ text({106, 6}, {86, 36}, kMagenta, selected_vertical_speed_zero, &chain[18]),
    /* 19 */ text({106, 6}, {86, 36}, kMagenta, selected_vertical_speed_descent, &chain[19]),
    /* 20 */ text({106, 6}, {86, 36}, kMagenta, vertical_speed_hold_off_label, &chain[20]),
    /* 21 */ text({100, 278}, {80, 36}, kWhite, vertical_speed_climb, &chain[21]),
    /* 22 */ text({101, 278}, {79, 36}, kWhite, vertical_speed_zero, &chain[22]),
    /* 23 */ text({101, 278}, {79, 36}, kWhite, vertical_speed_descent, &chain[23]),
    /* 24 */
    gauge::slider({.bitmap = 0x2200,
                   .position = {131, 152},
                   .scale_x = 0,
                   .scale_y = -0.0361666666666667,
                   .callback_x = vertical_speed_bug_x,
                   .callback_y = vertical_speed_bug_y}),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Altimeter"),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {.vars = vars,
                                      .var_count = kVarCount,
                                      .initialise = bind_radar_mode,
                                      .update = derive_state_words,
                                      .first_draw_reset = first_draw_reset};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_PFD_Altimeter", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
