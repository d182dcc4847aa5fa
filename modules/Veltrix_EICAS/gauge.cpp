// Engine-indication display, 660 x 484: four dials with needle and number
// (N1 with its triangular marker, ITT, RPM, TRQ), the engine and system
// column, fuel flow, endurance, range and tanks, the spoiler and flap column,
// the trim pairs, the gear and water-rudder boxes and the electrical values.
// It shows nothing but black while the avionics are unpowered: the face
// overlay switches to its blank frame and every other element hides.
#include "framework/gauge.h"

#include <cmath>

#include "modules/engine_display_common/engine_display.h"

namespace {

namespace ed = engine_display;

// --- Module variables and power flag --------------------------------------------

// Every variable of the common table; the table and the power flag are this
// module's own (the common library is linked into each display).
constexpr std::size_t kVarCount = ed::kMainVarCount;

// The current value of one of this display's tokens.
template <uint32_t Token>
double token() {
  // Binds the table size once so that callers name only the token. The same kVarCount goes into
  // the module hooks and the header below, which keeps the reader and the published table at one
  // length.
  return ed::token<Token, kVarCount>();
}

using ed::power;
using ed::powered;

// --- Conversions ----------------------------------------------------------------

// Degrees Rankine to degrees Celsius, in this order.
double celsius(double rankine) { return ((rankine - 459.7) - 32) * 0.5556; }
// Pounds per square foot to pounds per square inch, as the display scales it.
double psi(double psf) { return 0.00694 * psf; }

// Endurance in hours, unrounded and unclamped.
double endurance() { return token<ed::kFuelQuantity>() / token<ed::kFuelFlow>(); }
// Range in kilometres from the endurance and the ground speed.
double range_km() { return endurance() * 3.6 * token<ed::kGroundSpeed>(); }

// The float nearest 99.99 is slightly smaller, about 99.989998, and still prints as "99.99". An
// endurance of 19999 / 200 = 99.995 is past it and is held there, so the row keeps its five
// characters.
constexpr double kEnduranceLimit = static_cast<double>(99.99F);

// --- Face overlay and dials -----------------------------------------------------

// The scale face (frame 0) while powered, the 6 x 6 black frame otherwise;
// always drawn.
double face_overlay(Element* e) {
  // Runs on every call, powered or not, and there is no show_if here: this element stays visible
  // and changes its frame instead of hiding.
  gauge::set_bright(e);
  // The result picks one of the box's two bitmaps, 0x4900 for 0 and 0x4901 for 1. With the small
  // frame selected, the black background of element 1 is what fills the display.
  return powered() ? 0 : 1;
}

// The number callbacks deliver their result as text written into the element, so they return a
// constant 0. Here 58.5 gives "059", while -5 gives "000" and 200 gives "110".
double n1_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kN1>(), 110, "%03.0f");
  return 0;
}
// Passes the token on without limits, unlike the other dial needles: at 150 the needle value is
// 150 while the number beside it stops at 110. The needle table in the chain is calibrated from 0
// to 120.
double n1_needle(Element* e) {
  gauge::show_if(e, powered());
  return token<ed::kN1>();
}
// Runs on its own scale, where 16384 is the second calibration point in the chain, and not on the
// percentage scale of the N1 needle. Only the lower end is bounded: -5 becomes 0, but 20000 passes
// unchanged, and so does a NaN, because it fails the comparison.
double n1_marker(Element* e) {
  gauge::show_if(e, powered());
  double marker = token<ed::kN1Marker>();
  return marker < 0 ? 0 : marker;
}
// The limit applies after the conversion, so it is in Celsius: 1000 Rankine is 508.3 x 0.5556 =
// 282.4 and prints "282", while 2700 gives about 1227 and prints "1100". The format's width is a
// minimum, so a fourth digit fits.
double itt_number(Element* e) {
  ed::clamped_number(e, powered(), celsius(token<ed::kItt>()), 1100, "%03.0f");
  return 0;
}
// Stops at 1200, the end of the needle table, and not at the number's 1100. Between the two the
// needle keeps moving while the number stands still.
double itt_needle(Element* e) {
  return ed::clamped_position(e, powered(), celsius(token<ed::kItt>()), 0, 1200);
}
// The number has twice the range of its needle, so 3000 reads "3000" while the needle already
// rests at 2500.
double rpm_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kRpm>(), 5000, "%04.0f");
  return 0;
}
// 2500 is the last point of the needle table in the chain; change the two together, or the
// needle's stop no longer matches the end of its scale.
double rpm_needle(Element* e) { return ed::clamped_position(e, powered(), token<ed::kRpm>(), 0, 2500); }
double trq_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kTorque>(), 8000, "%04.0f");
  return 0;
}
// Number and needle share the limit 8000, so they reach their end together; 9000 gives "8000" and
// a needle value of 8000.
double trq_needle(Element* e) { return ed::clamped_position(e, powered(), token<ed::kTorque>(), 0, 8000); }

// --- Engine and system column ---------------------------------------------------

double n2_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kN2>(), 110, "%03.0f");
  return 0;
}
// The limit of 999 holds the row to three digits: 5000 Rankine is about 2505 Celsius and shows
// "999".
double egt_number(Element* e) {
  ed::clamped_number(e, powered(), celsius(token<ed::kEgt>()), 999, "%03.0f");
  return 0;
}
// Two digits only: 600 Rankine is 108.3 x 0.5556 = 60.2 and shows "60", and anything hotter than
// 99 Celsius reads "99".
double oil_temperature_number(Element* e) {
  ed::clamped_number(e, powered(), celsius(token<ed::kOilTemperature>()), 99, "%02.0f");
  return 0;
}
// Scaled first, then limited: 4000 x 0.00694 = 27.76 shows "28", and 20000 would be 138.8 but
// shows "99".
double oil_pressure_number(Element* e) {
  ed::clamped_number(e, powered(), psi(token<ed::kOilPressure>()), 99, "%02.0f");
  return 0;
}
// No limit applies, so the sign and extra digits come through. The format pads with zeros to at
// least four characters: 5 gives "05.0", -3.2 gives "-3.2" and 1000 grows to "1000.0".
double generator_voltage_number(Element* e) {
  ed::number(e, powered(), token<ed::kGeneratorVoltage>(), "%04.1f");
  return 0;
}
double generator_current_number(Element* e) {
  ed::number(e, powered(), token<ed::kGeneratorCurrent>(), "%04.1f");
  return 0;
}
// Scaled but not limited: 2000 x 0.00694 = 13.88 shows "0014", and -1000 shows "-007" because the
// sign counts towards the four characters.
double hydraulic_pressure_number(Element* e) {
  ed::number(e, powered(), psi(token<ed::kHydraulicPressure>()), "%04.0f");
  return 0;
}

// --- Fuel -----------------------------------------------------------------------

double fuel_flow_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kFuelFlow>(), 9999, "%04.0f");
  return 0;
}
// The bar ends at 1600, matching its range in the chain, while the number runs on to 9999. Both
// limits affect the display only: endurance() divides by the raw flow, so a quantity of 2000 at a
// flow of 12000 still gives 0.17 hours.
double fuel_flow_bar(Element* e) {
  return ed::clamped_position(e, powered(), token<ed::kFuelFlow>(), 0, 1600);
}
// Endurance and range are quotients: no fuel and no flow (0 / 0), or an
// endless endurance standing still (infinity x 0), give no number at all,
// which the rows show as dashes the width of the field rather than "nan".
void fuel_reading(Element* e, double value, double high, const char* format, const char* no_reading) {
  // Must come before the clamp, since a NaN compares false with both bounds. Infinity is not
  // caught here and goes on to the limit: 2000 / 0 shows "99.99", whereas 0 / 0 shows dashes.
  if (std::isnan(value)) {
    // This path returns before clamped_number, which is otherwise given the power state, so the
    // dashes need their own visibility rule to disappear when power is off.
    gauge::show_if(e, powered());
    gauge::set_text(e, no_reading, 0);
    return;
  }
  // A negative quotient ends at the lower bound: 2000 / -100 = -20 hours shows "00.00".
  ed::clamped_number(e, powered(), value, high, format);
}
// For example 1700 / 380 = 4.4737 shows "04.47". The dashes keep the decimal point in the column
// where the format puts it.
double endurance_number(Element* e) {
  fuel_reading(e, endurance(), kEnduranceLimit, "%05.2f", "--.--");
  return 0;
}
// Uses the unlimited endurance, so the range can exceed what the endurance row suggests. With 2000
// / 400 = 5 hours and a ground speed of 60, 5 x 3.6 x 60 = 1080 shows "01080". Standing still with
// no flow is infinity x 0, hence dashes here beside an endurance of "99.99".
double range_km_number(Element* e) {
  fuel_reading(e, range_km(), 99999, "%05.0f", "-----");
  return 0;
}
// Converts before limiting, so this row stays exact after the kilometre row has stopped: 150000 km
// reads "99999" there and "80994" here. A NaN survives the multiplication and still gives dashes.
double range_nm_number(Element* e) {
  fuel_reading(e, range_km() * 0.5399568, 99999, "%05.0f", "-----");
  return 0;
}
// Number and bar of a tank share the limits 0 and 225, so they agree at both ends: 300 gives "225"
// and a full bar, -1 gives "000" and an empty one.
double left_tank_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kLeftTank>(), 225, "%03.0f");
  return 0;
}
double right_tank_number(Element* e) {
  ed::clamped_number(e, powered(), token<ed::kRightTank>(), 225, "%03.0f");
  return 0;
}
double left_tank_bar(Element* e) {
  return ed::clamped_position(e, powered(), token<ed::kLeftTank>(), 0, 225);
}
double right_tank_bar(Element* e) {
  return ed::clamped_position(e, powered(), token<ed::kRightTank>(), 0, 225);
}

// --- Trim pairs -----------------------------------------------------------------

double rudder_trim_positive(Element* e) {
  // Takes the power flag itself, not the result of powered(). Both halves of a pair are evaluated
  // for the same token and occupy nearly the same box, so the sign must hide one of them. 0.1
  // radians shows "+05.7" here and hides the negative half; zero, even a negative zero, belongs to
  // this half.
  ed::positive_trim(e, power, token<ed::kRudderTrim>(), ed::kElevatorRudderTrimLimit);
  return 0;
}
// Shown only for values below zero: -0.1 radians gives "-05.7". Token and limit must match those
// of the positive half, or the pair could show both strings or neither. A NaN is neither sign and
// hides both.
double rudder_trim_negative(Element* e) {
  ed::negative_trim(e, power, token<ed::kRudderTrim>(), ed::kElevatorRudderTrimLimit);
  return 0;
}
// Has its own limit, 99.9 degrees, where the rudder pair uses 99.99. At 10 radians, about 573
// degrees, this row shows "+99.9" while the rudder's limit rounds up to "+100.0" at one decimal.
double aileron_trim_positive(Element* e) {
  ed::positive_trim(e, power, token<ed::kAileronTrim>(), ed::kAileronTrimLimit);
  return 0;
}
double aileron_trim_negative(Element* e) {
  ed::negative_trim(e, power, token<ed::kAileronTrim>(), ed::kAileronTrimLimit);
  return 0;
}

// --- Electrical values ----------------------------------------------------------

double battery_voltage_number(Element* e) {
  // Padded with spaces to five characters, unlike the zero-padded generator rows: 24.5 gives "
  // 24.5" and 100 gives "100.0". There is no limit, so 1234.5 takes six characters.
  ed::number(e, powered(), token<ed::kBatteryVoltage>(), "%5.1f");
  return 0;
}
double load_current_number(Element* e) {
  ed::number(e, powered(), token<ed::kLoadCurrent>(), "%5.1f");
  return 0;
}

// --- Caption rows ---------------------------------------------------------------

// Each row's format: the caption, the stored run of spaces, "%.0f". The
// degree sign is the Windows-1252 byte 0xB0.
constexpr auto kN1Caption = gauge::caption_format<130>("N1");
// Each format is a constant of its own so that it can be the template argument of caption_row in
// the chain, which gives each row its own callback.
constexpr auto kIttCaption = gauge::caption_format<135>("ITT");
constexpr auto kRpmCaption = gauge::caption_format<134>("RPM");
constexpr auto kTrqCaption = gauge::caption_format<101>("TRQ");
constexpr auto kN2Caption = gauge::caption_format<123>("N2");
constexpr auto kEgtCaption = gauge::caption_format<124>("EGT");
// The literal is split because a hexadecimal escape takes in every hex digit that follows: written
// together, the C would become part of the escape. The other degree captions end at the sign and
// need no split.
constexpr auto kOilTemperatureCaption = gauge::caption_format<120>(
    "OIL \xB0"
    "C");
constexpr auto kOilPressureCaption = gauge::caption_format<112>("OIL PR");
constexpr auto kGeneratorVoltageCaption = gauge::caption_format<105>("GEN VOLT");
constexpr auto kGeneratorCurrentCaption = gauge::caption_format<123>("GEN AMPS");
// The template argument counts the spaces. This is the longest row: 8 caption characters, 139
// spaces and the one digit of a printed 0 make 148 characters.
constexpr auto kHydraulicPressureCaption = gauge::caption_format<139>("HYDR. PR");
constexpr auto kFuelFlowCaption = gauge::caption_format<69>("FUEL PPH");
constexpr auto kRangeCaption = gauge::caption_format<61>("RANGE");
constexpr auto kHoursCaption = gauge::caption_format<70>("HR");
constexpr auto kKilometresCaption = gauge::caption_format<74>("KM");
constexpr auto kNauticalMilesCaption = gauge::caption_format<81>("NM");
constexpr auto kQuantityCaption = gauge::caption_format<75>("QUANT. GAL");
// The two spaces inside the caption belong to its text and are not part of the 15 that follow it.
constexpr auto kSpoilerFlapsCaption = gauge::caption_format<15>("SPOILER  FLAPS");
constexpr auto kTrimCaption = gauge::caption_format<31>("TRIM");
constexpr auto kElevatorCaption = gauge::caption_format<38>("ELEV.\xB0");
constexpr auto kRudderCaption = gauge::caption_format<35>("RUDD.\xB0");
constexpr auto kAileronCaption = gauge::caption_format<38>("AILER.\xB0");
constexpr auto kGearCaption = gauge::caption_format<40>("GEAR");
constexpr auto kBatteryCaption = gauge::caption_format<34>("BATT V.");
constexpr auto kLoadCaption = gauge::caption_format<26>("LOAD A.");

// --- Definition -----------------------------------------------------------------

using ed::at;

// The chain in drawing order. Row k (numbered in its comment) is element k;
// it names chain[k], element k + 1, as the element drawn after it.
// clang-format off
Element chain[] = {
    gauge::static_image(0x3800, {0, 0}, &chain[1]),                                                    // 1
    ed::box(0x4900, {0, 0}, 2, face_overlay, &chain[2]),                                               // 2
    ed::value_string({90, 25}, 572, n1_number, &chain[3]),                                             // 3
    ed::dial_needle(0x6100, {74, 77}, at(128, 101, 0), at(74, 22, 120), n1_needle, &chain[4]),         // 4
    ed::dial_needle(0x1600, {74, 77}, at(128, 101, 0), at(40, 36, 16384), n1_marker, &chain[5]),       // 5
    ed::value_string({218, 25}, 444, itt_number, &chain[6]),                                           // 6
    ed::dial_needle(0x1800, {203, 77}, at(257, 100, 0), at(203, 22, 1200), itt_needle, &chain[7]),     // 7
    ed::value_string({84, 168}, 578, rpm_number, &chain[8]),                                           // 8
    ed::dial_needle(0x1400, {74, 216}, at(128, 242, 0), at(74, 165, 2500), rpm_needle, &chain[9]),     // 9
    ed::value_string({212, 168}, 450, trq_number, &chain[10]),                                         // 10
    ed::dial_needle(0x1900, {202, 216}, at(257, 246, 0), at(202, 164, 8000), trq_needle, &chain[11]),  // 11
    ed::value_string({175, 299}, 487, n2_number, &chain[12]),                                          // 12
    ed::value_string({175, 324}, 487, egt_number, &chain[13]),                                         // 13
    ed::value_string({175, 349}, 487, oil_temperature_number, &chain[14]),                             // 14
    ed::value_string({175, 374}, 487, oil_pressure_number, &chain[15]),                                // 15
    ed::value_string({175, 399}, 487, generator_voltage_number, &chain[16]),                           // 16
    ed::value_string({175, 424}, 487, generator_current_number, &chain[17]),                           // 17
    ed::value_string({175, 449}, 487, hydraulic_pressure_number, &chain[18]),                          // 18
    ed::value_string({355, 25}, 307, fuel_flow_number, &chain[19]),                                    // 19
    ed::bar(0x3000, {358, 56}, 0, 1600, ed::bar_x, fuel_flow_bar, &chain[20]),                         // 20
    ed::value_string({369, 174}, 293, endurance_number, &chain[21]),                                   // 21
    ed::value_string({369, 199}, 293, range_km_number, &chain[22]),                                    // 22
    ed::value_string({369, 224}, 293, range_nm_number, &chain[23]),                                    // 23
    ed::value_string({330, 299}, 332, left_tank_number, &chain[24]),                                   // 24
    ed::value_string({395, 299}, 267, right_tank_number, &chain[25]),                                  // 25
    ed::bar(0x2800, {369, 331}, 0, 225, ed::bar_x, left_tank_bar, &chain[26]),                         // 26
    ed::bar(0x2000, {380, 331}, 0, 225, ed::bar_x, right_tank_bar, &chain[27]),                        // 27
    ed::value_string({529, 25}, 133, ed::spoiler_number, &chain[28]),                                  // 28
    ed::pointer(0x3400, {497, 123}, ed::kSpoilerScale, ed::bar_x, ed::spoiler_pointer, &chain[29]),    // 29
    ed::bar(0x1200, {512, 56}, 0, 16384, ed::bar_x, ed::left_spoiler_bar, &chain[30]),                 // 30
    ed::pointer(0x3500, {571, 123}, ed::kSpoilerScale, ed::bar_x, ed::spoiler_pointer, &chain[31]),    // 31
    ed::bar(0x2600, {563, 56}, 9, 16384, ed::bar_x, ed::right_spoiler_bar, &chain[32]),                // 32
    ed::value_string({607, 25}, 55, ed::flap_number, &chain[33]),                                      // 33
    ed::pointer(0x3200, {594, 50}, ed::kFlapScale, ed::bar_x, ed::flap_pointer, &chain[34]),           // 34
    ed::bar(0x2400, {608, 57}, 40, 0, ed::bar_x, ed::flap_bar, &chain[35]),                            // 35
    ed::value_string({590, 174}, 72, ed::elevator_trim_positive, &chain[36], 100),                     // 36
    ed::value_string({589, 174}, 73, ed::elevator_trim_negative, &chain[37]),                          // 37
    ed::value_string({590, 199}, 72, rudder_trim_positive, &chain[38]),                                // 38
    ed::value_string({589, 199}, 73, rudder_trim_negative, &chain[39]),                                // 39
    ed::value_string({590, 224}, 72, aileron_trim_positive, &chain[40]),                               // 40
    ed::value_string({589, 224}, 73, aileron_trim_negative, &chain[41]),                               // 41
    ed::box(0x6400, {497, 307}, 3, ed::gear_box_332, &chain[42]),                                      // 42
    ed::box(0x6500, {497, 341}, 3, ed::gear_box_333, &chain[43]),                                      // 43
    ed::box(0x6600, {580, 341}, 3, ed::gear_box_334, &chain[44]),                                      // 44
    ed::box(0x4000, {538, 376}, 2, ed::water_rudder_box, &chain[45]),                                  // 45
    ed::value_string({590, 424}, 72, battery_voltage_number, &chain[46]),                              // 46
    ed::value_string({590, 449}, 72, load_current_number, &chain[47]),                                 // 47
    ed::caption_string({98, 0}, 564, ed::caption_row<kN1Caption>, &chain[48]),                         // 48
    ed::caption_string({221, 0}, 441, ed::caption_row<kIttCaption>, &chain[49]),                       // 49
    ed::caption_string({88, 142}, 574, ed::caption_row<kRpmCaption>, &chain[50]),                      // 50
    ed::caption_string({216, 142}, 446, ed::caption_row<kTrqCaption>, &chain[51]),                     // 51
    ed::caption_string({55, 299}, 607, ed::caption_row<kN2Caption>, &chain[52]),                       // 52
    ed::caption_string({55, 324}, 607, ed::caption_row<kEgtCaption>, &chain[53]),                      // 53
    ed::caption_string({55, 349}, 607, ed::caption_row<kOilTemperatureCaption>, &chain[54]),           // 54
    ed::caption_string({55, 374}, 607, ed::caption_row<kOilPressureCaption>, &chain[55]),              // 55
    ed::caption_string({55, 399}, 607, ed::caption_row<kGeneratorVoltageCaption>, &chain[56]),         // 56
    ed::caption_string({55, 424}, 607, ed::caption_row<kGeneratorCurrentCaption>, &chain[57]),         // 57
    ed::caption_string({55, 449}, 607, ed::caption_row<kHydraulicPressureCaption>, &chain[58]),        // 58
    ed::caption_string({335, 0}, 327, ed::caption_row<kFuelFlowCaption>, &chain[59]),                  // 59
    ed::caption_string({349, 149}, 313, ed::caption_row<kRangeCaption>, &chain[60]),                   // 60
    ed::caption_string({329, 174}, 333, ed::caption_row<kHoursCaption>, &chain[61]),                   // 61
    ed::caption_string({329, 199}, 333, ed::caption_row<kKilometresCaption>, &chain[62]),              // 62
    ed::caption_string({329, 224}, 333, ed::caption_row<kNauticalMilesCaption>, &chain[63]),           // 63
    ed::caption_string({324, 274}, 338, ed::caption_row<kQuantityCaption>, &chain[64]),                // 64
    ed::caption_string({497, 0}, 165, ed::caption_row<kSpoilerFlapsCaption>, &chain[65]),              // 65
    ed::caption_string({551, 149}, 111, ed::caption_row<kTrimCaption>, &chain[66]),                    // 66
    ed::caption_string({497, 174}, 165, ed::caption_row<kElevatorCaption>, &chain[67]),                // 67
    ed::caption_string({497, 199}, 165, ed::caption_row<kRudderCaption>, &chain[68]),                  // 68
    ed::caption_string({497, 224}, 165, ed::caption_row<kAileronCaption>, &chain[69]),                 // 69
    ed::caption_string({549, 274}, 113, ed::caption_row<kGearCaption>, &chain[70]),                    // 70
    ed::caption_string({497, 424}, 165, ed::caption_row<kBatteryCaption>, &chain[71]),                 // 71
    ed::caption_string({497, 449}, 165, ed::caption_row<kLoadCaption>, &chain[72]),                    // 72
    ed::box(0x2200, {580, 307}, 3, ed::gear_box_332, nullptr),                                         // 73
};
// clang-format on
static_assert(std::size(chain) == 73);
// Names only the head of the chain and ends with a null pointer; the other elements are reached
// through each row's link, down to the null link of row 73. Inserting a row means renumbering the
// links after it: the assertion above checks the number of rows, not where they point.
Element* const element_list[] = {&chain[0], nullptr};

// Has to be constexpr because it is passed to gauge::service as a template argument below.
constexpr gauge::ModuleHooks hooks = ed::module_hooks(kVarCount);

}  // namespace

// Ties the parts together: name, element list, mouse rectangles, service callback and variable
// table. vars.data() is a bare pointer without a length, so kVarCount must go with it and equal
// the size the hooks and token() use.
GaugeHeader gauge::module_gauge = gauge::header("Veltrix_EICAS", element_list, ed::mouse_rects,
                                                gauge::service<hooks>, ed::vars.data(), kVarCount);
