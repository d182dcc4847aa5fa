#include "engine_display.h"

namespace engine_display {

namespace {

constexpr double kFullTravel = 16384;
constexpr double kSpoilerDivisor = 273;
constexpr double kFlapDivisor = 409.6;
constexpr double kRadiansToDegrees = 57.29578;

// A readout clamped to [0, high] shows a negative zero as 0, not "-0".
double without_negative_zero(double value) { return value + 0.0; }

}  // namespace

void number(Element* element, bool shown, double value, const char* format) {
  gauge::show_if(element, shown);
  gauge::set_text(element, format, gauge::single(value));
}

void clamped_number(Element* element, bool shown, double value, double high, const char* format) {
  gauge::show_if(element, shown);
  double shown_value = without_negative_zero(gauge::clamp(gauge::single(value), 0, high));
  gauge::set_text(element, format, shown_value);
}

void caption_row(Element* element, bool shown, const char* format) {
  number(element, shown, element->string.sources[0].value.number, format);
}

double own_x(Element* element, bool shown) {
  gauge::show_if(element, shown);
  return element->kind == kSlider ? element->slider.source_x.value.number
                                  : element->moving.source_x.value.number;
}

double clamped_position(Element* element, bool shown, double value, double low, double high) {
  gauge::show_if(element, shown);
  return gauge::clamp(value, low, high);
}

void spoiler_number(Element* element, bool shown, double spoiler) {
  number(element, shown, spoiler / kSpoilerDivisor, "%02.0f");
}

double spoiler_position(Element* element, bool shown, double spoiler) {
  return clamped_position(element, shown, spoiler, 0, kFullTravel);
}

void flap_number(Element* element, bool shown, double handle) {
  number(element, shown, handle / kFlapDivisor, "%02.0f");
}

double flap_detent(double handle) {
  int32_t degrees = gauge::whole(handle / kFlapDivisor);
  if (degrees <= 9) return 0;
  if (degrees <= 19) return 10;
  if (degrees <= 29) return 20;
  if (degrees <= 39) return 30;
  return 40;
}

double flap_pointer(Element* element, bool shown, double handle) {
  gauge::show_if(element, shown);
  return flap_detent(handle);
}

double flap_bar(Element* element, bool shown, double flap) {
  return clamped_position(element, shown, flap, 0, 40);
}

double trim_degrees(double radians, double limit) {
  double degrees = gauge::single(kRadiansToDegrees * radians);
  if (degrees > limit) degrees = limit;
  if (degrees < -limit) degrees = -limit;
  return degrees;
}

void positive_trim(Element* element, int32_t power, double radians, double limit) {
  double degrees = trim_degrees(radians, limit);
  gauge::show_if(element, power != 0 && degrees >= 0);
  // A negative zero counts as not negative and shows as +00.0.
  gauge::set_text(element, "+%04.1f", degrees + 0.0);
}

void negative_trim(Element* element, int32_t power, double radians, double limit) {
  double degrees = trim_degrees(radians, limit);
  gauge::show_if(element, power == 1 && degrees < 0);
  gauge::set_text(element, "%05.1f", degrees);
}

double gear_box(Element* element, bool shown, double gear) {
  gauge::show_if(element, shown);
  double frame = gear < 10 ? kGearUp : element->icon.source.value.number;
  if (gear > 9 && gear < 16375) frame = kGearTransit;
  if (gear > 16374) frame = kGearDown;
  return frame;
}

double gear_box_transit_last(Element* element, bool shown, double gear) {
  gauge::show_if(element, shown);
  double frame = gear < 10 ? kGearUp : element->icon.source.value.number;
  if (gear > 16374) frame = kGearDown;
  if (gear > 9 && gear < 16375) frame = kGearTransit;
  return frame;
}

double water_rudder_box(Element* element, bool shown, double water_rudder) {
  gauge::show_if(element, shown);
  return water_rudder;
}

}  // namespace engine_display
