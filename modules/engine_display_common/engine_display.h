// What the engine-indication display and its reduced twin share: the token
// list they declare, the module variable table and the power flag, the
// service hooks, the string steps of their readouts, and the callbacks of
// the readouts both of them show (spoiler and flap column, elevator trim
// pair, gear and water-rudder boxes, caption rows).
//
// This library is linked into each of the two modules, so each module has
// its own variable table and state words; a display declares the first
// `var_count` records of the table and refreshes only those.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/gauge.h"

namespace engine_display {

// --- Tokens --------------------------------------------------------------------

// The main display's module variables in declaration order (the update
// refreshes them in this order). 0 is an empty slot without a token. The
// reduced display declares the first kReducedVarCount of them.
inline constexpr uint32_t kTokens[] = {
    631, 650, 561, 571, 567, 577, 562, 572, 791, 638, 657, 61,  328, 329, 352, 769, 0,   750, 626,
    645, 128, 163, 627, 646, 624, 643, 644, 642, 304, 305, 303, 752, 751, 907, 326, 325, 327, 350,
    800, 783, 787, 785, 332, 333, 334, 734, 764, 763, 761, 732, 762, 832, 903, 700, 403, 404,
};
inline constexpr std::size_t kMainVarCount = 56;
inline constexpr std::size_t kReducedVarCount = 53;  // up to and including 903
static_assert(std::size(kTokens) == kMainVarCount);
static_assert(kTokens[kReducedVarCount - 1] == 903);

// The tokens the displays read, by role.
inline constexpr uint32_t kAvionicsPower = 769;  // powered when exactly 1
inline constexpr uint32_t kN1 = 626;             // percent
inline constexpr uint32_t kN1Marker = 128;       // 0 .. 16384
inline constexpr uint32_t kItt = 631;            // degrees Rankine
inline constexpr uint32_t kRpm = 700;
inline constexpr uint32_t kTorque = 404;
inline constexpr uint32_t kN2 = 627;                 // percent
inline constexpr uint32_t kEgt = 567;                // degrees Rankine
inline constexpr uint32_t kOilTemperature = 561;     // degrees Rankine
inline constexpr uint32_t kOilPressure = 562;        // pounds per square foot
inline constexpr uint32_t kGeneratorVoltage = 761;   // volts
inline constexpr uint32_t kGeneratorCurrent = 762;   // amperes
inline constexpr uint32_t kHydraulicPressure = 732;  // pounds per square foot
inline constexpr uint32_t kFuelFlow = 638;           // pounds per hour
inline constexpr uint32_t kFuelQuantity = 791;       // over the fuel flow: hours
inline constexpr uint32_t kGroundSpeed = 832;        // metres per second
inline constexpr uint32_t kLeftTank = 304;           // gallons, 0 .. 225
inline constexpr uint32_t kRightTank = 303;
inline constexpr uint32_t kSpoilerPointers = 325;  // 0 .. 16384
inline constexpr uint32_t kLeftSpoilerBar = 326;   // 0 .. 16384
inline constexpr uint32_t kRightSpoilerBar = 327;  // 0 .. 16384, also the spoiler number
inline constexpr uint32_t kFlapHandle = 328;       // 0 .. 16384
inline constexpr uint32_t kFlapBar = 907;          // 0 .. 40
inline constexpr uint32_t kElevatorTrim = 783;     // radians
inline constexpr uint32_t kRudderTrim = 787;
inline constexpr uint32_t kAileronTrim = 785;
inline constexpr uint32_t kGear332 = 332;  // gear positions, 0 .. 16384
inline constexpr uint32_t kGear333 = 333;
inline constexpr uint32_t kGear334 = 334;
inline constexpr uint32_t kWaterRudder = 903;     // 0 up, 1 down
inline constexpr uint32_t kBatteryVoltage = 752;  // volts
inline constexpr uint32_t kLoadCurrent = 751;     // amperes

// Where `token` stands among the first `count` tokens; a token that a
// display does not declare does not compile.
constexpr std::size_t slot(uint32_t token, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (token != 0 && kTokens[i] == token) return i;
  throw "token not declared by this display";
}

// --- Module variables and state words ------------------------------------------

// The module variable records of every token, in declaration order.
extern std::array<ModuleVar, kMainVarCount> vars;

// The current value of `Token`, which must stand among the first `Count`
// tokens: a display's own callbacks name its count.
template <uint32_t Token, std::size_t Count>
double token() {
  constexpr std::size_t at = slot(Token, Count);
  return vars[at].value.number;
}

// The power flag: 1 when token 769 is exactly 1.0, else 0. Derived at every
// update; cleared, with two further state words, at the first draw.
extern int32_t power;

bool powered();  // the power flag is 1

void derive_power_flag();
void reset_state_words();

// The service hooks of a display that declares the first `var_count`
// variables.
constexpr gauge::ModuleHooks module_hooks(std::size_t var_count) {
  return {.vars = vars.data(),
          .var_count = var_count,
          .update = derive_power_flag,
          .first_draw_reset = reset_state_words};
}

// The mouse rectangles of both displays: the "EICAS" tooltip over the whole
// gauge and no click areas.
extern const MouseRect mouse_rects[4];

// --- Constants -----------------------------------------------------------------

inline constexpr uint32_t kWhite = 0xFFFFFF;      // value strings
inline constexpr uint32_t kLabelBlue = 0xFF871C;  // captions: red 28, green 135, blue 255
inline constexpr const char* kValueFont = "Quartz";
inline constexpr const char* kLabelFont = "Glass Gauge";
inline constexpr int32_t kValueBoxHeight = 36;
inline constexpr int32_t kLabelBoxHeight = 32;

// A value string: "Quartz" white, box height 36, reaching past the gauge's
// right edge by two pixels (each element names its box width).
constexpr Element value_string(Point position, int32_t width, ElementCallback callback, Element* next,
                               int32_t weight = 400) {
  return gauge::string({.position = position,
                        .box = {width, kValueBoxHeight},
                        .font = kValueFont,
                        .weight = weight,
                        .color = kWhite,
                        .callback = callback},
                       next);
}

// A caption string: "Glass Gauge" blue, box height 32.
constexpr Element caption_string(Point position, int32_t width, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {width, kLabelBoxHeight},
                        .font = kLabelFont,
                        .weight = 400,
                        .color = kLabelBlue,
                        .callback = callback},
                       next);
}

// A dial needle: pivot (5,5) in its bitmap, a two-point table.
constexpr Element dial_needle(uint32_t bitmap, Point pivot, NeedlePoint zero, NeedlePoint full,
                              ElementCallback callback, Element* next) {
  return gauge::needle({.bitmap = bitmap,
                        .pivot = pivot,
                        .offset = {5, 5},
                        .table = {zero, full},
                        .points = 2,
                        .callback = callback},
                       next);
}
constexpr NeedlePoint at(int32_t x, int32_t y, double value) { return NeedlePoint{x, y, value, 0}; }

// A bar: a moving strip (bitmap) behind its mask (bitmap + 1), moved along y
// between the two stored bounds; the x range is (0, 0).
constexpr Element bar(uint32_t bitmap, Point position, double first_bound, double second_bound,
                      ElementCallback callback_x, ElementCallback callback_y, Element* next) {
  return gauge::moving({.bitmap = bitmap,
                        .position = position,
                        .range_x = {0, 0},
                        .range_y = {first_bound, second_bound},
                        .callback_x = callback_x,
                        .callback_y = callback_y},
                       next);
}

// A pointer: a slider moving y value x scale pixels down; the x scale is 0.
constexpr Element pointer(uint32_t bitmap, Point position, double scale_y, ElementCallback callback_x,
                          ElementCallback callback_y, Element* next) {
  return gauge::slider({.bitmap = bitmap,
                        .position = position,
                        .scale_x = 0,
                        .scale_y = scale_y,
                        .callback_x = callback_x,
                        .callback_y = callback_y},
                       next);
}
// The pointers' y scales: the spoiler pointers move up to 73 pixels up
// (-0.00445556640625), the flap pointer 18.25 pixels down per 10 degrees.
inline constexpr double kSpoilerScale = -73.0 / 16384;
inline constexpr double kFlapScale = 1.825;

// A boxed word or face overlay: an icon of `frames` frames.
constexpr Element box(uint32_t bitmap, Point position, uint32_t frames, ElementCallback callback,
                      Element* next) {
  return gauge::icon({.bitmap = bitmap, .position = position, .frames = frames, .callback = callback}, next);
}

// Trim limits, single-precision values of 99.99 and 99.9.
inline constexpr double kElevatorRudderTrimLimit = static_cast<double>(99.99F);
inline constexpr double kAileronTrimLimit = static_cast<double>(99.9F);

// --- String steps --------------------------------------------------------------

// A readout: `value` (computed in double precision) rounded to single
// precision and formatted; the standard rule with `shown`.
void number(Element* element, bool shown, double value, const char* format);

// The same with the value clamped to [0, high] after the rounding; `high` is
// a single-precision bound.
void clamped_number(Element* element, bool shown, double value, double high, const char* format);

// A caption row: the element's own value formatted with `Format` (a
// gauge::caption_format), so that only the caption lies inside the box; the
// standard rule with the power flag.
template <const auto& Format>
double caption_row(Element* element) {
  number(element, powered(), element->string.sources[0].value.number, Format.data());
  return 0;
}

// --- Positions -----------------------------------------------------------------

// `value` limited to [low, high] in double precision; the standard rule.
double clamped_position(Element* element, bool shown, double value, double low, double high);

// --- Trim pairs ----------------------------------------------------------------

// The positive string of a trim pair: 57.29578 x radians in single precision,
// limited to [-limit, limit] (upper bound first); shown while the power flag
// is set and the trim is not negative; "+%04.1f".
void positive_trim(Element* element, int32_t power_flag, double radians, double limit);

// The negative string: shown while the power flag is 1 and the trim is
// negative; "%05.1f". Both strings write their text whether shown or not.
void negative_trim(Element* element, int32_t power_flag, double radians, double limit);

// --- Gear boxes ----------------------------------------------------------------

// Frames of the boxed words.
inline constexpr double kGearDown = 0;
inline constexpr double kGearTransit = 1;
inline constexpr double kGearUp = 2;

// The steps of the gear boxes below with the last two taken in the other
// order, so that 16374 < G < 16375 shows TRNST.
double gear_box_transit_last(Element* element, bool shown, double gear);

// --- Callbacks both displays use -----------------------------------------------
// Each applies the standard rule with the power flag (the trim pair its own).

// The x value of every bar and pointer: its own x value (it has no x source,
// so 0).
double bar_x(Element* e);

// Spoiler number: token 327 / 273, no clamp, "%02.0f".
double spoiler_number(Element* e);
// Spoiler pointers (token 325) and bars (326, 327): the token limited to
// [0, 16384].
double spoiler_pointer(Element* e);
double left_spoiler_bar(Element* e);
double right_spoiler_bar(Element* e);

// Flap number: flap handle / 409.6, no clamp, "%02.0f".
double flap_number(Element* e);
// Flap pointer: the detent of the handle, 0, 10, 20, 30 or 40 from the whole
// part of handle / 409.6 (below 10 gives 0, 40 and above gives 40).
double flap_pointer(Element* e);
// Flap bar: token 907 limited to [0, 40].
double flap_bar(Element* e);

// Elevator trim pair, limit the single-precision value of 99.99.
double elevator_trim_positive(Element* e);
double elevator_trim_negative(Element* e);

// Gear boxes of tokens 332, 333 and 334: start with UP below 10 or with the
// element's own value, then TRNST for 9 < G < 16375, then DOWN above 16374.
// G <= 9 gives UP, 9 < G <= 16374 TRNST, G > 16374 DOWN.
double gear_box_332(Element* e);
double gear_box_333(Element* e);
double gear_box_334(Element* e);

// Water-rudder box: token 903 itself is the frame (0 UP, 1 DOWN).
double water_rudder_box(Element* e);

}  // namespace engine_display
