// Load factor, angle of attack and wind: the small display beside the
// primary flight display. Three dials (g from -6 to +10, angle of attack
// from 0 to 1.0, a wind rose whose arrow shows the wind relative to the
// nose, with the wind speed and direction as numbers) under a header row
// with the outside and total air temperatures.
//
// Two power conditions: the faces, the wind, the labels and the
// non-negative temperatures show while the power flag is non-zero; the
// negative temperatures and the two bar pointers only while it equals 1.
#include "framework/gauge.h"

namespace {

constexpr uint32_t kWindDirection = 344;  // degrees
constexpr uint32_t kAvionicsPower = 769;
constexpr uint32_t kWindSpeed = 343;
constexpr uint32_t kHeading = 84;  // degrees
constexpr uint32_t kOutsideAirTemperature = 800;
constexpr uint32_t kTotalAirTemperature = 350;  // shown x 256
constexpr uint32_t kAngleOfAttack = 349;        // 0 to 32767, 32767 = 0 on the dial
constexpr uint32_t kLoadFactor = 351;           // g x 624
// Refreshed with the others, but nothing on this display reads them.
constexpr uint32_t kUnreadFirst = 605;
constexpr uint32_t kUnreadSecond = 606;

ModuleVar vars[] = {
    gauge::var(kWindDirection),
    gauge::var(kAvionicsPower),
    gauge::var(kWindSpeed),
    gauge::var(kHeading),
    gauge::var(kOutsideAirTemperature),
    gauge::var(kTotalAirTemperature),
    gauge::var(kAngleOfAttack),
    gauge::var(kLoadFactor),
    gauge::var(kUnreadFirst),
    gauge::var(kUnreadSecond),
};
constexpr std::size_t kVarCount = sizeof vars / sizeof vars[0];
const ModuleVar& wind_direction_var = vars[0];
const ModuleVar& avionics_power = vars[1];
const ModuleVar& wind_speed_var = vars[2];
const ModuleVar& heading_var = vars[3];
const ModuleVar& outside_air_var = vars[4];
const ModuleVar& total_air_var = vars[5];
const ModuleVar& angle_of_attack_var = vars[6];
const ModuleVar& load_factor_var = vars[7];

int32_t power;  // whole part of token 769

bool powered() { return power != 0; }
bool powered_exactly() { return power == 1; }

// One readout: the value in single precision, formatted, shown by `shown`.
double readout(Element* e, bool shown, double value, const char* format) {
  gauge::show_if(e, shown);
  gauge::set_text(e, format, gauge::single(value));
  return 0;
}

// --- Dial faces and wind ------------------------------------------------------------

// The faces (frame 0) while powered, the blank frame otherwise.
double dial_faces_frame(Element* e) {
  gauge::set_bright(e);
  return powered() ? 0 : 1;
}

double wind_speed_readout(Element* e) { return readout(e, powered(), wind_speed_var.value.number, "%03.0f"); }
double wind_direction_readout(Element* e) {
  return readout(e, powered(), wind_direction_var.value.number, "%03.0f");
}

// The wind relative to the nose, -360 to 360, not wrapped: the needle's
// full-turn table reads -340 as 20.
double wind_arrow(Element* e) {
  gauge::show_if(e, powered());
  return wind_direction_var.value.number - heading_var.value.number;
}

// --- Temperatures -------------------------------------------------------------------

// A signed pair split on the sign of the single-precision value: the
// positive string shows 0 and above (a negative zero as +0), the negative
// string below 0 and only while the power flag is exactly 1.
double positive_temperature(Element* e, double value, const char* format) {
  const double shown = gauge::single(value);
  gauge::show_if(e, powered() && shown >= 0);
  gauge::set_text(e, format, shown + 0.0);
  return 0;
}
double negative_temperature(Element* e, double value, const char* format) {
  const double shown = gauge::single(value);
  gauge::show_if(e, powered_exactly() && shown < 0);
  gauge::set_text(e, format, shown);
  return 0;
}

double total_air() { return total_air_var.value.number * 256; }

double outside_air_positive(Element* e) {
  return positive_temperature(e, outside_air_var.value.number, "+%04.1f");
}
double outside_air_negative(Element* e) {
  return negative_temperature(e, outside_air_var.value.number, "%05.1f");
}
double total_air_positive(Element* e) { return positive_temperature(e, total_air(), "+%03.0f"); }
double total_air_negative(Element* e) { return negative_temperature(e, total_air(), "%04.0f"); }

// Labels: the word, then the element's own value (0) placed past the box.
double outside_air_label(Element* e) {
  return readout(e, powered(), e->string.sources[0].value.number,
                 "OAT                                                        %3.0f");
}
double total_air_label(Element* e) {
  return readout(e, powered(), e->string.sources[0].value.number, "TAT            %3.0f");
}

// --- Pointers -----------------------------------------------------------------------

// 0 at token 32767, 100 (the 1.0 mark) at token 0; no clamp.
double angle_of_attack_pointer(Element* e) {
  gauge::show_if(e, powered_exactly());
  return (1 - angle_of_attack_var.value.number / 32767) * 100;
}

double load_factor_pointer(Element* e) {
  gauge::show_if(e, powered_exactly());
  return gauge::clamp(load_factor_var.value.number / 624, -6, 10);
}

// --- Definition ---------------------------------------------------------------------

constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF871C;  // RGB 1C87FF

constexpr Element text(Point position, Size box, uint32_t colour, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = box,
                        .font = "Quartz",
                        .weight = 400,
                        .color = colour,
                        .callback = callback},
                       next);
}

Element chain[] = {
    gauge::static_image(0x1300, {0, 0}, &chain[1]),
    gauge::icon({.bitmap = 0x1500, .position = {0, 0}, .frames = 2, .callback = dial_faces_frame}, &chain[2]),
    text({75, 214}, {141, 36}, kWhite, wind_speed_readout, &chain[3]),
    text({75, 238}, {141, 36}, kGreen, wind_direction_readout, &chain[4]),
    gauge::needle({.bitmap = 0x1800,
                   .pivot = {90, 239},
                   .offset = {55, 7},
                   .table = {{91, 185, 0, 0}, {90, 185, 360, 0}},
                   .points = 2,
                   .callback = wind_arrow},
                  &chain[5]),
    text({45, 0}, {171, 36}, kWhite, outside_air_positive, &chain[6]),
    text({45, 0}, {171, 36}, kWhite, outside_air_negative, &chain[7]),
    text({2, 1}, {214, 36}, kBlue, outside_air_label, &chain[8]),
    text({162, 0}, {54, 36}, kWhite, total_air_positive, &chain[9]),
    text({162, 0}, {54, 36}, kWhite, total_air_negative, &chain[10]),
    text({118, 1}, {98, 36}, kBlue, total_air_label, &chain[11]),
    gauge::needle({.bitmap = 0x1900,
                   .pivot = {209, 142},
                   .offset = {0, 5},
                   .table = {{195, 194, 0, 0}, {194, 89, 100, 0}},
                   .points = 2,
                   .callback = angle_of_attack_pointer},
                  &chain[12]),
    gauge::needle({.bitmap = 0x2000,
                   .pivot = {89, 97},
                   .offset = {0, 5},
                   .table = {{90, 153, -6, 0}, {35, 98, 0, 0}, {139, 70, 10, 0}},
                   .points = 3,
                   .callback = load_factor_pointer},
                  nullptr),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

void derive_power_flag() { power = gauge::whole(avionics_power.value.number); }
void reset_power_flag() { power = 0; }

constexpr gauge::ModuleHooks hooks = {
    .vars = vars, .var_count = kVarCount, .update = derive_power_flag, .first_draw_reset = reset_power_flag};

}  // namespace

GaugeHeader gauge::module_gauge =
    gauge::header("Veltrix_G_AOA_Wind", element_list, mouse_rects, gauge::service<hooks>, vars, kVarCount);
