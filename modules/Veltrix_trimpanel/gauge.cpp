// Trim panel: a horizontal toggle switch, a rotary knob marked RUD and a
// vertical rocker switch, all spring-loaded. A press on either side of a
// control sends that direction's trim key event and shows the control
// deflected; the picture springs back to centre when the simulator clock
// (token 1) reaches the expiry count set by the last press, exactly.
#include "framework/gauge.h"

namespace {

constexpr uint32_t kClock = 1;
constexpr double kSpringBackAfter = 10.0;  // clock units from the last press

// Indications, also the icon frames: the toggle switch and the knob show
// left and right, the rocker down and up.
constexpr int32_t kCentre = 0;
constexpr int32_t kLeft = 1;
constexpr int32_t kRight = 2;
constexpr int32_t kDown = 1;
constexpr int32_t kUp = 2;

// The simulator's trim key events, one per control side.
constexpr uint32_t kRudKnobLeftEvent = 66278;   // 0x102E6
constexpr uint32_t kRudKnobRightEvent = 66279;  // 0x102E7
constexpr uint32_t kToggleLeftEvent = 66276;    // 0x102E4
constexpr uint32_t kToggleRightEvent = 66277;   // 0x102E5
constexpr uint32_t kRockerUpEvent = 65615;      // 0x1004F
constexpr uint32_t kRockerDownEvent = 65607;    // 0x10047

ModuleVar vars[] = {gauge::var(kClock)};
ModuleVar& sim_clock = vars[0];

// State words: one indication and one expiry count per control.
struct Control {
  int32_t indication;
  int32_t expiry;  // clock value at which the indication ends
};
Control toggle_switch;
Control rud_knob;
Control rocker_switch;

// The handler of one control side, run at the press and at every repeat:
// the expiry first, then the indication, then the side's key event.
template <Control& control, int32_t indication, uint32_t event>
int32_t press(const Point* /*position*/, uint32_t /*mouse_flags*/) {
  control.expiry = gauge::whole(kSpringBackAfter + sim_clock.value.number);
  control.indication = indication;
  gauge::trigger_key_event(event, 0);
  return 0;
}

// The control centres only at the update where the clock equals its expiry.
void spring_back(Control& control) {
  if (sim_clock.value.number == static_cast<double>(control.expiry)) control = Control{kCentre, 0};
}

double toggle_switch_position(Element*) { return toggle_switch.indication; }
double rud_knob_position(Element*) { return rud_knob.indication; }
double rocker_switch_position(Element*) { return rocker_switch.indication; }

Element chain[] = {
    gauge::static_image(0x2200, {0, 0}, &chain[1]),
    gauge::icon({.bitmap = 0x1800, .position = {6, 33}, .frames = 3, .callback = toggle_switch_position},
                &chain[2]),
    gauge::icon({.bitmap = 0x1900, .position = {86, 17}, .frames = 3, .callback = rud_knob_position},
                &chain[3]),
    gauge::icon({.bitmap = 0x2100, .position = {183, 28}, .frames = 3, .callback = rocker_switch_position}),
};
Element* const element_list[] = {&chain[0], nullptr};

// A control side: its handler runs at the press and at every repeat while
// the button is held (flags 0x20200000).
constexpr MouseRect side(Box box, Cursor cursor, ClickHandler handler) {
  return gauge::child_rect(box, cursor, kMouseLeftSingle | kMouseRepeat, handler);
}

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Trim Panel"),
    side({89, 18, 24, 63}, kCursorDownArrow, press<rud_knob, kLeft, kRudKnobLeftEvent>),
    side({122, 19, 26, 61}, kCursorUpArrow, press<rud_knob, kRight, kRudKnobRightEvent>),
    side({13, 30, 23, 45}, kCursorDownArrow, press<toggle_switch, kLeft, kToggleLeftEvent>),
    side({36, 27, 21, 50}, kCursorUpArrow, press<toggle_switch, kRight, kToggleRightEvent>),
    side({174, 20, 47, 28}, kCursorUpArrow, press<rocker_switch, kUp, kRockerUpEvent>),
    side({174, 51, 49, 25}, kCursorDownArrow, press<rocker_switch, kDown, kRockerDownEvent>),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

void end_press_indications() {
  spring_back(rud_knob);
  spring_back(toggle_switch);
  spring_back(rocker_switch);
}

void reset_state_words() { toggle_switch = rud_knob = rocker_switch = Control{kCentre, 0}; }

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = 1, .update = end_press_indications, .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_trimpanel", element_list, mouse_rects, gauge::service<hooks>, vars, 1);
