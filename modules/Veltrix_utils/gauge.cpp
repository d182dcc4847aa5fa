// Utility strip: six lit push buttons under the displays. The module owns
// the three named variables through which the panel shares the pilot's
// selections ("ra_mode_r", "testbutton", "callout"), sends the navigation
// source and barometric set key events, and while BRAKE HELP is armed runs
// the brake help sequence at every update. The lamps show only while the
// avionics are powered; the buttons and brake help work regardless.
#include "framework/gauge.h"

namespace {

constexpr uint32_t kVor1Input = 848;       // 0 NAV receiver, 1 GPS
constexpr uint32_t kBrakeHelpEnable = 60;  // brake help needs exactly 1.0
constexpr uint32_t kBrakes = 322;          // brake help needs more than 10.0
constexpr uint32_t kGroundSpeed = 832;     // metres per second; more than 5.0
constexpr uint32_t kAvionicsPower = 769;

constexpr double kBrakesAbove = 10.0;
constexpr double kGroundSpeedAbove = 5.0;

constexpr uint32_t kNavSourceEvent = 66375;   // 0x10347: NAV/GPS selection
constexpr uint32_t kBaroSetEvent = 65584;     // 0x10030
constexpr uint32_t kBrakesEvent = 65786;      // 0x100FA
constexpr uint32_t kLeftBrakeEvent = 65820;   // 0x1011C
constexpr uint32_t kRightBrakeEvent = 65821;  // 0x1011D
constexpr int32_t kBrakesApplied = 16384;     // 0x4000
constexpr int32_t kEachBrakeApplied = -4096;

// The SET lamp is lit for this many calls of its callback after a press.
constexpr int32_t kBaroSetFlashCalls = 10;

ModuleVar vars[] = {
    gauge::var(kVor1Input),   gauge::var(kBrakeHelpEnable), gauge::var(kBrakes),
    gauge::var(kGroundSpeed), gauge::var(kAvionicsPower),
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
ModuleVar& vor1_input = vars[0];
ModuleVar& brake_help_enable = vars[1];
ModuleVar& brakes = vars[2];
ModuleVar& ground_speed = vars[3];
ModuleVar& avionics_power = vars[4];

// The named variables: this module's storage, published at install.
int32_t ra_mode_r;   // radar altimeter: 1 on, 0 off
int32_t testbutton;  // annunciator test: 1 testing
int32_t callout;     // call-out selection: 1 on

// State words.
int32_t power;               // whole part of token 769
int32_t brake_help_armed;    // the BRAKE HELP button's toggle
int32_t brake_help_active;   // the brake help condition at the last update
int32_t brake_help_applied;  // the apply events went out; release pending
int32_t baro_set_request;    // BARO SET pressed, flash not yet over
int32_t baro_set_count;      // flash calls shown since the request

bool powered() { return power == 1; }

// The named variables' lamps read their words as unsigned numbers.
double unsigned_value(int32_t word) { return static_cast<double>(static_cast<uint32_t>(word)); }

// --- Lamps ---------------------------------------------------------------------

double lit_legends(Element* e) {
  gauge::show_if(e, powered());
  return e->icon.source.value.number;  // no source token: 0, the legends frame
}

double brake_help_lamp(Element* e) {
  gauge::show_if(e, powered());
  return brake_help_armed;
}

// NAV is frame 0 and GPS frame 1 of their icons, both from the input flag.
double nav_gps_lamp(Element* e) {
  gauge::show_if(e, powered());
  return vor1_input.value.number;
}

// Lit for ten calls after a powered press, out at the eleventh; a press
// while unpowered waits for power. Always shown: its dark frame stands in.
double baro_set_lamp(Element* e) {
  double value = 0.0;
  if (baro_set_request == 1 && powered()) {
    ++baro_set_count;
    value = 1.0;
  }
  if (baro_set_count > kBaroSetFlashCalls) {
    baro_set_request = 0;
    baro_set_count = 0;
    value = 0.0;
  }
  gauge::set_bright(e);
  return value;
}

double radio_alt_lamp(Element* e) {
  gauge::show_if(e, powered());
  return unsigned_value(ra_mode_r);
}

double callout_lamp(Element* e) {
  gauge::show_if(e, powered());
  return unsigned_value(callout);
}

double annunciator_test_lamp(Element* e) {
  gauge::show_if(e, powered());
  return unsigned_value(testbutton);
}

Element chain[] = {
    gauge::static_image(0x1800, {0, 0}, &chain[1]),
    gauge::icon({.bitmap = 0x2500, .position = {0, 0}, .frames = 2, .callback = lit_legends}, &chain[2]),
    gauge::icon({.bitmap = 0x1300, .position = {27, 56}, .frames = 2, .callback = brake_help_lamp},
                &chain[3]),
    gauge::icon({.bitmap = 0x1400, .position = {120, 56}, .frames = 2, .callback = nav_gps_lamp}, &chain[4]),
    gauge::icon({.bitmap = 0x2000, .position = {196, 56}, .frames = 2, .callback = nav_gps_lamp}, &chain[5]),
    gauge::icon({.bitmap = 0x2100, .position = {290, 56}, .frames = 2, .callback = baro_set_lamp}, &chain[6]),
    gauge::icon({.bitmap = 0x1200, .position = {365, 56}, .frames = 2, .callback = radio_alt_lamp},
                &chain[7]),
    gauge::icon({.bitmap = 0x1900, .position = {440, 56}, .frames = 2, .callback = callout_lamp}, &chain[8]),
    gauge::icon({.bitmap = 0x2200, .position = {534, 56}, .frames = 2, .callback = annunciator_test_lamp}),
};
Element* const element_list[] = {&chain[0], nullptr};

// --- Buttons -------------------------------------------------------------------

int32_t select_nav_source(const Point*, uint32_t) {
  gauge::trigger_key_event(kNavSourceEvent, 0);
  return 0;
}

int32_t set_baro(const Point*, uint32_t) {
  gauge::trigger_key_event(kBaroSetEvent, 0);
  baro_set_request = 1;
  return 0;
}

// Any value but 1 (another party may have written one) counts as off.
int32_t toggle_radio_alt(const Point*, uint32_t) {
  ra_mode_r = ra_mode_r == 1 ? 0 : 1;
  return 0;
}

// The other toggles count any value but 0 as on.
int32_t toggle_brake_help(const Point*, uint32_t) {
  brake_help_armed = brake_help_armed == 0 ? 1 : 0;
  return 0;
}

int32_t toggle_annunciator_test(const Point*, uint32_t) {
  testbutton = testbutton == 0 ? 1 : 0;
  return 0;
}

int32_t toggle_callout(const Point*, uint32_t) {
  callout = callout == 0 ? 1 : 0;
  return 0;
}

constexpr MouseRect button(Box box, Cursor cursor, ClickHandler handler) {
  return gauge::child_rect(box, cursor, kMouseLeftSingle, handler);
}

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    button({120, 54, 135, 43}, kCursorHand, select_nav_source),
    button({289, 54, 61, 42}, kCursorHand, set_baro),
    button({365, 56, 60, 39}, kCursorHand, toggle_radio_alt),
    button({26, 56, 61, 40}, kCursorHand, toggle_brake_help),
    button({534, 54, 60, 43}, kCursorHand, toggle_annunciator_test),
    button({440, 55, 60, 41}, kCursorNormal, toggle_callout),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

// --- Service hooks ---------------------------------------------------------------

void register_names() {
  gauge::register_named_variable(&ra_mode_r, "ra_mode_r");
  gauge::register_named_variable(&testbutton, "testbutton");
  gauge::register_named_variable(&callout, "callout");
}

void unregister_names() {
  gauge::unregister_named_variable("ra_mode_r");
  gauge::unregister_named_variable("testbutton");
  gauge::unregister_named_variable("callout");
}

// Unordered comparisons (NaN) count as false.
bool brake_help_condition() {
  return brake_help_armed == 1 && brake_help_enable.value.number == 1.0 &&
         brakes.value.number > kBrakesAbove && ground_speed.value.number > kGroundSpeedAbove;
}

// Applies the brakes at every update while the condition holds, and releases
// them once at the first update where it fails.
void run_brake_help() {
  brake_help_active = brake_help_condition() ? 1 : 0;
  if (brake_help_active == 1) {
    gauge::trigger_key_event(kBrakesEvent, kBrakesApplied);
    brake_help_applied = 1;
    gauge::trigger_key_event(kLeftBrakeEvent, kEachBrakeApplied);
    gauge::trigger_key_event(kRightBrakeEvent, kEachBrakeApplied);
  } else if (brake_help_applied == 1) {
    gauge::trigger_key_event(kBrakesEvent, 0);
    gauge::trigger_key_event(kLeftBrakeEvent, 0);
    gauge::trigger_key_event(kRightBrakeEvent, 0);
    brake_help_applied = 0;
  }
}

void update() {
  power = gauge::whole(avionics_power.value.number);
  run_brake_help();
}

void reset_state_words() {
  brake_help_armed = brake_help_applied = brake_help_active = 0;
  baro_set_request = baro_set_count = 0;
  power = 0;
  testbutton = callout = 0;
  ra_mode_r = 1;
}

constexpr gauge::ModuleHooks hooks = {.vars = vars,
                                      .var_count = kVarCount,
                                      .install = register_names,
                                      .update = update,
                                      .first_draw_reset = reset_state_words,
                                      .kill = unregister_names};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_utils", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
