// Annunciator panel: 22 caution and warning captions and six grey
// placeholder dashes on a black field, four columns by seven rows. A caption
// lights while its simulator condition holds or while the annunciator test
// ("testbutton", the utility strip's ANNUN. TEST button) is on; the dashes
// light only in the test. Unpowered, a near-black cover hides the panel.
#include "framework/gauge.h"

#include <array>
#include <iterator>

namespace {

constexpr uint32_t kAvionicsPower = 769;
constexpr uint32_t kEngineFire = 887;
constexpr uint32_t kEngineFailure = 564;
constexpr uint32_t kOilTemperature = 561;  // degrees Rankine
constexpr uint32_t kOilPressure = 562;     // pounds per square foot
constexpr uint32_t kGenerator = 566;       // 0 off
constexpr uint32_t kN1 = 626;              // percent
constexpr uint32_t kStarter = 563;
constexpr uint32_t kStall = 67;
constexpr uint32_t kOverspeed = 68;
constexpr uint32_t kReverser = 641;
constexpr uint32_t kLeftTank = 304;  // gallons
constexpr uint32_t kRightTank = 303;
constexpr uint32_t kDoor = 868;
constexpr uint32_t kWaterRudder = 903;
constexpr uint32_t kSpoilers = 325;
constexpr uint32_t kBrakes = 322;
constexpr uint32_t kParkingBrake = 323;
constexpr uint32_t kVoltsWarning = 382;
constexpr uint32_t kBusVolts = 752;
constexpr uint32_t kBatteryAmps = 751;
constexpr uint32_t kHydraulics = 824;
constexpr uint32_t kVacuum = 378;
constexpr uint32_t kPropDeIce = 904;
constexpr uint32_t kStructureDeIce = 13;

// The module variables in declaration (refresh) order.
constexpr uint32_t kTokens[] = {
    kAvionicsPower, kEngineFire, kEngineFailure, kOilTemperature, kOilPressure,  kGenerator, kN1,
    kStarter,       kStall,      kOverspeed,     kReverser,       kLeftTank,     kRightTank, kDoor,
    kWaterRudder,   kSpoilers,   kBrakes,        kParkingBrake,   kVoltsWarning, kBusVolts,  kBatteryAmps,
    kHydraulics,    kVacuum,     kPropDeIce,     kStructureDeIce,
};
constexpr std::size_t kVarCount = std::size(kTokens);

std::array<ModuleVar, kVarCount> vars = gauge::variables(kTokens);

// The value of `Token` at the last update.
template <uint32_t Token>
double token() {
  return vars[gauge::slot<kTokens, Token>].value.number;
}

// "testbutton", bound by name at initialise; null when no module has
// registered it.
ModuleVar test_button{};

// State words.
int32_t power;         // whole part of token 769
int32_t test;          // "testbutton" while powered, else 0
int32_t amps_counter;  // consecutive updates with the battery discharging

constexpr double kAmpsDischarging = -1.0;
constexpr int32_t kAmpsLitAbove = 19;

bool testing() { return test == 1; }

// --- Conditions ------------------------------------------------------------------

// Computed in this order, in double precision.
double oil_temperature() { return (token<kOilTemperature>() - 459.7 - 32.0) * 0.5556; }
double oil_pressure() { return token<kOilPressure>() * 0.00694; }

bool engine_fire() { return token<kEngineFire>() == 1.0; }
bool prop_de_ice() { return token<kPropDeIce>() == 1.0; }
bool engine_failure() { return token<kEngineFailure>() == 1.0; }
bool structure_de_ice() { return token<kStructureDeIce>() == 1.0; }
bool oil_temperature_out() { return oil_temperature() < 20.0 || oil_temperature() > 60.0; }
bool oil_pressure_out() { return oil_pressure() < 20.0 || oil_pressure() > 70.0; }
bool generator_off() { return token<kGenerator>() == 0.0; }
bool engine_off() { return token<kN1>() < 15.0; }
bool starter_on() { return token<kStarter>() == 1.0; }
bool reverser() { return token<kReverser>() > 0.01; }
bool volts() { return token<kVoltsWarning>() == 1.0 || token<kBusVolts>() < 22.0; }
bool hydraulics() { return token<kHydraulics>() < 1.0; }
bool vacuum() { return token<kVacuum>() == 1.0; }
bool spoilers() { return token<kSpoilers>() > 100.0; }
bool water_rudder() { return token<kWaterRudder>() == 1.0; }
bool brakes() { return token<kBrakes>() > 10.0; }
bool parking_brake() { return token<kParkingBrake>() > 100.0; }
bool fuel_low() { return token<kLeftTank>() < 25.0 || token<kRightTank>() < 25.0; }
bool door_open() { return token<kDoor>() == 1.0; }
bool stall() { return token<kStall>() == 1.0; }
bool overspeed() { return token<kOverspeed>() == 1.0; }
bool test_only() { return false; }  // the placeholder dashes

// --- Captions --------------------------------------------------------------------

constexpr auto kFireEngCaption = gauge::caption_format<102>("FIRE ENG");
constexpr auto kPropDeIceCaption = gauge::caption_format<81>("PROP DE-ICE");
constexpr auto kFailureCaption = gauge::caption_format<100>("FAILURE");
constexpr auto kStrcDeIceCaption = gauge::caption_format<86>("STRC DE-ICE");
constexpr auto kOilTempCaption = gauge::caption_format<100>("OIL TEMP");
constexpr auto kDashes85 = gauge::caption_format<85>("----------");
constexpr auto kOilPressCaption = gauge::caption_format<94>("OIL PRESS");
constexpr auto kDashes81 = gauge::caption_format<81>("----------");
constexpr auto kGenOffCaption = gauge::caption_format<98>("GEN OFF");
constexpr auto kDashes108 = gauge::caption_format<108>("----------");
constexpr auto kEngOffCaption = gauge::caption_format<120>("ENG OFF");
constexpr auto kDashes107 = gauge::caption_format<107>("----------");
constexpr auto kStartEngCaption = gauge::caption_format<101>("START ENG");
constexpr auto kDashes94 = gauge::caption_format<94>("----------");
constexpr auto kReverserCaption = gauge::caption_format<86>("REVERSER");
constexpr auto kDashes70 = gauge::caption_format<70>("----------");
constexpr auto kVoltsCaption = gauge::caption_format<107>("VOLTS");
constexpr auto kAmpsCaption = gauge::caption_format<28>("AMPS");
constexpr auto kHydraulicsCaption = gauge::caption_format<76>("HYDRAULICS");
constexpr auto kVacuumCaption = gauge::caption_format<74>("VACUUM");
constexpr auto kSpoilersCaption = gauge::caption_format<79>("SPOILERS");
constexpr auto kWaterRudderCaption = gauge::caption_format<71>("WATER RUDDER");
constexpr auto kBrakesCaption = gauge::caption_format<80>("BRAKES");
constexpr auto kParkBrakeCaption = gauge::caption_format<36>("PARK.BRAKE");
constexpr auto kFuelLowCaption = gauge::caption_format<45>("FUEL LOW");
constexpr auto kDoorOpenCaption = gauge::caption_format<72>("DOOR OPEN");
constexpr auto kStallCaption = gauge::caption_format<114>("STALL");
constexpr auto kOverspeedCaption = gauge::caption_format<70>("OVERSPEED");

// A caption: lit in the test or while its condition holds; its number is
// the element's own value (0) in single precision, beyond the box.
template <const auto& Format, bool (*condition)()>
double caption(Element* e) {
  gauge::show_if(e, testing() || condition());
  gauge::set_text(e, Format.data(), gauge::single(e->string.sources[0].value.number));
  return 0;
}

// AMPS lights after 20 consecutive updates with the battery discharging
// (token 751 below -1.0), stays lit while it discharges and goes out at the
// first update above -1.0; exactly -1.0 holds the count. Its number is 1
// while lit.
double amps(Element* e) {
  const double current = token<kBatteryAmps>();
  if (current < kAmpsDischarging) ++amps_counter;
  if (current > kAmpsDischarging) amps_counter = 0;
  if (testing()) amps_counter = kAmpsLitAbove + 1;
  const bool lit = amps_counter > kAmpsLitAbove;
  gauge::show_if(e, testing() || lit);
  if (lit) {
    if (current > kAmpsDischarging) amps_counter = 0;
    if (current < kAmpsDischarging) amps_counter = kAmpsLitAbove + 1;
  }
  gauge::set_text(e, kAmpsCaption.data(), lit ? 1.0 : 0.0);
  return 0;
}

// The 630 x 186 cover (frame 1) while unpowered, else the tiny black frame;
// always drawn, last, over every caption.
double cover(Element*) { return power == 0 ? 1.0 : 0.0; }

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kAmber = 0x00ECFF;
constexpr uint32_t kYellow = 0x00EEFF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kGrey = 0x9F9F9F;

// A caption's box runs from its position to 2 pixels past the panel's right edge.
constexpr int32_t kBoxEnd = 632;
constexpr int32_t kBoxHeight = 32;

constexpr Element text(Point position, uint32_t colour, ElementCallback callback, Element* next) {
  return gauge::string({.position = position,
                        .box = {kBoxEnd - position.x, kBoxHeight},
                        .font = "Glass Gauge",
                        .weight = 400,
                        .color = colour,
                        .callback = callback},
                       next);
}

Element chain[] = {
    gauge::static_image(0x1400, {0, 0}, &chain[1]),
    text({0, 0}, kRed, caption<kFireEngCaption, engine_fire>, &chain[2]),
    text({468, 125}, kAmber, caption<kPropDeIceCaption, prop_de_ice>, &chain[3]),
    text({0, 25}, kRed, caption<kFailureCaption, engine_failure>, &chain[4]),
    text({468, 150}, kAmber, caption<kStrcDeIceCaption, structure_de_ice>, &chain[5]),
    text({0, 50}, kRed, caption<kOilTempCaption, oil_temperature_out>, &chain[6]),
    text({468, 100}, kGrey, caption<kDashes85, test_only>, &chain[7]),
    text({0, 75}, kRed, caption<kOilPressCaption, oil_pressure_out>, &chain[8]),
    text({156, 75}, kGrey, caption<kDashes81, test_only>, &chain[9]),
    text({0, 100}, kAmber, caption<kGenOffCaption, generator_off>, &chain[10]),
    text({156, 100}, kGrey, caption<kDashes108, test_only>, &chain[11]),
    text({0, 125}, kAmber, caption<kEngOffCaption, engine_off>, &chain[12]),
    text({156, 125}, kGrey, caption<kDashes107, test_only>, &chain[13]),
    text({0, 150}, kGreen, caption<kStartEngCaption, starter_on>, &chain[14]),
    text({156, 150}, kGrey, caption<kDashes94, test_only>, &chain[15]),
    text({156, 50}, kAmber, caption<kReverserCaption, reverser>, &chain[16]),
    text({312, 75}, kGrey, caption<kDashes70, test_only>, &chain[17]),
    text({468, 0}, kAmber, caption<kVoltsCaption, volts>, &chain[18]),
    text({468, 25}, kAmber, amps, &chain[19]),
    text({468, 75}, kAmber, caption<kHydraulicsCaption, hydraulics>, &chain[20]),
    text({468, 50}, kAmber, caption<kVacuumCaption, vacuum>, &chain[21]),
    text({312, 100}, kAmber, caption<kSpoilersCaption, spoilers>, &chain[22]),
    text({312, 50}, kYellow, caption<kWaterRudderCaption, water_rudder>, &chain[23]),
    text({312, 125}, kAmber, caption<kBrakesCaption, brakes>, &chain[24]),
    text({312, 150}, kAmber, caption<kParkBrakeCaption, parking_brake>, &chain[25]),
    text({312, 0}, kYellow, caption<kFuelLowCaption, fuel_low>, &chain[26]),
    text({312, 25}, kAmber, caption<kDoorOpenCaption, door_open>, &chain[27]),
    text({156, 0}, kRed, caption<kStallCaption, stall>, &chain[28]),
    text({156, 25}, kRed, caption<kOverspeedCaption, overspeed>, &chain[29]),
    gauge::icon({.bitmap = 0x1100, .position = {0, 0}, .frames = 2, .callback = cover}),
};
Element* const element_list[] = {&chain[0], nullptr};

const MouseRect mouse_rects[] = {
    gauge::parent_rect(),
    gauge::end_parent_rect(),
    gauge::end_rect(),
};

// --- Service hooks ---------------------------------------------------------------

void bind_test_button() { gauge::bind_named_variable(&test_button, "testbutton"); }

void derive_state_words() {
  power = gauge::whole(token<kAvionicsPower>());
  test = power != 0 && test_button.pointer != nullptr ? *test_button.pointer : 0;
}

void reset_state_words() {
  power = test = amps_counter = 0;
  if (test_button.pointer != nullptr) *test_button.pointer = 0;
}

constexpr gauge::ModuleHooks hooks = {.vars = vars.data(),
                                      .var_count = kVarCount,
                                      .initialise = bind_test_button,
                                      .update = derive_state_words,
                                      .first_draw_reset = reset_state_words};

}  // namespace

GaugeHeader gauge::module_gauge = gauge::header("Veltrix_Annunciator", element_list, mouse_rects,
                                                gauge::service<hooks>, vars.data(), kVarCount);
