/*
 * Turns the module variables into what the shared readouts show: a callback reads its token, shows
 * or hides its element by the power flag, then writes a text or returns a position or a frame. The
 * callbacks depend on `vars` and `power`, so derive_power_flag has to run after the variables are
 * refreshed and before the callbacks. After reset_state_words the elements stay hidden until the
 * next derivation, whatever the tokens hold.
 */
#include "modules/engine_display_common/engine_display.h"

namespace engine_display {

namespace {

constexpr double kFullTravel = 16384;
constexpr double kSpoilerDivisor = 273;
constexpr double kFlapDivisor = 409.6;
constexpr double kRadiansToDegrees = 57.29578;

constexpr std::array<ModuleVar, kMainVarCount> every_variable() {
  std::array<ModuleVar, kMainVarCount> records{};
  for (std::size_t i = 0; i < kMainVarCount; ++i) records[i] = gauge::var(kTokens[i]);
  return records;
}

int32_t further_words[2];  // kept with the power flag and reset with it at the first draw

// The callbacks here serve both displays, so they read only tokens that the
// reduced display declares too.
template <uint32_t Token>
double shared_token() {
  // Looking the token up among the first 53 slots makes a wrong choice a compile error: 700 stands
  // just behind them, so naming it here would not build.
  return token<Token, kReducedVarCount>();
}

// A readout clamped to [0, high] shows a negative zero as 0, not "-0".
double without_negative_zero(double value) { return value + 0.0; }

double spoiler_position(Element* element, double spoiler) {
  return clamped_position(element, powered(), spoiler, 0, kFullTravel);
}

// 0, 10, 20, 30 or 40 from the whole part of handle / 409.6.
double flap_detent(double handle) {
  // A handle of 6000 gives 14.6, whole part 14, and so detent 10. Negative handles fall into the
  // first case and give 0.
  int32_t degrees = gauge::whole(handle / kFlapDivisor);
  if (degrees <= 9) return 0;
  if (degrees <= 19) return 10;
  if (degrees <= 29) return 20;
  if (degrees <= 39) return 30;
  return 40;
}

// Rounds to single precision before limiting, so the limits must be single-precision values too.
// For example, 0.1 radians becomes about 5.73 degrees.
double trim_degrees(double radians, double limit) {
  double degrees = gauge::single(kRadiansToDegrees * radians);
  if (degrees > limit) degrees = limit;
  if (degrees < -limit) degrees = -limit;
  return degrees;
}

// The order of the tests decides the overlaps: 9.5 starts as UP and is overridden by TRNST, and
// 16374.5 passes through TRNST to DOWN. Every ordinary number meets one of the tests, so the
// element's own value remains only for a NaN.
double gear_box(Element* element, double gear) {
  gauge::show_if(element, powered());
  double frame = gear < 10 ? kGearUp : element->icon.source.value.number;
  if (gear > 9 && gear < 16375) frame = kGearTransit;
  if (gear > 16374) frame = kGearDown;
  return frame;
}

}  // namespace

std::array<ModuleVar, kMainVarCount> vars = every_variable();

const MouseRect mouse_rects[4] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("EICAS"),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

int32_t power;

bool powered() { return power == 1; }

void derive_power_flag() { power = gauge::equals_one(shared_token<kAvionicsPower>()); }
void reset_state_words() { power = further_words[0] = further_words[1] = 0; }

// The text is written even while the element is hidden, so it is already current when the element
// is shown again.
void number(Element* element, bool shown, double value, const char* format) {
  gauge::show_if(element, shown);
  gauge::set_text(element, format, gauge::single(value));
}

void clamped_number(Element* element, bool shown, double value, double high, const char* format) {
  gauge::show_if(element, shown);
  double shown_value = without_negative_zero(gauge::clamp(gauge::single(value), 0, high));
  gauge::set_text(element, format, shown_value);
}

double clamped_position(Element* element, bool shown, double value, double low, double high) {
  gauge::show_if(element, shown);
  return gauge::clamp(value, low, high);
}

void positive_trim(Element* element, int32_t power_flag, double radians, double limit) {
  double degrees = trim_degrees(radians, limit);
  gauge::show_if(element, power_flag != 0 && degrees >= 0);
  // A negative zero counts as not negative and shows as +00.0.
  gauge::set_text(element, "+%04.1f", degrees + 0.0);
}

// The minus sign comes from the number itself and counts in the width of five: -0.1 radians reads
// "-05.7", as wide as its positive partner.
void negative_trim(Element* element, int32_t power_flag, double radians, double limit) {
  double degrees = trim_degrees(radians, limit);
  gauge::show_if(element, power_flag == 1 && degrees < 0);
  gauge::set_text(element, "%05.1f", degrees);
}

// TRNST is tested last and therefore wins the overlap: 16374.5 is first set to DOWN, then to
// TRNST. Swapping the two tests would turn this into gear_box.
double gear_box_transit_last(Element* element, bool shown, double gear) {
  gauge::show_if(element, shown);
  double frame = gear < 10 ? kGearUp : element->icon.source.value.number;
  if (gear > 16374) frame = kGearDown;
  if (gear > 9 && gear < 16375) frame = kGearTransit;
  return frame;
}

// --- Callbacks both displays use -----------------------------------------------

double bar_x(Element* e) {
  gauge::show_if(e, powered());
  // Sliders and moving bars keep their x source in different members, so the element's kind must
  // pick the one to read.
  return e->kind == kSlider ? e->slider.source_x.value.number : e->moving.source_x.value.number;
}

double spoiler_number(Element* e) {
  // Full travel gives 16384 / 273 = 60.01, shown as "60".
  number(e, powered(), shared_token<kRightSpoilerBar>() / kSpoilerDivisor, "%02.0f");
  return 0;
}
double spoiler_pointer(Element* e) { return spoiler_position(e, shared_token<kSpoilerPointers>()); }
double left_spoiler_bar(Element* e) { return spoiler_position(e, shared_token<kLeftSpoilerBar>()); }
double right_spoiler_bar(Element* e) { return spoiler_position(e, shared_token<kRightSpoilerBar>()); }

double flap_number(Element* e) {
  // Shows the handle's continuous position, while flap_pointer stands at a detent: a handle of
  // 6000 reads "15" with the pointer at 10.
  number(e, powered(), shared_token<kFlapHandle>() / kFlapDivisor, "%02.0f");
  return 0;
}
double flap_pointer(Element* e) {
  gauge::show_if(e, powered());
  return flap_detent(shared_token<kFlapHandle>());
}
double flap_bar(Element* e) { return clamped_position(e, powered(), shared_token<kFlapBar>(), 0, 40); }

double elevator_trim_positive(Element* e) {
  positive_trim(e, power, shared_token<kElevatorTrim>(), kElevatorRudderTrimLimit);
  return 0;
}
double elevator_trim_negative(Element* e) {
  negative_trim(e, power, shared_token<kElevatorTrim>(), kElevatorRudderTrimLimit);
  return 0;
}

double gear_box_332(Element* e) { return gear_box(e, shared_token<kGear332>()); }
double gear_box_333(Element* e) { return gear_box(e, shared_token<kGear333>()); }
double gear_box_334(Element* e) { return gear_box(e, shared_token<kGear334>()); }

double water_rudder_box(Element* e) {
  gauge::show_if(e, powered());
  // The token is passed on as the frame without clamping or rounding.
  return shared_token<kWaterRudder>();
}

}  // namespace engine_display
