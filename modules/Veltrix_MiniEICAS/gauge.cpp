// Reduced engine-indication display, 159 x 338: the spoiler and flap column,
// the elevator trim pair, the gear boxes and the water-rudder box of the
// main display, computed by the same rules from the same tokens, for a
// second place in the panel. Dark while the avionics are unpowered.
#include "framework/gauge.h"

#include "modules/engine_display_common/engine_display.h"

namespace {

namespace ed = engine_display;

// --- Module variables -----------------------------------------------------------

// The first 53 records of the common variable table: the update refreshes
// only these. The table and the power flag are this module's own (the common
// library is linked into each display).
constexpr std::size_t kVarCount = ed::kReducedVarCount;

// --- Callbacks ------------------------------------------------------------------

// The scale face is frame 1 here (frame 0 is the 6 x 6 black frame); always
// drawn.
double face_overlay(Element* e) {
  gauge::set_bright(e);
  return ed::powered() ? 1 : 0;
}

// The second box of token 332 takes the transit step last.
double gear_box_332_transit_last(Element* e) {
  return ed::gear_box_transit_last(e, ed::powered(), ed::token<ed::kGear332, kVarCount>());
}

// Caption rows: the caption, the stored run of spaces, "%.0f".
constexpr auto kSpoilerFlapsCaption = gauge::caption_format<91>("SPOILER  FLAPS");
constexpr auto kTrimCaption = gauge::caption_format<137>("TRIM");
constexpr auto kElevatorCaption = gauge::caption_format<161>("ELEV.\xB0");
constexpr auto kGearCaption = gauge::caption_format<108>("GEAR");

// --- Definition -----------------------------------------------------------------

// The chain in drawing order. Row k (numbered in its comment) is element k;
// it names chain[k], element k + 1, as the element drawn after it.
// clang-format off
Element chain[] = {
    gauge::static_image(0x1200, {0, 0}, &chain[1]),                                                // 1
    ed::box(0x1300, {0, 0}, 2, face_overlay, &chain[2]),                                           // 2
    ed::value_string({33, 25}, 128, ed::spoiler_number, &chain[3]),                                // 3
    ed::pointer(0x3400, {2, 123}, ed::kSpoilerScale, ed::bar_x, ed::spoiler_pointer, &chain[4]),   // 4
    ed::bar(0x100, {17, 56}, 0, 16384, ed::bar_x, ed::left_spoiler_bar, &chain[5]),                // 5
    ed::pointer(0x3500, {76, 123}, ed::kSpoilerScale, ed::bar_x, ed::spoiler_pointer, &chain[6]),  // 6
    ed::bar(0x1700, {68, 56}, 9, 16384, ed::bar_x, ed::right_spoiler_bar, &chain[7]),              // 7
    ed::value_string({112, 25}, 49, ed::flap_number, &chain[8]),                                   // 8
    ed::pointer(0x3200, {99, 50}, ed::kFlapScale, ed::bar_x, ed::flap_pointer, &chain[9]),         // 9
    ed::bar(0x1400, {113, 56}, 40, 0, ed::bar_x, ed::flap_bar, &chain[10]),                        // 10
    ed::value_string({95, 171}, 66, ed::elevator_trim_positive, &chain[11], 100),                  // 11
    ed::value_string({97, 171}, 64, ed::elevator_trim_negative, &chain[12]),                       // 12
    ed::box(0x6400, {2, 237}, 3, ed::gear_box_332, &chain[13]),                                    // 13
    ed::box(0x1600, {85, 237}, 3, gear_box_332_transit_last, &chain[14]),                          // 14
    ed::box(0x6500, {2, 271}, 3, ed::gear_box_333, &chain[15]),                                    // 15
    ed::box(0x6600, {85, 271}, 3, ed::gear_box_334, &chain[16]),                                   // 16
    ed::box(0x4000, {43, 306}, 2, ed::water_rudder_box, &chain[17]),                               // 17
    ed::caption_string({2, 0}, 159, ed::caption_row<kSpoilerFlapsCaption>, &chain[18]),            // 18
    ed::caption_string({56, 147}, 105, ed::caption_row<kTrimCaption>, &chain[19]),                 // 19
    ed::caption_string({2, 173}, 159, ed::caption_row<kElevatorCaption>, &chain[20]),              // 20
    ed::caption_string({54, 204}, 107, ed::caption_row<kGearCaption>, nullptr),                    // 21
};
// clang-format on
static_assert(std::size(chain) == 21);
Element* const element_list[] = {&chain[0], nullptr};

constexpr gauge::ModuleHooks hooks = ed::module_hooks(kVarCount);

}  // namespace

GaugeHeader gauge::module_gauge = gauge::header("Veltrix_MiniEICAS", element_list, ed::mouse_rects,
                                                gauge::service<hooks>, ed::vars.data(), kVarCount);
