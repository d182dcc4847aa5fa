// Clock: local time, Z time and the date in red digits in the dark display
// window, straight from the simulator's clock tokens, shown only while the
// avionics are powered. The fields of a line are separate strings side by
// side; the minutes and seconds formats carry the colons.
#include "framework/gauge.h"

namespace {

constexpr uint32_t kLocalHours = 3;
constexpr uint32_t kLocalMinutes = 4;
constexpr uint32_t kSeconds = 5;  // shown on both time lines
constexpr uint32_t kZuluHours = 6;
constexpr uint32_t kZuluMinutes = 7;
constexpr uint32_t kDateFirst = 745;
constexpr uint32_t kDateSecond = 746;
constexpr uint32_t kDateYear = 747;
constexpr uint32_t kAvionicsPower = 769;

// The references below bind to these entries by index, so a new variable belongs at the end, or
// the references after it must be renumbered.
ModuleVar vars[] = {
    gauge::var(kLocalHours), gauge::var(kLocalMinutes), gauge::var(kSeconds),
    gauge::var(kZuluHours),  gauge::var(kZuluMinutes),  gauge::var(kDateFirst),
    gauge::var(kDateSecond), gauge::var(kDateYear),     gauge::var(kAvionicsPower),
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
ModuleVar& local_hours_var = vars[0];
ModuleVar& local_minutes_var = vars[1];
ModuleVar& seconds_var = vars[2];
ModuleVar& zulu_hours_var = vars[3];
ModuleVar& zulu_minutes_var = vars[4];
ModuleVar& date_first_var = vars[5];
ModuleVar& date_second_var = vars[6];
ModuleVar& date_year_var = vars[7];
ModuleVar& avionics_power = vars[8];

// Written by the two hook functions near the end and read by show_field for each field.
int32_t power;  // whole part of token 769

// One field: the token's value in single precision, shown while powered.
double show_field(Element* element, const ModuleVar& source, const char* format) {
  // Narrowing comes before formatting and can change the digits: 58.4999999 becomes 58.5 in single
  // precision and prints as ":59".
  double value = gauge::single(source.value.number);
  // Only exactly 1 shows the field: a token of 1.7 has the whole part 1 and shows it, while 2 or
  // 0.999 hides it.
  gauge::show_if(element, power == 1);
  // Set even while hidden, so the text is already current when power returns.
  gauge::set_text(element, format, value);
  return 0;
}

// The width in the format is a minimum: 9 gives "L 09", and a value with more digits is printed in
// full.
double local_hours(Element* e) { return show_field(e, local_hours_var, "L %02.0f"); }
double local_minutes(Element* e) { return show_field(e, local_minutes_var, ":%02.0f"); }
double local_seconds(Element* e) { return show_field(e, seconds_var, ":%02.0f"); }
double zulu_hours(Element* e) { return show_field(e, zulu_hours_var, "Z %02.0f"); }
double zulu_minutes(Element* e) { return show_field(e, zulu_minutes_var, ":%02.0f"); }
double zulu_seconds(Element* e) { return show_field(e, seconds_var, ":%02.0f"); }
double date_first(Element* e) { return show_field(e, date_first_var, "%02.0f"); }
double date_second(Element* e) { return show_field(e, date_second_var, "%02.0f"); }
double date_year(Element* e) { return show_field(e, date_year_var, "%04.0f"); }

constexpr const char* kFont = "Quartz";
constexpr int32_t kWeight = 400;
// Red is the low byte, the order of a Windows COLORREF.
constexpr uint32_t kRed = 0x0000FF;
constexpr int32_t kBoxHeight = 42;

// Callers choose the width so that each box ends at x 343, for example 171 + 172 or 265 + 78.
constexpr Element field(Point position, int32_t width, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {width, kBoxHeight},
                        .font = kFont,
                        .weight = kWeight,
                        .color = kRed,
                        .callback = callback},
                       next);
}

// Each element names its successor by index, so inserting a field means relinking its neighbours;
// the last one ends the chain with nullptr.
Element chain[] = {
    gauge::static_image(0x1300, {0, 0}, &chain[1]),  field({171, 22}, 172, local_hours, &chain[2]),
    field({226, 22}, 117, local_minutes, &chain[3]), field({265, 22}, 78, local_seconds, &chain[4]),
    field({171, 48}, 172, zulu_hours, &chain[5]),    field({226, 48}, 117, zulu_minutes, &chain[6]),
    field({265, 48}, 78, zulu_seconds, &chain[7]),   field({171, 74}, 172, date_first, &chain[8]),
    field({211, 74}, 132, date_second, &chain[9]),   field({253, 74}, 90, date_year, nullptr),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::tooltip_rect("Clock"),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

// Has to run before the field callbacks of a cycle, or they would act on the previous flag.
void derive_power_flag() { power = gauge::whole(avionics_power.value.number); }
// Zero counts as unpowered, so fields stay hidden until the flag is next derived.
void reset_power_flag() { power = 0; }

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = kVarCount, .update = derive_power_flag, .first_draw_reset = reset_power_flag};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_Clock", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
