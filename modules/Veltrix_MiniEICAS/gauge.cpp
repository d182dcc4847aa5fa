// Reduced engine-indication display, 159 x 338: the spoiler and flap column,
// the elevator trim pair, the gear boxes and the water-rudder box of the
// main display, computed by the same rules from the same tokens, for a
// second place in the panel. Dark while the avionics are unpowered.
#include "gauge.h"

#include "engine_display.h"

namespace {

namespace ed = engine_display;

// --- Module variables and state words ------------------------------------------

// The first 53 of the main display's variables, in the same order.
constexpr std::size_t kVarCount = ed::kReducedVarCount;
std::array<ModuleVar, kVarCount> vars = ed::variables<kVarCount>();

// The current value of one of this display's tokens.
template <uint32_t Token>
double token() {
  return vars[ed::slot(Token, kVarCount)].value.number;
}

int32_t power;             // 1 when token 769 is exactly 1.0, else 0
int32_t further_words[2];  // kept with the power flag and reset with it at the first draw

bool powered() { return power == 1; }

void derive_power_flag() { power = gauge::equals_one(token<ed::kAvionicsPower>()); }
void reset_state_words() { power = further_words[0] = further_words[1] = 0; }

// --- Callbacks ------------------------------------------------------------------

// The scale face is frame 1 here (frame 0 is the 6 x 6 black frame); always
// drawn.
double face_overlay(Element* e) {
  gauge::set_bright(e);
  return powered() ? 1 : 0;
}

// The x value of every bar and pointer: its own, 0.
double bar_x(Element* e) { return ed::own_x(e, powered()); }

double spoiler_number(Element* e) {
  ed::spoiler_number(e, powered(), token<ed::kRightSpoilerBar>());
  return 0;
}
double spoiler_pointer(Element* e) {
  return ed::spoiler_position(e, powered(), token<ed::kSpoilerPointers>());
}
double left_spoiler_bar(Element* e) {
  return ed::spoiler_position(e, powered(), token<ed::kLeftSpoilerBar>());
}
double right_spoiler_bar(Element* e) {
  return ed::spoiler_position(e, powered(), token<ed::kRightSpoilerBar>());
}
double flap_number(Element* e) {
  ed::flap_number(e, powered(), token<ed::kFlapHandle>());
  return 0;
}
double flap_pointer(Element* e) { return ed::flap_pointer(e, powered(), token<ed::kFlapHandle>()); }
double flap_bar(Element* e) { return ed::flap_bar(e, powered(), token<ed::kFlapBar>()); }

double elevator_trim_positive(Element* e) {
  ed::positive_trim(e, power, token<ed::kElevatorTrim>(), ed::kElevatorRudderTrimLimit);
  return 0;
}
double elevator_trim_negative(Element* e) {
  ed::negative_trim(e, power, token<ed::kElevatorTrim>(), ed::kElevatorRudderTrimLimit);
  return 0;
}

double gear_box_332(Element* e) { return ed::gear_box(e, powered(), token<ed::kGear332>()); }
// The second box of token 332 takes the transit step last.
double gear_box_332_transit_last(Element* e) {
  return ed::gear_box_transit_last(e, powered(), token<ed::kGear332>());
}
double gear_box_333(Element* e) { return ed::gear_box(e, powered(), token<ed::kGear333>()); }
double gear_box_334(Element* e) { return ed::gear_box(e, powered(), token<ed::kGear334>()); }
double water_rudder_box(Element* e) { return ed::water_rudder_box(e, powered(), token<ed::kWaterRudder>()); }

// Caption rows: the caption, the stored run of spaces, "%.0f".
constexpr auto kSpoilerFlapsCaption = ed::caption_format<91>("SPOILER  FLAPS");
constexpr auto kTrimCaption = ed::caption_format<137>("TRIM");
constexpr auto kElevatorCaption = ed::caption_format<161>("ELEV.\xB0");
constexpr auto kGearCaption = ed::caption_format<108>("GEAR");

template <const auto& Format>
double caption_row(Element* e) {
  ed::caption_row(e, powered(), Format.data());
  return 0;
}

// --- Definition -----------------------------------------------------------------

// The chain in drawing order. Row k (numbered in its comment) is element k;
// it names chain[k], element k + 1, as the element drawn after it.
// clang-format off
Element chain[] = {
    gauge::static_image(0x1200, {0, 0}, &chain[1]),                                                    // 1
    ed::box(0x1300, {0, 0}, 2, face_overlay, &chain[2]),                                               // 2
    ed::value_string({33, 25}, 128, spoiler_number, &chain[3]),                                        // 3
    ed::pointer(0x3400, {2, 123}, ed::kSpoilerPointerScale, bar_x, spoiler_pointer, &chain[4]),        // 4
    ed::bar(0x100, {17, 56}, 0, 16384, bar_x, left_spoiler_bar, &chain[5]),                            // 5
    ed::pointer(0x3500, {76, 123}, ed::kSpoilerPointerScale, bar_x, spoiler_pointer, &chain[6]),       // 6
    ed::bar(0x1700, {68, 56}, 9, 16384, bar_x, right_spoiler_bar, &chain[7]),                          // 7
    ed::value_string({112, 25}, 49, flap_number, &chain[8]),                                           // 8
    ed::pointer(0x3200, {99, 50}, ed::kFlapPointerScale, bar_x, flap_pointer, &chain[9]),              // 9
    ed::bar(0x1400, {113, 56}, 40, 0, bar_x, flap_bar, &chain[10]),                                    // 10
    ed::value_string({95, 171}, 66, elevator_trim_positive, &chain[11], 100),                          // 11
    ed::value_string({97, 171}, 64, elevator_trim_negative, &chain[12]),                               // 12
    ed::box(0x6400, {2, 237}, 3, gear_box_332, &chain[13]),                                            // 13
    ed::box(0x1600, {85, 237}, 3, gear_box_332_transit_last, &chain[14]),                              // 14
    ed::box(0x6500, {2, 271}, 3, gear_box_333, &chain[15]),                                            // 15
    ed::box(0x6600, {85, 271}, 3, gear_box_334, &chain[16]),                                           // 16
    ed::box(0x4000, {43, 306}, 2, water_rudder_box, &chain[17]),                                       // 17
    ed::caption_string({2, 0}, 159, caption_row<kSpoilerFlapsCaption>, &chain[18]),                    // 18
    ed::caption_string({56, 147}, 105, caption_row<kTrimCaption>, &chain[19]),                         // 19
    ed::caption_string({2, 173}, 159, caption_row<kElevatorCaption>, &chain[20]),                      // 20
    ed::caption_string({54, 204}, 107, caption_row<kGearCaption>, nullptr),                            // 21
};
// clang-format on
static_assert(std::size(chain) == 21);
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("EICAS"),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

constexpr gauge::ModuleHooks hooks = {.vars = vars.data(),
                                      .var_count = kVarCount,
                                      .update = derive_power_flag,
                                      .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge = gauge::header("Veltrix_MiniEICAS", element_list, mouse_rects,
                                                gauge::service<hooks>, vars.data(), kVarCount);
