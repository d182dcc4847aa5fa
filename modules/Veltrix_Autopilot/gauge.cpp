// Autopilot mode-control panel: the mode lights follow the simulator's
// autopilot hold flags, the two magenta windows show the course and heading
// bug and the speed, altitude and vertical-speed targets, and every button
// and knob half sends the simulator's autopilot key events. The OFF button
// arms a timed disconnect: twenty evaluations of its light later the panel
// sends a fixed series of key events that switches the autopilot, the
// flight director and the holds off.
#include "framework/gauge.h"

namespace {

// --- Simulator tokens --------------------------------------------------------

constexpr uint32_t kUnread123 = 123;  // declared, never read
constexpr uint32_t kMachHold = 117;
constexpr uint32_t kAirspeedHold = 115;
constexpr uint32_t kAirspeedTarget = 116;  // knots
constexpr uint32_t kMachTarget = 118;
constexpr uint32_t kFlightDirector = 792;
constexpr uint32_t kAltitudeTarget = 109;       // feet
constexpr uint32_t kVerticalSpeedTarget = 120;  // feet per minute
constexpr uint32_t kAutopilotMaster = 103;
constexpr uint32_t kNavHold = 105;  // the NAV light binds it itself
constexpr uint32_t kAvionicsPower = 769;
constexpr uint32_t kEmptySlot = 0;
constexpr uint32_t kNoToken = 0;
constexpr uint32_t kSelectedCourse = 854;  // degrees
constexpr uint32_t kHeadingBug = 107;      // degrees

// Lit by their own source tokens.
constexpr uint32_t kHeadingHold = 106;
constexpr uint32_t kApproachHold = 112;
constexpr uint32_t kBackCourseHold = 113;
constexpr uint32_t kWingLeveler = 104;
constexpr uint32_t kYawDamper = 114;
constexpr uint32_t kAltitudeHold = 108;

// Refreshed in this order at every update.
ModuleVar vars[] = {
    gauge::var(kUnread123),            // 1
    gauge::var(kMachHold),             // 2
    gauge::var(kAirspeedHold),         // 3
    gauge::var(kAirspeedTarget),       // 4
    gauge::var(kMachTarget),           // 5
    gauge::var(kFlightDirector),       // 6
    gauge::var(kAltitudeTarget),       // 7
    gauge::var(kVerticalSpeedTarget),  // 8
    gauge::var(kAutopilotMaster),      // 9
    gauge::var(kNavHold),              // 10
    gauge::var(kAvionicsPower),        // 11
    gauge::var(kEmptySlot),            // 12
    gauge::var(kSelectedCourse),       // 13
    gauge::var(kHeadingBug),           // 14
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
const ModuleVar& mach_hold = vars[1];
const ModuleVar& airspeed_hold = vars[2];
const ModuleVar& airspeed_target = vars[3];
const ModuleVar& mach_target = vars[4];
const ModuleVar& flight_director = vars[5];
const ModuleVar& altitude_target = vars[6];
const ModuleVar& vertical_speed_target = vars[7];
const ModuleVar& autopilot_master = vars[8];
const ModuleVar& avionics_power = vars[10];
const ModuleVar& selected_course = vars[12];
const ModuleVar& heading_bug = vars[13];

// --- Key events ----------------------------------------------------------------

constexpr uint32_t kFlightDirectorEvent = 66288;     // 0x102F0
constexpr uint32_t kMachButtonEvent = 65915;         // 0x1017B
constexpr uint32_t kMachSecondEvent = 66094;         // 0x1022E
constexpr uint32_t kMachDownEvent = 65917;           // 0x1017D
constexpr uint32_t kMachUpEvent = 65916;             // 0x1017C
constexpr uint32_t kAirspeedDownEvent = 65897;       // 0x10169
constexpr uint32_t kAirspeedUpEvent = 65896;         // 0x10168
constexpr uint32_t kIasButtonEvent = 65891;          // 0x10163
constexpr uint32_t kIasSecondEvent = 66097;          // 0x10231
constexpr uint32_t kAltButtonEvent = 65799;          // 0x10107
constexpr uint32_t kAltitudeDownEvent = 65893;       // 0x10165
constexpr uint32_t kAltitudeUpEvent = 65892;         // 0x10164
constexpr uint32_t kVerticalSpeedDownEvent = 65895;  // 0x10167
constexpr uint32_t kVerticalSpeedUpEvent = 65894;    // 0x10166
constexpr uint32_t kAutopilotOnEvent = 65792;        // 0x10100, sent while disengaged
constexpr uint32_t kAutopilotOffEvent = 65791;       // 0x100FF, sent while engaged
constexpr uint32_t kHeadingDownEvent = 65880;        // 0x10158
constexpr uint32_t kHeadingUpEvent = 65879;          // 0x10157
constexpr uint32_t kHdgButtonEvent = 65798;          // 0x10106
constexpr uint32_t kCourseDownEvent = 65662;         // 0x1007E
constexpr uint32_t kCourseUpEvent = 65663;           // 0x1007F
constexpr uint32_t kNavButtonEvent = 65729;          // 0x100C1
constexpr uint32_t kAprButtonEvent = 65724;          // 0x100BC
constexpr uint32_t kBcButtonEvent = 65728;           // 0x100C0
constexpr uint32_t kLvlButtonEvent = 65727;          // 0x100BF
constexpr uint32_t kYdButtonEvent = 65793;           // 0x10101

// What the disconnect sends after the flight director event (which it sends
// only while the director is on), in this order.
constexpr uint32_t kDisconnectSeries[] = {
    kAutopilotOffEvent,
    65819,  // 0x1011B
    65815,  // 0x10117
    65814,  // 0x10116
    65818,  // 0x1011A
    65817,  // 0x10119
    66070,  // 0x10216
    kMachSecondEvent,
    kIasSecondEvent,
    66104,  // 0x10238
};

// --- State words ---------------------------------------------------------------

int32_t power;                 // 1 when token 769 is exactly 1.0
int32_t speed_display_select;  // 0 the airspeed target shows, 1 the Mach target
int32_t disconnect_armed;      // 1 while a disconnect is pending; the OFF light's frame
int32_t disconnect_count;      // OFF light evaluations since arming, 0 ... 20
int32_t disconnect_firing;     // 1 only while the series is being sent

constexpr int32_t kDisconnectAfter = 20;  // OFF light evaluations

void derive_power_flag() { power = gauge::equals_one(avionics_power.value.number); }

void reset_state_words() {
  power = speed_display_select = disconnect_armed = disconnect_count = disconnect_firing = 0;
}

// --- Lights ----------------------------------------------------------------------

// A mode light lit by its own source token.
double light_rule(Element* element) {
  gauge::show_if(element, power != 0);
  return element->icon.source.value.number;
}

// The VERT. SPEED label has no token: its own value is 0, so it never lights.
double label_rule(Element* element) {
  gauge::show_if(element, power == 1);
  return element->icon.source.value.number;
}

void send_disconnect_series() {
  if (disconnect_firing == 1 && flight_director.value.number == 1.0) {
    gauge::trigger_key_event(kFlightDirectorEvent, 0);
  }
  for (uint32_t event : kDisconnectSeries) {
    if (disconnect_firing == 1) gauge::trigger_key_event(event, 0);
  }
  disconnect_firing = disconnect_armed = disconnect_count = 0;
}

// Runs at every evaluation, powered or not, so that a pending disconnect
// completes on a dark panel too. The light shows the armed word as it was
// when the evaluation began.
double off_light_rule(Element* element) {
  const int32_t frame = disconnect_armed;
  gauge::show_if(element, power != 0);
  if (power == 0) disconnect_firing = 0;
  if (disconnect_armed == 1) {
    if (disconnect_count <= kDisconnectAfter - 1) ++disconnect_count;
    if (disconnect_count == kDisconnectAfter) {
      disconnect_firing = 1;
      disconnect_armed = 0;
    } else {
      disconnect_firing = 0;
    }
  } else {
    disconnect_firing = 0;
  }
  if (disconnect_firing == 1) send_disconnect_series();
  return frame;
}

// --- Target strings ----------------------------------------------------------------

double show_number(Element* element, bool shown, const char* format, double value) {
  gauge::show_if(element, shown);
  gauge::set_text(element, format, value);
  return 0;
}

double course_target(Element* e) {
  return show_number(e, power != 0, "%03.0f", gauge::single(selected_course.value.number));
}

double heading_target(Element* e) {
  return show_number(e, power != 0, "%03.0f", gauge::single(heading_bug.value.number));
}

// A negative target, and a negative zero, shows as 000; NaN passes.
double airspeed_target_text(Element* e) {
  const double knots = gauge::single(airspeed_target.value.number);
  const bool shown = power != 0 && mach_hold.value.number != 1.0 && speed_display_select != 1;
  return show_number(e, shown, "%03.0f", knots <= 0.0 ? 0.0 : knots);
}

double mach_target_text(Element* e) {
  const bool shown = power != 0 && airspeed_hold.value.number != 1.0 && speed_display_select != 0;
  return show_number(e, shown, "%04.2f", gauge::single(mach_target.value.number));
}

double altitude_target_text(Element* e) {
  return show_number(e, power != 0, "%05.0f", gauge::single(altitude_target.value.number));
}

// The climb and descent strings share one box: exactly one shows while
// powered. A negative zero target is no descent and shows as +0000.
double climb_target(Element* e) {
  const double rate = vertical_speed_target.value.number;
  const double shown_rate = gauge::single(rate);
  return show_number(e, power != 0 && !(rate < 0.0), "+%04.0f", shown_rate == 0.0 ? 0.0 : shown_rate);
}

double descent_target(Element* e) {
  const double rate = vertical_speed_target.value.number;
  return show_number(e, rate < 0.0 && power == 1, "%05.0f", gauge::single(rate));
}

// --- Element chain -------------------------------------------------------------------

constexpr uint32_t kMagenta = 0xFF00FF;  // 0x00BBGGRR: red 255, green 0, blue 255
constexpr int32_t kTargetHeight = 42;

// A two-frame icon: frame 0 the grey label, frame 1 the label lit green.
constexpr Element two_frames(uint32_t bitmap, Point position, ElementCallback rule, uint32_t token,
                             Element* next) {
  return gauge::icon({.bitmap = bitmap, .position = position, .frames = 2, .callback = rule, .source = token},
                     next);
}
constexpr Element light(uint32_t bitmap, Point position, uint32_t token, Element* next) {
  return two_frames(bitmap, position, light_rule, token, next);
}

constexpr Element target(Point position, int32_t width, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {width, kTargetHeight},
                        .font = "Quartz",
                        .weight = 400,
                        .color = kMagenta,
                        .callback = callback},
                       next);
}

Element chain[] = {
    gauge::static_image(0x4800, {0, 0}, &chain[1]),
    light(0x2400, {27, 8}, kFlightDirector, &chain[2]),                  // FD
    light(0x3200, {27, 57}, kAutopilotMaster, &chain[3]),                // AP
    two_frames(0x3900, {27, 113}, off_light_rule, kNoToken, &chain[4]),  // OFF
    light(0x3400, {121, 57}, kNavHold, &chain[5]),                       // NAV
    light(0x2300, {196, 57}, kHeadingHold, &chain[6]),                   // HDG
    light(0x2800, {271, 8}, kApproachHold, &chain[7]),                   // APR
    light(0x3300, {271, 57}, kBackCourseHold, &chain[8]),                // B/C
    light(0x3000, {346, 8}, kWingLeveler, &chain[9]),                    // LVL
    light(0x3500, {346, 57}, kYawDamper, &chain[10]),                    // Y/D
    light(0x1800, {421, 57}, kAirspeedHold, &chain[11]),                 // IAS
    light(0x1500, {496, 57}, kMachHold, &chain[12]),                     // MCH
    light(0x2000, {571, 57}, kAltitudeHold, &chain[13]),                 // ALT
    target({132, 14}, 640, course_target, &chain[14]),
    target({206, 14}, 566, heading_target, &chain[15]),
    target({470, 14}, 302, airspeed_target_text, &chain[16]),
    target({465, 14}, 307, mach_target_text, &chain[17]),
    target({567, 14}, 205, altitude_target_text, &chain[18]),
    target({665, 14}, 107, climb_target, &chain[19]),
    target({665, 14}, 107, descent_target, &chain[20]),
    two_frames(0x4300, {669, 57}, label_rule, kNoToken, nullptr),  // VERT. SPEED
};
Element* const element_list[] = {&chain[0], nullptr};

// --- Click handlers ----------------------------------------------------------------------

template <uint32_t event>
int32_t send(const Point* /*position*/, uint32_t /*mouse_flags*/) {
  gauge::trigger_key_event(event, 0);
  return 0;
}

int32_t mach_button(const Point*, uint32_t) {
  gauge::trigger_key_event(kMachButtonEvent, 0);
  gauge::trigger_key_event(kMachSecondEvent, 0);
  speed_display_select = 1;
  return 0;
}

int32_t ias_button(const Point*, uint32_t) {
  gauge::trigger_key_event(kIasButtonEvent, 0);
  gauge::trigger_key_event(kIasSecondEvent, 0);
  speed_display_select = 0;
  return 0;
}

// The speed knob steps the Mach target while Mach hold is engaged, else the
// airspeed target.
int32_t speed_knob_down(const Point*, uint32_t) {
  gauge::trigger_key_event(mach_hold.value.number == 1.0 ? kMachDownEvent : kAirspeedDownEvent, 0);
  return 0;
}

int32_t speed_knob_up(const Point*, uint32_t) {
  gauge::trigger_key_event(mach_hold.value.number == 1.0 ? kMachUpEvent : kAirspeedUpEvent, 0);
  return 0;
}

// Engages or disengages on the master flag of the last update; any other
// value of the flag sends nothing.
int32_t ap_button(const Point*, uint32_t) {
  const double engaged = autopilot_master.value.number;
  if (engaged == 0.0) gauge::trigger_key_event(kAutopilotOnEvent, 0);
  if (engaged == 1.0) gauge::trigger_key_event(kAutopilotOffEvent, 0);
  return 0;
}

// Cancels a pending disconnect, or arms a new one; sends nothing itself.
int32_t off_button(const Point*, uint32_t) {
  if (disconnect_firing != 0 || disconnect_count != 0) {
    disconnect_armed = 0;
  } else {
    disconnect_armed = 1;
  }
  disconnect_count = 0;
  return 0;
}

constexpr MouseRect button(Box box, ClickHandler handler) {
  return gauge::child_rect(box, kCursorHand, kMouseLeftSingle, handler);
}
// Knob halves repeat while the button is held (flags 0x20200000).
constexpr MouseRect knob_down(Box box, ClickHandler handler) {
  return gauge::child_rect(box, kCursorDownArrow, kMouseLeftSingle | kMouseRepeat, handler);
}
constexpr MouseRect knob_up(Box box, ClickHandler handler) {
  return gauge::child_rect(box, kCursorUpArrow, kMouseLeftSingle | kMouseRepeat, handler);
}

// The heading knob's halves share the column x = 225; the left half, listed
// first, takes it.
const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Autopilot"),
    button({25, 7, 62, 43}, send<kFlightDirectorEvent>),           // FD
    button({494, 57, 62, 41}, mach_button),                        // MCH
    knob_down({456, 103, 30, 58}, speed_knob_down),                // speed knob, left half
    knob_up({487, 105, 29, 55}, speed_knob_up),                    // right half
    button({420, 57, 61, 43}, ias_button),                         // IAS
    button({569, 56, 62, 44}, send<kAltButtonEvent>),              // ALT
    knob_down({569, 104, 31, 56}, send<kAltitudeDownEvent>),       // altitude knob, left half
    knob_up({601, 106, 26, 53}, send<kAltitudeUpEvent>),           // right half
    knob_down({674, 102, 28, 59}, send<kVerticalSpeedDownEvent>),  // vertical-speed knob, left half
    knob_up({704, 105, 26, 53}, send<kVerticalSpeedUpEvent>),      // right half
    button({25, 56, 62, 42}, ap_button),                           // AP
    knob_down({196, 106, 30, 53}, send<kHeadingDownEvent>),        // heading knob, left half
    knob_up({225, 105, 26, 55}, send<kHeadingUpEvent>),            // right half
    button({195, 56, 61, 44}, send<kHdgButtonEvent>),              // HDG
    knob_down({123, 105, 28, 56}, send<kCourseDownEvent>),         // course knob, left half
    knob_up({152, 104, 25, 56}, send<kCourseUpEvent>),             // right half
    button({120, 57, 60, 43}, send<kNavButtonEvent>),              // NAV
    button({269, 8, 62, 42}, send<kAprButtonEvent>),               // APR
    button({269, 56, 63, 43}, send<kBcButtonEvent>),               // B/C
    button({344, 7, 62, 42}, send<kLvlButtonEvent>),               // LVL
    button({344, 56, 63, 43}, send<kYdButtonEvent>),               // Y/D
    button({26, 113, 60, 41}, off_button),                         // OFF
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = kVarCount, .update = derive_power_flag, .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_Autopilot", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
