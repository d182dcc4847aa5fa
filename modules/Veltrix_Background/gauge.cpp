// Panel background: the bezel that frames the displays. One static image, no
// callbacks, no module variables, no switches.
#include "framework/gauge.h"

namespace {

Element chain[] = {
    gauge::static_image(0x1400, {0, 0}),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_Background", element_list, mouse_rects, gauge::service<hooks>, nullptr, 0);
