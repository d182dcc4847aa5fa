// Trim panel: a horizontal toggle switch, a rotary knob marked RUD and a
// vertical rocker switch, all spring-loaded. A press on either side of a
// control sends that direction's trim key event and shows the control
// deflected; the picture springs back to centre when the simulator clock
// (token 1) reaches the expiry count set by the last press, exactly.
#include "gauge.h"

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
int32_t toggle_indication;
int32_t toggle_expiry;
int32_t rud_indication;
int32_t rud_expiry;
int32_t rocker_indication;
int32_t rocker_expiry;

// One press (and every repeat) on a control side.
void press(int32_t& indication, int32_t& expiry, int32_t side, uint32_t event) {
  expiry = gauge::whole(kSpringBackAfter + sim_clock.value.number);
  indication = side;
  gauge::trigger_key_event(event, 0);
}

// The control centres only at the update where the clock equals its expiry.
void spring_back(int32_t& indication, int32_t& expiry) {
  if (sim_clock.value.number == static_cast<double>(expiry)) {
    indication = kCentre;
    expiry = 0;
  }
}

int32_t rud_left(const Point*, uint32_t) {
  press(rud_indication, rud_expiry, kLeft, kRudKnobLeftEvent);
  return 0;
}
int32_t rud_right(const Point*, uint32_t) {
  press(rud_indication, rud_expiry, kRight, kRudKnobRightEvent);
  return 0;
}
int32_t toggle_left(const Point*, uint32_t) {
  press(toggle_indication, toggle_expiry, kLeft, kToggleLeftEvent);
  return 0;
}
int32_t toggle_right(const Point*, uint32_t) {
  press(toggle_indication, toggle_expiry, kRight, kToggleRightEvent);
  return 0;
}
int32_t rocker_up(const Point*, uint32_t) {
  press(rocker_indication, rocker_expiry, kUp, kRockerUpEvent);
  return 0;
}
int32_t rocker_down(const Point*, uint32_t) {
  press(rocker_indication, rocker_expiry, kDown, kRockerDownEvent);
  return 0;
}

double toggle_switch_position(Element*) { return toggle_indication; }
double rud_knob_position(Element*) { return rud_indication; }
double rocker_switch_position(Element*) { return rocker_indication; }

Element chain[] = {
    gauge::static_image(0x2200, {0, 0}, &chain[1]),
    gauge::icon({.bitmap = 0x1800, .position = {6, 33}, .frames = 3, .callback = toggle_switch_position},
                &chain[2]),
    gauge::icon({.bitmap = 0x1900, .position = {86, 17}, .frames = 3, .callback = rud_knob_position},
                &chain[3]),
    gauge::icon({.bitmap = 0x2100, .position = {183, 28}, .frames = 3, .callback = rocker_switch_position}),
};
Element* const element_list[] = {&chain[0], nullptr};

constexpr uint32_t kPressAndRepeat = kMouseLeftSingle | kMouseRepeat;  // 0x20200000

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Trim Panel"),
    gauge::child_rect({89, 18, 24, 63}, kCursorDownArrow, kPressAndRepeat, rud_left),
    gauge::child_rect({122, 19, 26, 61}, kCursorUpArrow, kPressAndRepeat, rud_right),
    gauge::child_rect({13, 30, 23, 45}, kCursorDownArrow, kPressAndRepeat, toggle_left),
    gauge::child_rect({36, 27, 21, 50}, kCursorUpArrow, kPressAndRepeat, toggle_right),
    gauge::child_rect({174, 20, 47, 28}, kCursorUpArrow, kPressAndRepeat, rocker_up),
    gauge::child_rect({174, 51, 49, 25}, kCursorDownArrow, kPressAndRepeat, rocker_down),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

void end_press_indications() {
  spring_back(rud_indication, rud_expiry);
  spring_back(toggle_indication, toggle_expiry);
  spring_back(rocker_indication, rocker_expiry);
}

void reset_state_words() {
  toggle_indication = toggle_expiry = 0;
  rud_indication = rud_expiry = 0;
  rocker_indication = rocker_expiry = 0;
}

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = 1, .update = end_press_indications, .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_trimpanel", element_list, mouse_rects, gauge::service<hooks>, vars, 1);
