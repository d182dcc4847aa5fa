#include "flightgear_feed.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host.h"
#include "key_event_table.h"
#include "token_table.h"

namespace host::flightgear {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- Conversions: FlightGear's units to the tokens' ---------------------------

double same(const double* v) { return v[0]; }
// FlightGear's sign is the opposite of the token's (the table's row says why).
double reversed(const double* v) { return -v[0]; }
double flag(const double* v) { return v[0] != 0 ? 1 : 0; }
double knots_to_metres_per_second(const double* v) { return v[0] * 0.514444; }
double feet_to_metres(const double* v) { return v[0] * 0.3048; }
double fahrenheit_to_rankine(const double* v) { return v[0] + 459.67; }
double psi_to_psf(const double* v) { return v[0] * 144.0; }
double mach_scaled(const double* v) { return v[0] * 20480.0; }  // the airspeed tape reads x 3.2 / 65536
double g_scaled(const double* v) { return v[0] * 624.0; }       // the g-meter reads / 624
double degrees_to_radians(const double* v) { return v[0] * kPi / 180.0; }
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

double com_nav_word(const double* v) { return bcd_frequency(v[0]); }
double code_word(const double* v) { return bcd_code(v[0]); }
double adf_main_word(const double* v) { return bcd_adf_main(v[0]); }
double adf_extension_word(const double* v) { return bcd_adf_extension(v[0]); }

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
    {token::kBaroSetting, {"/instrumentation/altimeter/setting-inhg"}, "inHg", same, 29.92},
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
    {token::kTorque, {"/engines/engine[0]/torque-ftlb"}, "ft lb", same, 0},
    {token::kVerticalSpeed, {"/velocities/vertical-speed-fps"}, "ft/s", same, 0},
    {token::kOilTemperature, {"/engines/engine[0]/oil-temperature-degf"},
     "degF -> degR", fahrenheit_to_rankine, 518.67},
    {token::kOilPressure, {"/engines/engine[0]/oil-pressure-psi"}, "psi -> lb/ft2", psi_to_psf, 60 * 144.0},
    {token::kStarterCaption, {"/engines/engine[0]/cranking"}, "bool -> 0/1", flag, 0},
    {token::kFailureCaption, kNone, "no counterpart", same, 0},
    {token::kGeneratorOn, {"/controls/switches/master-alt"}, "bool -> 0/1", flag, 1},
    {token::kEgt, {"/engines/engine[0]/egt-degf"}, "degF -> degR", fahrenheit_to_rankine, 518.67},
    {token::kRadarAltitude, {"/position/altitude-agl-ft"}, "ft -> m", feet_to_metres, 0},
    {token::kCom1Standby, {"/instrumentation/comm[0]/frequencies/standby-mhz"},
     "MHz -> BCD", com_nav_word, 0},
    {token::kN1, {"/engines/engine[0]/n1"}, "%", same, 0},
    {token::kN2, {"/engines/engine[0]/n2"}, "%", same, 0},
    {token::kItt, {"/engines/engine[0]/itt-degf"}, "degF -> degR", fahrenheit_to_rankine, 518.67},
    {token::kFuelFlow, {"/engines/engine[0]/fuel-flow_pph"}, "lb/h", same, 0},
    {token::kReverserCaption, {"/engines/engine[0]/reverser-pos-norm"}, "0..1", same, 0},
    {token::kRpm, {"/engines/engine[0]/rpm"}, "rev/min", same, 0},
    {token::kHydraulicPressure, kNone, "no counterpart", same, 0},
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
    {token::kDirectorPitch, kNone, "no counterpart", same, 0},
    {token::kDirectorBank, kNone, "no counterpart", same, 0},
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
    {65584, kCopy, "/instrumentation/altimeter/setting-inhg", "/environment/pressure-sea-level-inhg"},
    {.event = 65607, .action = kStep, .property = kElevatorTrim, .unit = token::kElevatorTrimTravel},
    {.event = 65615, .action = kStep, .property = kElevatorTrim, .unit = token::kElevatorTrimTravel},
    {65636, kMegahertz, kCom1Standby},
    {65637, kMegahertz, kCom1Standby},
    {65638, kKilohertz, kCom1Standby},
    {65639, kKilohertz, kCom1Standby},
    {65640, kMegahertz, kNav1Standby},
    {65641, kMegahertz, kNav1Standby},
    {65642, kKilohertz, kNav1Standby},
    {65643, kKilohertz, kNav1Standby},
    {65644, kMegahertz, kNav2Standby},
    {65645, kMegahertz, kNav2Standby},
    {65646, kKilohertz, kNav2Standby},
    {65647, kKilohertz, kNav2Standby},
    {65648, kDigit, kAdf, nullptr, 2},
    {65649, kDigit, kAdf, nullptr, 1},
    {65650, kDigit, kAdf, nullptr, 0},
    {65651, kDigit, kTransponderDigit[3]},
    {65652, kDigit, kTransponderDigit[2]},
    {65653, kDigit, kTransponderDigit[1]},
    {65654, kDigit, kTransponderDigit[0]},
    {65662, kStepWrap, kCourse},
    {65663, kStepWrap, kCourse},
    {65666, kDigit, kAdf, nullptr, 2},
    {65667, kDigit, kAdf, nullptr, 1},
    {65668, kDigit, kAdf, nullptr, 0},
    {.event = 65724, .action = kButton, .script = "kap140.aprButton();"},
    {.event = 65728, .action = kButton, .script = "kap140.revButton();"},
    {.event = 65729, .action = kButton, .script = "kap140.navButton();"},
    // The Cessna's own handle drives its brake; other aircraft take FlightGear's control.
    {.event = 65752, .action = kToggle, .property = "/sim/model/c172p/brake-parking",
     .or_else = "/controls/gear/brake-parking"},
    {.event = 65791, .action = kButtonWhen, .other = kApEngaged, .when = 1, .script = "kap140.apButton();"},
    {.event = 65792, .action = kButtonWhen, .other = kApEngaged, .when = 0, .script = "kap140.apButton();"},
    {.event = 65798, .action = kButton, .script = "kap140.hdgButton();"},
    {.event = 65799, .action = kButton, .script = "kap140.altButton();"},
    {65842, kToggle, "/instrumentation/kma20/nav1"},
    {65843, kToggle, "/instrumentation/kma20/nav2"},
    {65844, kToggle, "/instrumentation/kma20/dme"},
    {65846, kToggle, "/instrumentation/kma20/adf"},
    {65879, kStepWrap, kHeadingBug},
    {65880, kStepWrap, kHeadingBug},
    // The KAP140's own knob steps 20 ft: the selected altitude is set directly, 100 ft a step.
    {65892, kStep, kAltitudeTarget},
    {65893, kStep, kAltitudeTarget},
    {.event = 65894, .action = kButton, .script = "kap140.upButton();"},
    {.event = 65895, .action = kButton, .script = "kap140.downButton();"},
    {.event = 66276, .action = kStep, .property = kAileronTrim, .unit = token::kAileronTrimTravel},
    {.event = 66277, .action = kStep, .property = kAileronTrim, .unit = token::kAileronTrimTravel},
    {.event = 66278, .action = kStep, .property = kRudderTrim, .unit = token::kRudderTrimTravel},
    {.event = 66279, .action = kStep, .property = kRudderTrim, .unit = token::kRudderTrimTravel},
    {66372, kSwap, "/instrumentation/comm[0]/frequencies/selected-mhz", kCom1Standby},
    {66375, kToggle, "/instrumentation/nav[0]/slaved-to-gps"},
    {66436, kMegahertz, kCom2Standby},
    {66437, kMegahertz, kCom2Standby},
    {66438, kKilohertz, kCom2Standby},
    {66440, kKilohertz, kCom2Standby},
    {66444, kSwap, "/instrumentation/comm[1]/frequencies/selected-mhz", kCom2Standby},
    {66448, kSwap, "/instrumentation/nav[0]/frequencies/selected-mhz", kNav1Standby},
    {66452, kSwap, "/instrumentation/nav[1]/frequencies/selected-mhz", kNav2Standby},
    {66455, kDigit, kTransponderDigit[3]},
    {66456, kDigit, kTransponderDigit[2]},
    {66457, kDigit, kTransponderDigit[1]},
    {66458, kDigit, kTransponderDigit[0]},
    {66463, kToggle, "/instrumentation/kma20/com1"},
    {66464, kToggle, "/instrumentation/kma20/com2"},
    {66477, kToggle, "/instrumentation/marker-beacon/audio-btn"},
    {66482, kToggle, "/controls/gear/water-rudder"},
    // clang-format on
};

// --- Parsing --------------------------------------------------------------------

// The one way the feed turns one of FlightGear's values into an integer:
// truncated toward zero when it lies in [low, high) and within int's range,
// nothing otherwise (NaN included), so that no conversion is undefined.
std::optional<int> whole_in(double value, double low = -2147483648.0, double high = 2147483648.0) {
  if (!(value >= low && value < high && value >= -2147483648.0 && value < 2147483648.0)) return std::nullopt;
  return static_cast<int>(value);
}

bool parse_number(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

size_t index_of(const std::string& property) {
  const auto& all = properties();
  return size_t(std::find(all.begin(), all.end(), property) - all.begin());
}

double value_of(const Line& line, const char* property) {
  if (property == nullptr) return kNaN;
  const size_t i = index_of(property);
  return i < line.size() ? line[i] : kNaN;
}

double wrap(double value, double low, double high) {
  const double span = high - low;
  double wrapped = std::fmod(value - low, span);
  if (wrapped < 0) wrapped += span;
  return low + wrapped;
}

// Frequencies in whole kilohertz, so that 118.95 steps without drift;
// nothing for a value no radio tunes.
std::optional<int> kilohertz_of(double megahertz) { return whole_in(std::round(megahertz * 1000)); }

// The steps below give NaN (no write) for a value that is no frequency or
// count a knob could step.
double step_megahertz(double megahertz, int step, int low, int high) {
  const auto kilohertz = kilohertz_of(megahertz);
  if (!kilohertz) return kNaN;
  const int khz = *kilohertz;
  const int whole = std::clamp(khz / 1000, low, high);
  const int span = high - low + 1;
  const int next = low + ((whole - low + step) % span + span) % span;
  return (next * 1000 + khz % 1000) / 1000.0;
}

double step_kilohertz(double megahertz, int step_khz) {
  const auto kilohertz = kilohertz_of(megahertz);
  if (!kilohertz) return kNaN;
  const int khz = *kilohertz;
  const int size = std::abs(step_khz);
  const int channels = 1000 / size;
  const int channel = (khz % 1000) / size;
  const int next = ((channel + (step_khz > 0 ? 1 : -1)) % channels + channels) % channels;
  const int whole_megahertz_khz = khz - khz % 1000;
  return (whole_megahertz_khz + next * size) / 1000.0;
}

// One decimal digit of a whole number (digit 0 the units), stepped and wrapped.
double step_digit(double number, int digit, int step, int highest) {
  const auto floored = whole_in(std::floor(number));
  if (!floored) return kNaN;
  const double tenths = number - std::floor(number);
  const long long whole = *floored;
  long long scale = 1;
  for (int i = 0; i < digit; ++i) scale *= 10;
  const int current = std::min(int(whole / scale % 10), highest);
  const int next = ((current + step) % (highest + 1) + highest + 1) % (highest + 1);
  return double(whole + (next - current) * scale) + tenths;
}

std::string json_path(const std::string& property) {
  // Property paths are the table's own constants: letters, digits, '-', '_', '/', '[', ']'.
  return "/json" + property;
}

}  // namespace

std::span<const Reading> readings() { return kReadings; }
std::span<const Command> commands() { return kCommands; }

const Command* find_command(uint32_t event) {
  for (const Command& c : kCommands)
    if (c.event == event) return &c;
  return nullptr;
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

uint32_t bcd_frequency(double megahertz) {
  if (!(megahertz >= 100 && megahertz < 200)) return 0;
  // Two decimals, the third dropped: 25 kHz channels read 118.02, 118.05 …
  const int hundredths = kilohertz_of(megahertz).value_or(0) / 10 - 10000;
  return (uint32_t(hundredths / 1000) << 12) | (uint32_t(hundredths / 100 % 10) << 8) |
         (uint32_t(hundredths / 10 % 10) << 4) | uint32_t(hundredths % 10);
}

uint32_t bcd_code(double code) {
  const auto whole = whole_in(code, 0, 10000);
  if (!whole) return 0;
  const int c = *whole;
  return (uint32_t(c / 1000) << 12) | (uint32_t(c / 100 % 10) << 8) | (uint32_t(c / 10 % 10) << 4) |
         uint32_t(c % 10);
}

uint32_t bcd_adf_main(double kilohertz) {
  const auto khz = whole_in(kilohertz, 0, 10000);
  if (!khz) return 0;
  const int whole = *khz;
  return (uint32_t(whole / 100 % 10) << 8) | (uint32_t(whole / 10 % 10) << 4) | uint32_t(whole % 10);
}

uint32_t bcd_adf_extension(double kilohertz) {
  const auto khz = whole_in(kilohertz, 0, 10000);
  if (!khz) return 0;
  const int tenths = whole_in(std::round(kilohertz * 10)).value_or(0) % 10;
  return (uint32_t(*khz / 1000) << 8) | uint32_t(tenths);
}

std::optional<std::pair<double, Line>> parse_reply(std::string_view body) {
  const auto reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
  const auto value = reply.find("value");
  if (value == reply.end() || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  const size_t expected = properties().size() + 1;
  Line fields;
  fields.reserve(expected);
  size_t start = 0;
  while (true) {
    const size_t tab = text.find('\t', start);
    const std::string_view field =
        std::string_view(text).substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    double number = kNaN;
    if (field != "-" && !parse_number(field, number)) return std::nullopt;
    fields.push_back(number);
    if (fields.size() > expected) return std::nullopt;
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != expected || std::isnan(fields[0])) return std::nullopt;
  const double counter = fields[0];
  fields.erase(fields.begin());
  return std::make_pair(counter, std::move(fields));
}

std::vector<std::pair<uint32_t, double>> token_values(const Line& line) {
  std::vector<std::pair<uint32_t, double>> out;
  out.reserve(std::size(kReadings));
  for (const Reading& r : kReadings) {
    double values[3] = {0, 0, 0};
    bool known = r.properties[0] != nullptr;
    for (size_t i = 0; i < r.properties.size() && r.properties[i] != nullptr; ++i) {
      values[i] = value_of(line, r.properties[i]);
      if (std::isnan(values[i])) known = false;
    }
    out.emplace_back(r.token, known ? r.convert(values) : r.fallback);
  }
  return out;
}

std::string mirror_script() {
  std::string paths;
  for (const std::string& p : properties()) paths += (paths.empty() ? "\"" : ", \"") + p + "\"";
  // One line per frame: the counter, then each property as a number or "-".
  // A second call replaces the timer of the first.
  return "var feed = contains(globals, \"panel_feed\") ? globals[\"panel_feed\"] : {};\n"
         "if (contains(feed, \"timer\")) feed.timer.stop();\n"
         "feed.paths = [" +
         paths +
         "];\n"
         "feed.count = 0;\n"
         "feed.node = props.globals.getNode(\"/sim/panel-feed/line\", 1);\n"
         "feed.timer = maketimer(0, func {\n"
         "  feed.count += 1;\n"
         "  var line = sprintf(\"%d\", feed.count);\n"
         "  foreach (var path; feed.paths) {\n"
         "    var value = num(getprop(path));\n"
         "    line = line ~ \"\\t\" ~ (value == nil ? \"-\" : sprintf(\"%.10g\", value));\n"
         "  }\n"
         "  feed.node.setValue(line);\n"
         "});\n"
         "feed.timer.start();\n"
         "globals[\"panel_feed\"] = feed;\n";
}

std::vector<Write> plan(uint32_t event, const Line& line) {
  const Command* c = find_command(event);
  const key_event::Meaning* row = key_event::find(event);
  if (c == nullptr || row == nullptr) return {};
  // The step and range of the event, in FlightGear's unit.
  const double step = row->amount / c->unit;
  const double low = row->low / c->unit;
  const double high = row->high / c->unit;
  const bool aircraft_has_it = !std::isnan(value_of(line, c->property));
  const char* target = aircraft_has_it || c->or_else == nullptr ? c->property : c->or_else;
  double now = value_of(line, target);
  // A setting the pilot never touched may not exist yet (the Cessna's heading
  // bug): FlightGear reads it as 0, and so does a knob.
  if (std::isnan(now) && (c->action == kStep || c->action == kStepWrap)) now = 0;
  const double other = value_of(line, c->other);
  const std::string property = target ? target : "";
  auto one = [&](double value) -> std::vector<Write> {
    if (std::isnan(value)) return {};
    return {Write{property, value, {}}};
  };
  switch (c->action) {
    case kToggle: return one(std::isnan(now) ? kNaN : (now == 0 ? 1 : 0));
    case kStep: return one(std::clamp(std::clamp(now, low, high) + step, low, high));
    case kStepWrap: return one(wrap(std::round(now) + step, low, high));
    case kCopy: return one(other);
    case kSwap:
      if (std::isnan(now) || std::isnan(other)) return {};
      return {Write{property, other, {}}, Write{c->other, now, {}}};
    case kMegahertz: return one(step_megahertz(now, int(step), int(low), int(high)));
    case kKilohertz: return one(step_kilohertz(now, int(step)));
    case kDigit: return one(step_digit(now, c->digit, int(step), int(high)));
    case kButton: return {Write{"", 0, c->script}};
    case kButtonWhen:
      if (std::isnan(other) || (other != 0) != (c->when != 0)) return {};
      return {Write{"", 0, c->script}};
  }
  return {};
}

const char* state_name(State state) {
  switch (state) {
    case State::kConnecting: return "connecting";
    case State::kLive: return "live";
    case State::kLost: return "lost";
  }
  return "lost";
}

Address parse_feed(const std::string& text) {
  Address address;
  if (text == "flightgear") return address;
  const std::string prefix = "flightgear:";
  const size_t colon = text.rfind(':');
  if (!text.starts_with(prefix) || colon < prefix.size())
    throw std::runtime_error("--feed takes flightgear or flightgear:HOST:PORT, got \"" + text + "\"");
  address.host = text.substr(prefix.size(), colon - prefix.size());
  const std::string port = text.substr(colon + 1);
  int number = 0;
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (address.host.empty() || ec != std::errc() || ptr != port.data() + port.size() || number < 1 ||
      number > 65535)
    throw std::runtime_error("--feed takes flightgear or flightgear:HOST:PORT (port 1 to 65535), got \"" +
                             text + "\"");
  address.port = number;
  return address;
}

// --- Talking to FlightGear ---------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

void sleep_for(const std::atomic<bool>& stopping, double seconds) {
  const auto until =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!stopping && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// libcurl's set-up, once for the process, before the first connection.
void initialise_curl() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw std::runtime_error("the FlightGear feed: libcurl cannot start");
}

// One kept-alive HTTP connection to FlightGear (opened again after a failed
// exchange), with kReplyLimits on every reply and an end to any exchange as
// soon as `stopping` is set. libcurl's multi interface lets this thread
// look at the clock and at `stopping` while it waits, whatever the peer does.
class Connection {
 public:
  struct Reply {
    long status = 0;
    std::string body;
  };

  Connection(const Address& address, const std::atomic<bool>& stopping)
      : base_url_("http://" +
                  (address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host) +
                  ":" + std::to_string(address.port)),
        stopping_(stopping),
        multi_(curl_multi_init()),
        easy_(curl_easy_init()),
        // No "Expect: 100-continue" before a larger body (the mirror's program).
        json_headers_(
            curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"), "Expect:")) {
    if (easy_ == nullptr) return;  // every exchange then fails: counted, never thrown on this thread
    const long deadline_ms = long(kReplyLimits.deadline.count());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");  // FlightGear is reached directly, whatever http_proxy says
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, std::min(1000L, deadline_ms));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, deadline_ms);
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kReplyLimits.body_bytes));
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Connection::take_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Connection::take_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  }
  ~Connection() {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    curl_slist_free_all(json_headers_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // nullopt when no whole reply came within the limits (or the feed stops).
  std::optional<Reply> get(const std::string& path) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    return exchange(path);
  }
  std::optional<Reply> post(const std::string& path, const std::string& json) {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(json.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, json.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, json_headers_);
    return exchange(path);
  }

 private:
  std::optional<Reply> exchange(const std::string& path) {
    const std::string url = base_url_ + path;
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    body_.clear();
    header_bytes_ = 0;
    if (multi_ == nullptr || easy_ == nullptr || json_headers_ == nullptr ||
        curl_multi_add_handle(multi_, easy_) != CURLM_OK)
      return std::nullopt;
    const auto deadline = Clock::now() + kReplyLimits.deadline;
    CURLcode result = CURLE_OPERATION_TIMEDOUT;  // unless libcurl reports the end
    int running = 1;
    while (!stopping_ && Clock::now() < deadline) {
      if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi_, &queued))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      if (running == 0) break;
      // Short waits, so that the stop signal and the deadline are seen.
      curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
    }
    // Taken off unfinished, the connection is closed: what is left of that
    // reply is never read.
    curl_multi_remove_handle(multi_, easy_);
    if (running != 0 || result != CURLE_OK) return std::nullopt;
    Reply reply;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(body_);
    return reply;
  }

  // libcurl's callbacks: a count other than `size` ends the exchange.
  static size_t take_header(char* /*data*/, size_t one, size_t size, void* self) {
    auto& c = *static_cast<Connection*>(self);
    c.header_bytes_ += one * size;
    return c.header_bytes_ <= kReplyLimits.header_bytes ? one * size : 0;
  }
  static size_t take_body(char* data, size_t one, size_t size, void* self) {
    auto& c = *static_cast<Connection*>(self);
    if (c.body_.size() + one * size > kReplyLimits.body_bytes) return 0;
    c.body_.append(data, one * size);
    return one * size;
  }

  std::string base_url_;
  const std::atomic<bool>& stopping_;
  CURLM* multi_;
  CURL* easy_;
  curl_slist* json_headers_;
  std::string body_;  // of the reply under way
  size_t header_bytes_ = 0;
};

// Runs a Nasal program in FlightGear; true when FlightGear took it.
bool run_nasal(Connection& connection, const std::string& script) {
  const nlohmann::json body = {{"name", ""},
                               {"children", {{{"name", "script"}, {"index", 0}, {"value", script}}}}};
  const auto reply = connection.post("/run.cgi?value=nasal", body.dump());
  return reply && reply->status == 200;
}

}  // namespace

// --- The feed's threads -----------------------------------------------------------

Feed::Feed(Address address, double rate, double lost_after)
    : address_(std::move(address)), rate_(rate), lost_after_(lost_after) {}

Feed::~Feed() { stop(); }

void Feed::start() {
  if (reader_.joinable()) return;
  initialise_curl();
  stopping_ = false;
  reader_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "feed-read");  // named for top -H and the CPU figures
    read_loop();
  });
  writer_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "feed-write");
    write_loop();
  });
}

void Feed::stop() {
  stopping_ = true;
  writes_ready_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
}

State Feed::state() const {
  const Clock::rep arrived = line_arrived_.load();
  if (arrived == kNoLineYet) return State::kConnecting;
  const auto age = Clock::now() - Clock::time_point(Clock::duration(arrived));
  return age < std::chrono::duration<double>(lost_after_) ? State::kLive : State::kLost;
}

Counters Feed::counters() const {
  std::lock_guard lock(latest_mutex_);
  return counters_;
}

std::pair<uint64_t, Line> Feed::latest() const {
  std::lock_guard lock(latest_mutex_);
  return {sequence_, latest_};
}

void Feed::write(Host& host) {
  Line line;
  {
    std::lock_guard lock(latest_mutex_);
    if (sequence_ > 0) line = latest_;
  }
  if (!line.empty())
    for (const auto& [token, value] : token_values(line)) host.set_token(token, value);
  counter_ += 1;
  host.set_token(token::kUpdateCounter, counter_);
}

const char* Feed::send(uint32_t event, int32_t) {
  const key_event::Meaning* row = key_event::find(event);
  if (find_command(event) == nullptr || row == nullptr) return nullptr;
  {
    std::lock_guard lock(writes_mutex_);
    // A burst the writer cannot keep up with (FlightGear stopped answering)
    // keeps only the most recent events.
    if (pending_events_.size() >= 256) pending_events_.erase(pending_events_.begin());
    pending_events_.push_back(event);
  }
  writes_ready_.notify_one();
  return row->control;
}

void Feed::read_loop() {
  Connection connection(address_, stopping_);
  const double period = 1.0 / rate_;
  const auto lost_after = std::chrono::duration<double>(lost_after_);
  auto counter_changed = Clock::now();
  bool installed = false;
  while (!stopping_) {
    const auto started = Clock::now();
    const auto reply = connection.get("/json/sim/panel-feed/line");
    if (!reply) {
      {
        std::lock_guard lock(latest_mutex_);
        ++counters_.failures;
      }
      // No whole answer: a fresh connection after a pause.
      installed = false;
      sleep_for(stopping_, 0.5);
      continue;
    }
    if (reply->status == 404 || (!installed && reply->status == 200)) {
      // A FlightGear that does not run the mirror yet (just started, or
      // restarted): give it the program once, then read.
      installed = run_nasal(connection, mirror_script());
      if (!installed) {
        std::lock_guard lock(latest_mutex_);
        ++counters_.failures;
      }
      counter_changed = Clock::now();
    } else if (reply->status == 200) {
      auto parsed = parse_reply(reply->body);
      std::lock_guard lock(latest_mutex_);
      if (!parsed) {
        ++counters_.malformed;
      } else {
        ++counters_.replies;
        if (parsed->first != last_counter_) {
          last_counter_ = parsed->first;
          counter_changed = Clock::now();
          latest_ = std::move(parsed->second);
          ++sequence_;
          line_arrived_ = counter_changed.time_since_epoch().count();
        }
      }
    } else {
      std::lock_guard lock(latest_mutex_);
      ++counters_.malformed;
    }
    // A mirror whose counter stands still (FlightGear reset its Nasal) is
    // given the program again.
    if (installed && Clock::now() - counter_changed > lost_after) installed = false;
    const double spent = std::chrono::duration<double>(Clock::now() - started).count();
    if (spent < period) sleep_for(stopping_, period - spent);
  }
}

void Feed::write_loop() {
  Connection connection(address_, stopping_);
  // What the writer wrote last, per property, used while FlightGear's line
  // may not show it yet: a held trim switch steps from its own last write.
  struct Recent {
    double value;
    Clock::time_point when;
  };
  std::map<std::string, Recent> recent;
  while (!stopping_) {
    std::vector<uint32_t> events;
    {
      std::unique_lock lock(writes_mutex_);
      writes_ready_.wait_for(lock, std::chrono::milliseconds(200),
                             [&] { return stopping_ || !pending_events_.empty(); });
      events.swap(pending_events_);
    }
    for (uint32_t event : events) {
      if (stopping_) return;
      Line line = latest().second;
      const auto now = Clock::now();
      for (const auto& [property, r] : recent) {
        const size_t i = index_of(property);
        if (i < line.size() && now - r.when < std::chrono::seconds(1)) line[i] = r.value;
      }
      for (const Write& w : plan(event, line)) {
        bool ok = false;
        if (w.script.empty()) {
          const nlohmann::json body = {{"value", w.value}};
          const auto reply = connection.post(json_path(w.property), body.dump());
          ok = reply && reply->status == 200;
          // FlightGear's JSON interface writes only properties that exist;
          // Nasal's setprop makes a new one (the path is the table's own).
          if (reply && reply->status == 404)
            ok = run_nasal(connection,
                           "setprop(\"" + w.property + "\", " + nlohmann::json(w.value).dump() + ");");
          if (ok) recent[w.property] = {w.value, Clock::now()};
        } else {
          ok = run_nasal(connection, w.script);
        }
        std::lock_guard lock(latest_mutex_);
        ++(ok ? counters_.writes : counters_.write_failures);
      }
    }
  }
}

}  // namespace host::flightgear
