// What every token a gauge reads means: its number, name, unit, the sense of
// its sign and the range the gauges show. One table (token_table.cpp) for the
// whole host: the sim model, the flights, flight files, the FlightGear feed
// and the tests name tokens by the constants below and convert to the units
// and signs of the table, so a sign or unit mistake shows in one row.
//
// The signs follow from the gauges' own factors and pointer tables, read in
// the host's frames: sprites in one y-up frame (a positive y shift moves the
// picture up, a positive rotation turns it anticlockwise), sliders and moving
// images in the screen's frame (y down). So the attitude, in degrees, is
// positive nose down and positive left wing down; the flight director's
// commands likewise; a deviation is positive when the course (or glide path)
// lies to the right of (or below) the aircraft, the side its pointer moves to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace host::token {

// --- The tokens, by role ------------------------------------------------------

// The host's own.
inline constexpr uint32_t kUpdateCounter = 1;
inline constexpr uint32_t kAvionicsPower = 769;
inline constexpr uint32_t kNavigationPower = 773;

// Clock and date.
inline constexpr uint32_t kLocalHours = 3;
inline constexpr uint32_t kLocalMinutes = 4;
inline constexpr uint32_t kSeconds = 5;
inline constexpr uint32_t kZuluHours = 6;
inline constexpr uint32_t kZuluMinutes = 7;
inline constexpr uint32_t kDay = 745;
inline constexpr uint32_t kMonth = 746;
inline constexpr uint32_t kYear = 747;

// Attitude, air data and heading.
inline constexpr uint32_t kPitch = 78;
inline constexpr uint32_t kBank = 80;
inline constexpr uint32_t kSlipBall = 69;
inline constexpr uint32_t kHeading = 84;
inline constexpr uint32_t kIndicatedAirspeed = 61;
inline constexpr uint32_t kOverspeedLimit = 63;
inline constexpr uint32_t kMach = 64;
inline constexpr uint32_t kIndicatedAltitude = 74;
inline constexpr uint32_t kBaroSetting = 76;
inline constexpr uint32_t kVerticalSpeed = 556;
inline constexpr uint32_t kRadarAltitude = 614;
inline constexpr uint32_t kGroundSpeed = 832;
inline constexpr uint32_t kOnGround = 60;
inline constexpr uint32_t kAngleOfAttack = 349;
inline constexpr uint32_t kTotalAirTemperature = 350;
inline constexpr uint32_t kLoadFactor = 351;
inline constexpr uint32_t kOutsideAirTemperature = 800;
inline constexpr uint32_t kWindSpeed = 343;
inline constexpr uint32_t kWindFrom = 344;
inline constexpr uint32_t kStallCaption = 67;
inline constexpr uint32_t kOverspeedCaption = 68;

// Flight director and autopilot.
inline constexpr uint32_t kDirectorShown = 792;
inline constexpr uint32_t kDirectorPitch = 793;
inline constexpr uint32_t kDirectorBank = 794;
inline constexpr uint32_t kAutopilotEngaged = 103;
inline constexpr uint32_t kWingsLevelMode = 104;
inline constexpr uint32_t kNavMode = 105;
inline constexpr uint32_t kHeadingHold = 106;
inline constexpr uint32_t kHeadingBug = 107;
inline constexpr uint32_t kAltitudeHold = 108;
inline constexpr uint32_t kAltitudeTarget = 109;
inline constexpr uint32_t kApproachMode = 112;
inline constexpr uint32_t kBackCourseMode = 113;
inline constexpr uint32_t kYawDamper = 114;
inline constexpr uint32_t kAirspeedHold = 115;
inline constexpr uint32_t kAirspeedTarget = 116;
inline constexpr uint32_t kMachHold = 117;
inline constexpr uint32_t kMachTarget = 118;
inline constexpr uint32_t kVerticalSpeedTarget = 120;

// Navigation.
inline constexpr uint32_t kCourse = 854;
inline constexpr uint32_t kNav1Deviation = 40;
inline constexpr uint32_t kGlideslopeDeviation = 41;
inline constexpr uint32_t kGlideslopeFlag = 44;
inline constexpr uint32_t kNav1Signal = 49;
inline constexpr uint32_t kNav1DmeDistance = 31;
inline constexpr uint32_t kNav1DmeSpeed = 32;
inline constexpr uint32_t kNav2Distance = 35;
inline constexpr uint32_t kNav2DmeSpeed = 36;
inline constexpr uint32_t kNav2Signal = 58;
inline constexpr uint32_t kNav2Bearing = 59;
inline constexpr uint32_t kAdfReception = 20;
inline constexpr uint32_t kAdfBearing = 39;
inline constexpr uint32_t kMarkerBeacon = 354;
inline constexpr uint32_t kVor1Gps = 848;
inline constexpr uint32_t kGpsDistance = 835;
inline constexpr uint32_t kGpsTrack = 836;
inline constexpr uint32_t kGpsCrossTrack = 837;

// Radios (binary-coded words) and the audio panel.
inline constexpr uint32_t kAdfFrequency = 16;
inline constexpr uint32_t kAdfFrequencyExtension = 18;
inline constexpr uint32_t kCom1Active = 23;
inline constexpr uint32_t kNav1Active = 24;
inline constexpr uint32_t kNav2Active = 27;
inline constexpr uint32_t kTransponderCode = 38;
inline constexpr uint32_t kCom1Standby = 617;
inline constexpr uint32_t kCom2Active = 870;
inline constexpr uint32_t kCom2Standby = 871;
inline constexpr uint32_t kNav1Standby = 872;
inline constexpr uint32_t kNav2Standby = 873;
inline constexpr uint32_t kAudioCom1 = 874;
inline constexpr uint32_t kAudioCom2 = 875;
inline constexpr uint32_t kAudioBoth = 876;
inline constexpr uint32_t kAudioNav1 = 877;
inline constexpr uint32_t kAudioNav2 = 878;
inline constexpr uint32_t kAudioDme = 879;
inline constexpr uint32_t kAudioAdf = 880;
inline constexpr uint32_t kAudioMarker = 881;

// Engine.
inline constexpr uint32_t kTorque = 404;
inline constexpr uint32_t kN1 = 626;
inline constexpr uint32_t kN1Marker = 128;
inline constexpr uint32_t kN2 = 627;
inline constexpr uint32_t kItt = 631;
inline constexpr uint32_t kRpm = 700;
inline constexpr uint32_t kEgt = 567;
inline constexpr uint32_t kOilTemperature = 561;
inline constexpr uint32_t kOilPressure = 562;
inline constexpr uint32_t kFuelFlow = 638;
inline constexpr uint32_t kFuelQuantity = 791;
inline constexpr uint32_t kLeftTank = 304;
inline constexpr uint32_t kRightTank = 303;

// Electrics and systems.
inline constexpr uint32_t kBatteryAmps = 751;
inline constexpr uint32_t kBatteryVolts = 752;
inline constexpr uint32_t kGeneratorVolts = 761;
inline constexpr uint32_t kGeneratorAmps = 762;
inline constexpr uint32_t kGeneratorOn = 566;
inline constexpr uint32_t kHydraulicPressure = 732;
inline constexpr uint32_t kHydraulics = 824;

// Flight controls, gear, brakes.
inline constexpr uint32_t kElevatorTrim = 783;
inline constexpr uint32_t kAileronTrim = 785;
inline constexpr uint32_t kRudderTrim = 787;
inline constexpr uint32_t kSpoilerPointers = 325;
inline constexpr uint32_t kLeftSpoiler = 326;
inline constexpr uint32_t kRightSpoiler = 327;
inline constexpr uint32_t kFlaps = 328;
inline constexpr uint32_t kFlapBar = 907;
inline constexpr uint32_t kNoseGear = 332;
inline constexpr uint32_t kLeftGear = 333;
inline constexpr uint32_t kRightGear = 334;
inline constexpr uint32_t kBrakes = 322;
inline constexpr uint32_t kParkingBrake = 323;
inline constexpr uint32_t kWaterRudder = 903;

// Full travel of the trims either way, in radians: elevator 20, rudder 15
// and aileron 10 degrees.
inline constexpr double kElevatorTrimTravel = 0.35;
inline constexpr double kRudderTrimTravel = 0.26;
inline constexpr double kAileronTrimTravel = 0.17;

// Annunciator captions of their own.
inline constexpr uint32_t kStructureDeIceCaption = 13;
inline constexpr uint32_t kVacuumCaption = 378;
inline constexpr uint32_t kVoltsCaption = 382;
inline constexpr uint32_t kStarterCaption = 563;
inline constexpr uint32_t kFailureCaption = 564;
inline constexpr uint32_t kReverserCaption = 641;
inline constexpr uint32_t kDoorCaption = 868;
inline constexpr uint32_t kFireCaption = 887;
inline constexpr uint32_t kPropDeIceCaption = 904;

// --- Their meaning --------------------------------------------------------------

// How the host delivers a token in a module variable: a double, or a
// 32-bit integer in the value's first four bytes.
enum class Form {
  kNumber,  // a double
  kFlag,    // a double, compared with 0 and 1
  kWord,    // a 32-bit integer: binary-coded frequencies and codes
};

// What a source that reads an aircraft (the FlightGear feed) does with a
// value beyond a token's range.
enum class Beyond {
  kHeld,     // held to the range: a needle at its stop, a reading at its end
  kRefused,  // no value of the token (a time, a date, a radio word): the source's default
};

struct Meaning {
  uint32_t id;
  const char* name;  // what the gauges show with it
  const char* unit;
  const char* sign;  // what a positive value means; empty where values are never negative
  Form form;
  double low;  // the range the gauges show (wider values are clamped or stay at a bound)
  double high;
  double full_turn = 0;  // angles that wrap: 360 (degrees) or 2π (radians); 0 for the rest
  Beyond beyond = Beyond::kHeld;
};

// Every token a gauge reads, and the host's own, ordered by id.
std::span<const Meaning> table();

// The row of `id`, or null for a token no gauge reads.
const Meaning* find(uint32_t id);

// `value` as an aircraft can have it: an angle that wraps brought into
// [0, full turn), anything else beyond [low, high] held to it or refused, as
// the row says. Nullopt for a refused value, for NaN and for an infinite
// angle.
std::optional<double> within_range(const Meaning& row, double value);

}  // namespace host::token

namespace host {

// Whether the host delivers `token` as a 32-bit integer (its row's form is
// kWord: the binary-coded radio frequencies and codes) rather than a double.
bool is_integer_token(uint32_t token);

}  // namespace host
