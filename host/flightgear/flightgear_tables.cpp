#include "host/flightgear/flightgear_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/key_event_table.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/flightgear/flightgear_protocol.h"
#include "host/flightgear/flightgear_radios.h"
#include "support/units/air_data.h"
#include "support/units/radio_words.h"
#include "support/units/token_units.h"

namespace host::flightgear {

namespace {

// --- Conversions: FlightGear's units to the tokens' ---------------------------

double same(const double* v) { return v[0]; }
// FlightGear's sign is the opposite of the token's (the table's row says why).
double reversed(const double* v) { return -v[0]; }
double flag(const double* v) { return v[0] != 0 ? 1 : 0; }
// The director's command (v[0]) less the attitude (v[1]), in the token's sign.
double still_to_go_reversed(const double* v) { return -(v[0] - v[1]); }
double knots_to_metres_per_second(const double* v) { return v[0] * 0.514444; }
double feet_to_metres(const double* v) { return v[0] * 0.3048; }
double fahrenheit_to_rankine(const double* v) { return units::rankine_of_fahrenheit(v[0]); }
double psi_to_psf(const double* v) { return units::pounds_per_square_foot(v[0]); }
double mach_scaled(const double* v) { return v[0] * 20480.0; }  // the airspeed tape reads x 3.2 / 65536
double g_scaled(const double* v) { return v[0] * 624.0; }       // the g-meter reads / 624
double degrees_to_radians(const double* v) { return v[0] * std::numbers::pi / 180.0; }
double nautical_miles_to_metres(const double* v) { return v[0] * 1852.0; }
double metres_to_nautical_miles(const double* v) { return v[0] / 1852.0; }
double norm_to_16384(const double* v) { return v[0] * 16384.0; }
double norm_to_32767(const double* v) { return v[0] * 32767.0; }
double norm_to_40(const double* v) { return v[0] * 40.0; }
double deflection_to_127(const double* v) { return std::clamp(v[0], -1.0, 1.0) * 127.0; }
double reversed_deflection_to_127(const double* v) { return -deflection_to_127(v); }
// The slip/skid ball: FlightGear's indicated slip (the lateral over the
// vertical specific force at the pilot, x 10) is positive with the force to
// the right, which puts the ball left (FlightGear's own turn coordinator
// swings its ball clockwise, to the left, for a positive value); it reaches
// the end of the tube at about 1.6. The token is positive with the ball
// right of centre.
double ball_to_127(const double* v) { return -std::clamp(v[0] / 1.6, -1.0, 1.0) * 127.0; }

// Trim positions, normalised -1 … 1 in FlightGear, as radians of the trims'
// full travel.
double elevator_trim_radians(const double* v) { return v[0] * token::kElevatorTrimTravel; }
double rudder_trim_radians(const double* v) { return v[0] * token::kRudderTrimTravel; }
double aileron_trim_radians(const double* v) { return v[0] * token::kAileronTrimTravel; }

double wrap_degrees(double degrees) {
  const double wrapped = std::fmod(degrees, 360.0);
  return wrapped < 0 ? wrapped + 360.0 : wrapped;
}
// A true direction as a magnetic one: FlightGear's variation is east positive.
double true_to_magnetic(const double* v) { return wrap_degrees(v[0] - v[1]); }
// A true bearing to a station relative to the nose (true heading).
double bearing_relative(const double* v) { return wrap_degrees(v[0] - v[1]); }

// Time of day from seconds since local midnight.
double hours_of(const double* v) { return std::floor(std::fmod(v[0], 86400.0) / 3600.0); }
double minutes_of(const double* v) { return std::floor(std::fmod(v[0], 3600.0) / 60.0); }
double seconds_of(const double* v) { return std::floor(std::fmod(v[0], 60.0)); }

// A piston engine: FlightGear gives it an N1, an N2 and a torque that read 0
// (or none) while its crankshaft turns. The panel shows it as its turboprop
// would at the same share of its power, from the rpm (v[1]) and the
// manifold pressure (v[2], inHg; without it, from the rpm alone): flight
// idle (52 % N1, 600 ft lb) at none, take-off (97 %, 6800 ft lb) at all.
constexpr double kPistonRatedRpm = 2700;
constexpr double kFullManifoldInHg = 29.92;
bool piston_turning(const double* v) { return !(v[0] > 0) && v[1] > 0; }
double piston_power(const double* v) {
  const double turning = std::clamp(v[1] / kPistonRatedRpm, 0.0, 1.0);
  return std::isnan(v[2]) ? turning : turning * std::clamp(v[2] / kFullManifoldInHg, 0.0, 1.0);
}
double piston_n1(const double* v) { return 52 + 45 * piston_power(v); }
double n1_or_piston(const double* v) { return piston_turning(v) ? piston_n1(v) : v[0]; }
double n2_or_piston(const double* v) { return piston_turning(v) ? std::min(104.0, piston_n1(v) + 3) : v[0]; }
double torque_or_piston(const double* v) { return piston_turning(v) ? 600 + 6200 * piston_power(v) : v[0]; }
// The turbine's ITT, or a piston's exhaust gas temperature in its place.
double itt_or_egt(const double* v) {
  const double degf = std::isnan(v[0]) ? v[1] : v[0];
  return units::rankine_of_fahrenheit(degf);  // NaN without either: the fallback
}

// Angle of attack as the dial's source: 32767 at zero lift, 0 at the stall
// (taken as 16 degrees of wing angle of attack).
double aoa_source(const double* v) { return (1.0 - std::clamp(v[0] / 16.0, 0.0, 1.0)) * 32767.0; }

// Total air temperature from the outside air (Celsius) and the true
// airspeed (knots): the ram rise v^2 / 2cp; the display reads value x 256.
double total_air_temperature(const double* v) {
  const double metres_per_second = v[1] * 0.514444;
  return (v[0] + metres_per_second * metres_per_second / 2010.0) / 256.0;
}

// The larger toe brake, on the parking brake's scale.
double brakes(const double* v) { return std::max(v[0], v[1]) * 32767.0; }

// Marker beacons: 0 none, 1 outer, 2 middle, 3 inner.
double marker(const double* v) {
  if (v[2] != 0) return 3;
  if (v[1] != 0) return 2;
  if (v[0] != 0) return 1;
  return 0;
}

// The vacuum caption: suction below 3.5 inches of mercury.
double vacuum_low(const double* v) { return v[0] < 3.5 ? 1 : 0; }

double com_nav_word(const double* v) { return radio::frequency_word(v[0]); }
double code_word(const double* v) { return code_word_of(v[0]); }
double adf_main_word(const double* v) { return adf_word_of(v[0]); }
double adf_extension_word(const double* v) { return adf_extension_word_of(v[0]); }

// A token with no counterpart in FlightGear.
constexpr std::array<const char*, 3> kNone{};

// Every token a gauge reads, by token. The fallbacks (for tokens without a
// counterpart, and for aircraft that lack a property) are the readings of a
// healthy aircraft, so that no caption lights for a system FlightGear does
// not model.
constexpr Reading kReadings[] = {
    // clang-format off
    // token, FlightGear properties, FlightGear's unit and sign -> the token's, conversion, fallback
    {token::kLocalHours, {"/sim/time/local-day-seconds"}, "s since local midnight -> h", hours_of, 0},
    {token::kLocalMinutes, {"/sim/time/local-day-seconds"}, "s -> min", minutes_of, 0},
    {token::kSeconds, {"/sim/time/local-day-seconds"}, "s -> s of the minute", seconds_of, 0},
    {token::kZuluHours, {"/sim/time/utc/hour"}, "h", same, 0},
    {token::kZuluMinutes, {"/sim/time/utc/minute"}, "min", same, 0},
    {token::kStructureDeIceCaption, kNone, "no counterpart", same, 0},
    {token::kAdfFrequency, {"/instrumentation/adf/frequencies/selected-khz"},
     "kHz -> BCD hundreds, tens, units", adf_main_word, 0},
    {token::kAdfFrequencyExtension, {"/instrumentation/adf/frequencies/selected-khz"},
     "kHz -> BCD thousands (bits 8-11), tenths (bits 0-3)", adf_extension_word, 0},
    {token::kAdfReception, {"/instrumentation/adf/in-range"}, "bool -> 0/1", flag, 0},
    {token::kCom1Active, {"/instrumentation/comm[0]/frequencies/selected-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kNav1Active, {"/instrumentation/nav[0]/frequencies/selected-mhz"}, "MHz -> BCD", com_nav_word, 0},
    {token::kNav2Active, {"/instrumentation/nav[1]/frequencies/selected-mhz"}, "MHz -> BCD", com_nav_word, 0},
    {token::kNav1DmeDistance, {"/instrumentation/dme/indicated-distance-nm"}, "nm", same, 0},
    {token::kNav1DmeSpeed, {"/instrumentation/dme/indicated-ground-speed-kt"}, "kt", same, 0},
    {token::kNav2Distance, {"/instrumentation/nav[1]/nav-distance"}, "m -> nm", metres_to_nautical_miles, 0},
    {token::kNav2DmeSpeed, kNone, "no counterpart (no second DME)", same, 0},
    {token::kTransponderCode, {"/instrumentation/transponder/id-code"}, "code -> BCD", code_word, 0x1200},
    {token::kAdfBearing, {"/instrumentation/adf/indicated-bearing-deg"}, "deg", same, 0},
    {token::kNav1Deviation, {"/instrumentation/nav[0]/heading-needle-deflection-norm"},
     "-1..1, course to the right -> -127..127 likewise", deflection_to_127, 0},
    {token::kGlideslopeDeviation, {"/instrumentation/nav[0]/gs-needle-deflection-norm"},
     "-1..1, glide path above -> -127..127, glide path below", reversed_deflection_to_127, 0},
    {token::kGlideslopeFlag, {"/instrumentation/nav[0]/gs-in-range"}, "bool -> 0/1", flag, 0},
    {token::kNav1Signal, {"/instrumentation/nav[0]/in-range"}, "bool -> 0/1", flag, 0},
    {token::kNav2Signal, {"/instrumentation/nav[1]/in-range"}, "bool -> 0/1", flag, 0},
    {token::kNav2Bearing, {"/instrumentation/nav[1]/heading-deg", "/orientation/heading-deg"},
     "true bearing - true heading, deg", bearing_relative, 0},
    {token::kOnGround, {"/gear/gear[0]/wow"}, "bool -> 0/1", flag, 0},
    {token::kIndicatedAirspeed, {"/instrumentation/airspeed-indicator/indicated-speed-kt"}, "kt", same, 0},
    {token::kOverspeedLimit, kNone, "no counterpart: 175 kt x 128", same, 175 * 128.0},
    {token::kMach, {"/velocities/mach"}, "Mach -> x 20480", mach_scaled, 0},
    {token::kStallCaption, {"/sim/alarms/stall-warning"}, "0/1", flag, 0},
    {token::kOverspeedCaption, {"/sim/alarms/overspeed-alarm"}, "0/1", flag, 0},
    {token::kSlipBall, {"/instrumentation/slip-skid-ball/indicated-slip-skid"},
     "-1.6..1.6, ball left -> -127..127, ball right", ball_to_127, 0},
    {token::kIndicatedAltitude, {"/instrumentation/altimeter/indicated-altitude-ft"}, "ft", same, 0},
    {token::kBaroSetting, {"/instrumentation/altimeter/setting-inhg"}, "inHg", same, air::kStandardPressure},
    {token::kPitch, {"/orientation/pitch-deg"}, "deg nose up -> deg nose down", reversed, 0},
    {token::kBank, {"/orientation/roll-deg"}, "deg right wing down -> deg left wing down", reversed, 0},
    {token::kHeading, {"/orientation/heading-magnetic-deg"}, "deg magnetic", same, 0},
    {token::kAutopilotEngaged, {"/autopilot/KAP140/locks/roll-axis"}, "bool -> 0/1", flag, 0},
    {token::kWingsLevelMode, {"/autopilot/KAP140/annunciators/rol"}, "bool -> 0/1", flag, 0},
    {token::kNavMode, {"/autopilot/KAP140/locks/nav-hold"}, "bool -> 0/1", flag, 0},
    {token::kHeadingHold, {"/autopilot/KAP140/locks/hdg-hold"}, "bool -> 0/1", flag, 0},
    {token::kHeadingBug, {"/autopilot/settings/heading-bug-deg"}, "deg", same, 0},
    {token::kAltitudeHold, {"/autopilot/KAP140/locks/alt-hold"}, "bool -> 0/1", flag, 0},
    {token::kAltitudeTarget, {"/autopilot/KAP140/settings/target-alt-ft"}, "ft", same, 0},
    {token::kApproachMode, {"/autopilot/KAP140/locks/apr-hold"}, "bool -> 0/1", flag, 0},
    {token::kBackCourseMode, {"/autopilot/KAP140/locks/rev-hold"}, "bool -> 0/1", flag, 0},
    {token::kYawDamper, kNone, "no counterpart", same, 0},
    {token::kAirspeedHold, kNone, "no counterpart (no autothrottle)", same, 0},
    {token::kAirspeedTarget, kNone, "no counterpart", same, 0},
    {token::kMachHold, kNone, "no counterpart", same, 0},
    {token::kMachTarget, kNone, "no counterpart", same, 0},
    {token::kVerticalSpeedTarget, {"/autopilot/KAP140/settings/target-pressure-rate-fpm"},
     "ft/min", same, 0},
    {token::kN1Marker, kNone, "no counterpart", same, 0},
    {token::kRightTank, {"/consumables/fuel/tank[1]/level-gal_us"}, "US gal", same, 0},
    {token::kLeftTank, {"/consumables/fuel/tank[0]/level-gal_us"}, "US gal", same, 0},
    {token::kBrakes, {"/controls/gear/brake-left", "/controls/gear/brake-right"},
     "larger of 0..1 -> 0..32767", brakes, 0},
    {token::kParkingBrake, {"/controls/gear/brake-parking"}, "0..1 -> 0..32767", norm_to_32767, 0},
    {token::kSpoilerPointers, {"/controls/flight/spoilers"}, "0..1 -> 0..16384", norm_to_16384, 0},
    {token::kLeftSpoiler, {"/controls/flight/spoilers"}, "0..1 -> 0..16384", norm_to_16384, 0},
    {token::kRightSpoiler, {"/controls/flight/spoilers"},
     "0..1 -> 0..16384", norm_to_16384, 0},
    {token::kFlaps, {"/surface-positions/flap-pos-norm"}, "0..1 -> 0..16384", norm_to_16384, 0},
    {token::kNoseGear, {"/gear/gear[0]/position-norm"}, "0..1 -> 0..16384", norm_to_16384, 16384},
    {token::kLeftGear, {"/gear/gear[1]/position-norm"}, "0..1 -> 0..16384", norm_to_16384, 16384},
    {token::kRightGear, {"/gear/gear[2]/position-norm"}, "0..1 -> 0..16384", norm_to_16384, 16384},
    {token::kWindSpeed, {"/environment/wind-speed-kt"}, "kt", same, 0},
    {token::kWindFrom, {"/environment/wind-from-heading-deg", "/environment/magnetic-variation-deg"},
     "deg true -> magnetic", true_to_magnetic, 0},
    {token::kAngleOfAttack, {"/orientation/alpha-deg"},
     "deg -> 32767 (zero lift) .. 0 (stall, 16 deg)", aoa_source, 32767},
    {token::kTotalAirTemperature, {"/environment/temperature-degc", "/velocities/airspeed-kt"},
     "OAT degC + ram rise from TAS kt, / 256", total_air_temperature, 15 / 256.0},
    {token::kLoadFactor, {"/accelerations/pilot-g"}, "g -> x 624", g_scaled, 624},
    {token::kMarkerBeacon,
     {"/instrumentation/marker-beacon/outer", "/instrumentation/marker-beacon/middle",
      "/instrumentation/marker-beacon/inner"},
     "bools -> 0 none, 1 outer, 2 middle, 3 inner", marker, 0},
    {token::kVacuumCaption, {"/systems/vacuum/suction-inhg"}, "inHg -> 1 below 3.5", vacuum_low, 0},
    {token::kVoltsCaption, kNone, "no counterpart (the caption also follows token 752)", same, 0},
    {token::kTorque, {"/engines/engine[0]/torque-ftlb", "/engines/engine[0]/rpm", "/engines/engine[0]/mp-osi"},
     "ft lb; a piston's from its rpm and manifold pressure", torque_or_piston, 0, 0},
    {token::kVerticalSpeed, {"/velocities/vertical-speed-fps"}, "ft/s", same, 0},
    {token::kOilTemperature, {"/engines/engine[0]/oil-temperature-degf"},
     "degF -> degR", fahrenheit_to_rankine, units::rankine_of_fahrenheit(59)},
    {token::kOilPressure, {"/engines/engine[0]/oil-pressure-psi"}, "psi -> lb/ft2", psi_to_psf, units::pounds_per_square_foot(60)},
    {token::kStarterCaption, {"/engines/engine[0]/cranking"}, "bool -> 0/1", flag, 0},
    {token::kFailureCaption, kNone, "no counterpart", same, 0},
    {token::kGeneratorOn, {"/controls/switches/master-alt"}, "bool -> 0/1", flag, 1},
    {token::kEgt, {"/engines/engine[0]/egt-degf"}, "degF -> degR", fahrenheit_to_rankine, units::rankine_of_fahrenheit(59)},
    {token::kRadarAltitude, {"/position/altitude-agl-ft"}, "ft -> m", feet_to_metres, 0},
    {token::kCom1Standby, {"/instrumentation/comm[0]/frequencies/standby-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kN1, {"/engines/engine[0]/n1", "/engines/engine[0]/rpm", "/engines/engine[0]/mp-osi"},
     "%; a piston's from its rpm and manifold pressure", n1_or_piston, 0, 0},
    {token::kN2, {"/engines/engine[0]/n2", "/engines/engine[0]/rpm", "/engines/engine[0]/mp-osi"},
     "%; a piston's from its rpm and manifold pressure", n2_or_piston, 0, 0},
    {token::kItt, {"/engines/engine[0]/itt-degf", "/engines/engine[0]/egt-degf"},
     "degF -> degR; a piston's EGT", itt_or_egt, units::rankine_of_fahrenheit(59), 0},
    {token::kFuelFlow, {"/engines/engine[0]/fuel-flow_pph"}, "lb/h", same, 0},
    {token::kReverserCaption, {"/engines/engine[0]/reverser-pos-norm"}, "0..1", same, 0},
    {token::kRpm, {"/engines/engine[0]/rpm"}, "rev/min", same, 0},
    {token::kHydraulicPressure, kNone, "no counterpart: 2900 psi", same, units::pounds_per_square_foot(2900)},
    {token::kDay, {"/sim/time/utc/day"}, "day of the month (UTC)", same, 1},
    {token::kMonth, {"/sim/time/utc/month"}, "month (UTC)", same, 1},
    {token::kYear, {"/sim/time/utc/year"}, "year (UTC)", same, 2000},
    {token::kBatteryAmps, {"/systems/electrical/amps"}, "A, negative discharging", same, 0},
    {token::kBatteryVolts, {"/systems/electrical/volts"}, "V", same, 28},
    {token::kGeneratorVolts, {"/systems/electrical/volts"}, "V (one bus)", same, 28},
    {token::kGeneratorAmps, {"/systems/electrical/amps"}, "A (one ammeter)", same, 0},
    {token::kElevatorTrim, {"/controls/flight/elevator-trim"},
     "-1..1 -> rad (x 0.35)", elevator_trim_radians, 0},
    {token::kAileronTrim, {"/controls/flight/aileron-trim"},
     "-1..1 -> rad (x 0.17)", aileron_trim_radians, 0},
    {token::kRudderTrim, {"/controls/flight/rudder-trim"}, "-1..1 -> rad (x 0.26)", rudder_trim_radians, 0},
    {token::kFuelQuantity, {"/consumables/fuel/total-fuel-lbs"}, "lb", same, 0},
    {token::kDirectorShown, kNone, "no counterpart", same, 0},
    {token::kDirectorPitch, {"/autopilot/internal/target-pitch-deg", "/orientation/pitch-deg"},
     "commanded less actual deg nose up -> to go deg nose down", still_to_go_reversed, 0},
    {token::kDirectorBank, {"/autopilot/internal/target-roll-deg", "/orientation/roll-deg"},
     "commanded less actual deg right wing down -> to go deg left wing down", still_to_go_reversed, 0},
    {token::kOutsideAirTemperature, {"/environment/temperature-degc"}, "degC", same, 15},
    {token::kHydraulics, kNone, "no counterpart", same, 1},
    {token::kGroundSpeed, {"/velocities/groundspeed-kt"}, "kt -> m/s", knots_to_metres_per_second, 0},
    {token::kGpsDistance, {"/instrumentation/gps/wp/wp[1]/distance-nm"},
     "nm -> m", nautical_miles_to_metres, 0},
    {token::kGpsTrack, {"/instrumentation/gps/indicated-track-magnetic-deg"},
     "deg -> rad", degrees_to_radians, 0},
    {token::kGpsCrossTrack, {"/instrumentation/gps/wp/wp[1]/course-error-nm"},
     "nm -> m", nautical_miles_to_metres, 0},
    {token::kVor1Gps, {"/instrumentation/nav[0]/slaved-to-gps"}, "bool -> 0/1", flag, 0},
    {token::kCourse, {"/instrumentation/nav[0]/radials/selected-deg"}, "deg", same, 0},
    {token::kDoorCaption, kNone, "no counterpart", same, 0},
    {token::kCom2Active, {"/instrumentation/comm[1]/frequencies/selected-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kCom2Standby, {"/instrumentation/comm[1]/frequencies/standby-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kNav1Standby, {"/instrumentation/nav[0]/frequencies/standby-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kNav2Standby, {"/instrumentation/nav[1]/frequencies/standby-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kAudioCom1, {"/instrumentation/kma20/com1"}, "0/1", flag, 0},
    {token::kAudioCom2, {"/instrumentation/kma20/com2"}, "0/1", flag, 0},
    {token::kAudioBoth, kNone, "no counterpart", same, 0},
    {token::kAudioNav1, {"/instrumentation/kma20/nav1"}, "0/1", flag, 0},
    {token::kAudioNav2, {"/instrumentation/kma20/nav2"}, "0/1", flag, 0},
    {token::kAudioDme, {"/instrumentation/kma20/dme"}, "0/1", flag, 0},
    {token::kAudioAdf, {"/instrumentation/kma20/adf"}, "0/1", flag, 0},
    {token::kAudioMarker, {"/instrumentation/marker-beacon/audio-btn"}, "bool -> 0/1", flag, 0},
    {token::kFireCaption, kNone, "no counterpart", same, 0},
    {token::kWaterRudder, {"/controls/gear/water-rudder"}, "the handle, bool -> 0/1", flag, 0},
    {token::kPropDeIceCaption, {"/controls/anti-ice/prop-heat"}, "bool -> 0/1", flag, 0},
    {token::kFlapBar, {"/surface-positions/flap-pos-norm"}, "0..1 -> 0..40", norm_to_40, 0},
    // clang-format on
};

using enum Action;

// The KAP140 autopilot of FlightGear's Cessna 172P takes its modes from its
// own buttons (Nasal functions), as a click in its cockpit does.
constexpr const char* kApEngaged = "/autopilot/KAP140/locks/roll-axis";

constexpr const char* kElevatorTrim = "/controls/flight/elevator-trim";
constexpr const char* kAileronTrim = "/controls/flight/aileron-trim";
constexpr const char* kRudderTrim = "/controls/flight/rudder-trim";
constexpr const char* kCourse = "/instrumentation/nav[0]/radials/selected-deg";
constexpr const char* kHeadingBug = "/autopilot/settings/heading-bug-deg";
constexpr const char* kAltitudeTarget = "/autopilot/KAP140/settings/target-alt-ft";
constexpr const char* kCom1Standby = "/instrumentation/comm[0]/frequencies/standby-mhz";
constexpr const char* kCom2Standby = "/instrumentation/comm[1]/frequencies/standby-mhz";
constexpr const char* kNav1Standby = "/instrumentation/nav[0]/frequencies/standby-mhz";
constexpr const char* kNav2Standby = "/instrumentation/nav[1]/frequencies/standby-mhz";
constexpr const char* kTransponderDigit[] = {
    "/instrumentation/transponder/inputs/digit[0]", "/instrumentation/transponder/inputs/digit[1]",
    "/instrumentation/transponder/inputs/digit[2]", "/instrumentation/transponder/inputs/digit[3]"};
constexpr const char* kAdf = "/instrumentation/adf/frequencies/selected-khz";

// Every key event with a counterpart in FlightGear, by event. The control's
// name, and the step and range of the stepping actions, are the event's row
// in the key event table. The other events are logged without a role: the
// KAP140 has no wings-level button, no yaw damper, no autothrottle (airspeed
// and Mach holds and targets) and no flight director, the audio panel no BTH
// button; the brake help and the disconnect series have no counterpart.
constexpr Command kCommands[] = {
    // clang-format off
    // event, action, property, other, digit, unit (or by name)
    {key_event::kBaroSetButton, kCopy, "/instrumentation/altimeter/setting-inhg", "/environment/pressure-sea-level-inhg"},
    {.event = key_event::kElevatorTrimDown, .action = kStep, .property = kElevatorTrim, .unit = token::kElevatorTrimTravel},
    {.event = key_event::kElevatorTrimUp, .action = kStep, .property = kElevatorTrim, .unit = token::kElevatorTrimTravel},
    {key_event::kCom1StandbyMhzDown, kMegahertz, kCom1Standby},
    {key_event::kCom1StandbyMhzUp, kMegahertz, kCom1Standby},
    {key_event::kCom1StandbyKhzDown, kKilohertz, kCom1Standby},
    {key_event::kCom1StandbyKhzUp, kKilohertz, kCom1Standby},
    {key_event::kNav1StandbyMhzDown, kMegahertz, kNav1Standby},
    {key_event::kNav1StandbyMhzUp, kMegahertz, kNav1Standby},
    {key_event::kNav1StandbyKhzDown, kKilohertz, kNav1Standby},
    {key_event::kNav1StandbyKhzUp, kKilohertz, kNav1Standby},
    {key_event::kNav2StandbyMhzDown, kMegahertz, kNav2Standby},
    {key_event::kNav2StandbyMhzUp, kMegahertz, kNav2Standby},
    {key_event::kNav2StandbyKhzDown, kKilohertz, kNav2Standby},
    {key_event::kNav2StandbyKhzUp, kKilohertz, kNav2Standby},
    {key_event::kAdfDigit1Up, kDigit, kAdf, nullptr, 2},
    {key_event::kAdfDigit2Up, kDigit, kAdf, nullptr, 1},
    {key_event::kAdfDigit3Up, kDigit, kAdf, nullptr, 0},
    {key_event::kTransponderDigit1Up, kDigit, kTransponderDigit[3]},
    {key_event::kTransponderDigit2Up, kDigit, kTransponderDigit[2]},
    {key_event::kTransponderDigit3Up, kDigit, kTransponderDigit[1]},
    {key_event::kTransponderDigit4Up, kDigit, kTransponderDigit[0]},
    {key_event::kCourseKnobLeft, kStepWrap, kCourse},
    {key_event::kCourseKnobRight, kStepWrap, kCourse},
    {key_event::kAdfDigit1Down, kDigit, kAdf, nullptr, 2},
    {key_event::kAdfDigit2Down, kDigit, kAdf, nullptr, 1},
    {key_event::kAdfDigit3Down, kDigit, kAdf, nullptr, 0},
    {.event = key_event::kAutopilotAprButton, .action = kButton, .script = "kap140.aprButton();"},
    {.event = key_event::kAutopilotBcButton, .action = kButton, .script = "kap140.revButton();"},
    {.event = key_event::kAutopilotNavButton, .action = kButton, .script = "kap140.navButton();"},
    // The Cessna's own handle drives its brake; other aircraft take FlightGear's control.
    // The handle is set to the opposite of the brake the panel shows, which
    // it can differ from until the aircraft's start-up aligns them.
    {.event = key_event::kParkingBrakeHandle, .action = kToggle, .property = "/sim/model/c172p/brake-parking",
     .other = "/controls/gear/brake-parking", .or_else = "/controls/gear/brake-parking"},
    {.event = key_event::kAutopilotOff, .action = kButtonWhen, .other = kApEngaged, .when = 1, .script = "kap140.apButton();"},
    {.event = key_event::kAutopilotOn, .action = kButtonWhen, .other = kApEngaged, .when = 0, .script = "kap140.apButton();"},
    {.event = key_event::kAutopilotHdgButton, .action = kButton, .script = "kap140.hdgButton();"},
    {.event = key_event::kAutopilotAltButton, .action = kButton, .script = "kap140.altButton();"},
    {key_event::kAudioNv1Button, kToggle, "/instrumentation/kma20/nav1"},
    {key_event::kAudioNv2Button, kToggle, "/instrumentation/kma20/nav2"},
    {key_event::kAudioDmeButton, kToggle, "/instrumentation/kma20/dme"},
    {key_event::kAudioAdfButton, kToggle, "/instrumentation/kma20/adf"},
    {key_event::kHeadingKnobRight, kStepWrap, kHeadingBug},
    {key_event::kHeadingKnobLeft, kStepWrap, kHeadingBug},
    // The KAP140's own knob steps 20 ft: the selected altitude is set directly, 100 ft a step.
    {key_event::kAltitudeTargetUp, kStep, kAltitudeTarget},
    {key_event::kAltitudeTargetDown, kStep, kAltitudeTarget},
    {.event = key_event::kVerticalSpeedTargetUp, .action = kButton, .script = "kap140.upButton();"},
    {.event = key_event::kVerticalSpeedTargetDown, .action = kButton, .script = "kap140.downButton();"},
    {.event = key_event::kAileronTrimLeft, .action = kStep, .property = kAileronTrim, .unit = token::kAileronTrimTravel},
    {.event = key_event::kAileronTrimRight, .action = kStep, .property = kAileronTrim, .unit = token::kAileronTrimTravel},
    {.event = key_event::kRudderTrimLeft, .action = kStep, .property = kRudderTrim, .unit = token::kRudderTrimTravel},
    {.event = key_event::kRudderTrimRight, .action = kStep, .property = kRudderTrim, .unit = token::kRudderTrimTravel},
    {key_event::kCom1Swap, kSwap, "/instrumentation/comm[0]/frequencies/selected-mhz", kCom1Standby},
    {key_event::kVor1InputNavGps, kToggle, "/instrumentation/nav[0]/slaved-to-gps"},
    {key_event::kCom2StandbyMhzDown, kMegahertz, kCom2Standby},
    {key_event::kCom2StandbyMhzUp, kMegahertz, kCom2Standby},
    {key_event::kCom2StandbyKhzDown, kKilohertz, kCom2Standby},
    {key_event::kCom2StandbyKhzUp, kKilohertz, kCom2Standby},
    {key_event::kCom2Swap, kSwap, "/instrumentation/comm[1]/frequencies/selected-mhz", kCom2Standby},
    {key_event::kNav1Swap, kSwap, "/instrumentation/nav[0]/frequencies/selected-mhz", kNav1Standby},
    {key_event::kNav2Swap, kSwap, "/instrumentation/nav[1]/frequencies/selected-mhz", kNav2Standby},
    {key_event::kTransponderDigit1Down, kDigit, kTransponderDigit[3]},
    {key_event::kTransponderDigit2Down, kDigit, kTransponderDigit[2]},
    {key_event::kTransponderDigit3Down, kDigit, kTransponderDigit[1]},
    {key_event::kTransponderDigit4Down, kDigit, kTransponderDigit[0]},
    {key_event::kAudioCm1Button, kToggle, "/instrumentation/kma20/com1"},
    {key_event::kAudioCm2Button, kToggle, "/instrumentation/kma20/com2"},
    {key_event::kAudioMkrButton, kToggle, "/instrumentation/marker-beacon/audio-btn"},
    {key_event::kWaterRudderKnob, kToggle, "/controls/gear/water-rudder"},
    // clang-format on
};

}  // namespace

std::span<const Reading> readings() { return kReadings; }
std::span<const Command> commands() { return kCommands; }

const Command* find_command(uint32_t event) {
  for (const Command& c : kCommands)
    if (c.event == event) return &c;
  return nullptr;
}

const char* command_role(uint32_t event) {
  const key_event::Meaning* row = key_event::find(event);
  return find_command(event) != nullptr && row != nullptr ? row->control : nullptr;
}

const std::vector<std::string>& properties() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    auto add = [&](const char* p) {
      if (p != nullptr && std::find(out.begin(), out.end(), p) == out.end()) out.emplace_back(p);
    };
    for (const Reading& r : kReadings)
      for (const char* p : r.properties) add(p);
    for (const Command& c : kCommands) {
      add(c.property);
      add(c.other);
      add(c.or_else);
    }
    return out;
  }();
  return list;
}

size_t property_index(const std::string& property) {
  const auto& all = properties();
  return size_t(std::find(all.begin(), all.end(), property) - all.begin());
}

}  // namespace host::flightgear
