// Parking brake handle: shown in or pulled from the simulator's parking brake
// position; a click sends the parking brake key event.
#include "framework/gauge.h"

namespace {

constexpr uint32_t kParkingBrakePosition = 323;
constexpr uint32_t kParkingBrakeEvent = 65752;  // 0x100D8
constexpr double kPulledAbove = 25000.0;

ModuleVar vars[] = {gauge::var(kParkingBrakePosition)};
ModuleVar& brake_position = vars[0];

// Handle pulled and turned (frame 1) above the threshold; an unordered
// comparison (NaN) shows it in.
double parking_brake_frame(Element*) { return brake_position.value.number > kPulledAbove ? 1.0 : 0.0; }

int32_t toggle_parking_brake(const Point*, uint32_t) {
  gauge::trigger_key_event(kParkingBrakeEvent, 0);
  return 0;
}

Element chain[] = {
    gauge::static_image(0x100, {0, 0}, &chain[1]),
    gauge::icon({.bitmap = 0x1100, .position = {0, 0}, .frames = 2, .callback = parking_brake_frame}),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Parking Brake"),
    gauge::child_rect({7, 6, 73, 54}, kCursorHand, kMouseLeftSingle, toggle_parking_brake),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {.vars = vars, .var_count = 1};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_parkbrake", element_list, mouse_rects, gauge::service<hooks>, vars, 1);
