// Water rudder knob: shown low or high from the simulator's water rudder
// state; a click sends the water rudder key event.
#include "framework/gauge.h"

namespace {

constexpr uint32_t kWaterRudderState = 903;
constexpr uint32_t kWaterRudderEvent = 66482;  // 0x103B2

// The knob frame is the icon's own source value, converted by the host.
double own_source_value(Element* element) { return element->icon.source.value.number; }

int32_t toggle_water_rudder(const Point*, uint32_t) {
  gauge::trigger_key_event(kWaterRudderEvent, 0);
  return 0;
}

Element chain[] = {
    gauge::static_image(0x1300, {0, 0}, &chain[1]),
    gauge::icon({.bitmap = 0x2000,
                 .position = {0, 0},
                 .frames = 2,
                 .callback = own_source_value,
                 .source = kWaterRudderState}),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Water Rudder"),
    gauge::child_rect({1, 0, 26, 37}, kCursorHand, kMouseLeftSingle, toggle_water_rudder),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_waterrudder", element_list, mouse_rects, gauge::service<hooks>, nullptr, 0);
