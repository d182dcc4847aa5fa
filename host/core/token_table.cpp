/*
 * Holds one constant row for each token, with its unit, sign, form and range, and answers lookups
 * and range questions from those rows. The rows stand in rising id order, which a compile-time
 * check enforces and the binary search behind `find` depends on. `within_range` takes a row rather
 * than an id, so a caller looks the row up first, deals with a null, and then passes its reading
 * through. `is_integer_token` does its own lookup and reads just the row's form. Nothing here
 * changes at run time, so no call needs another made before it to set things up.
 */
#include "host/core/token_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/core/ordered_table.h"

namespace host::token {

namespace {

using enum Form;
using enum Beyond;

// Serves as both the high bound and the full turn of the kGpsTrack row, the one row that wraps in
// radians; the other wrapping rows use 360.
constexpr double kTwoPi = 2 * std::numbers::pi;

// Every token a gauge reads, by id. Ranges are what the gauges show: beyond
// them a needle stops at its stop, a readout at its clamp. A value beyond
// is held to the range, unless the row refuses it: a clock or a date out of
// its range, or a radio word, has no nearest value that means anything.
constexpr Meaning kTable[] = {
    // clang-format off
    // id, name, unit, what a positive value means, form, low, high, full turn, beyond
    {kUpdateCounter, "update counter", "updates", "", kNumber, 0, 1e15},
    {kLocalHours, "local hours", "h", "", kNumber, 0, 23, 0, kRefused},
    {kLocalMinutes, "local minutes", "min", "", kNumber, 0, 59, 0, kRefused},
    {kSeconds, "seconds", "s", "", kNumber, 0, 59, 0, kRefused},
    {kZuluHours, "Z hours", "h", "", kNumber, 0, 23, 0, kRefused},
    {kZuluMinutes, "Z minutes", "min", "", kNumber, 0, 59, 0, kRefused},
    {kStructureDeIceCaption, "STRC DE-ICE caption", "1 lit", "", kFlag, 0, 1},
    {kAdfFrequency, "ADF frequency", "BCD hundreds, tens, units of kHz", "", kWord, 0, 0x999, 0, kRefused},
    {kAdfFrequencyExtension, "ADF frequency extension", "BCD thousands (bits 8-11), tenths (bits 0-3) of kHz",
     "", kWord, 0, 0x109, 0, kRefused},
    {kAdfReception, "ADF reception", "0/1: an NDB on the tuned frequency, within its range", "", kFlag, 0, 1},
    {kCom1Active, "COM 1 active", "BCD MHz, the leading 1 implied", "", kWord, 0x1800, 0x3697, 0, kRefused},
    {kNav1Active, "NAV 1 active", "BCD MHz, the leading 1 implied", "", kWord, 0x0800, 0x1795, 0, kRefused},
    {kNav2Active, "NAV 2 active", "BCD MHz, the leading 1 implied", "", kWord, 0x0800, 0x1795, 0, kRefused},
    {kNav1DmeDistance, "NAV 1 DME distance", "nm", "", kNumber, 0, 999.9},
    {kNav1DmeSpeed, "NAV 1 DME ground speed", "kt", "", kNumber, 0, 999},
    {kNav2Distance, "NAV 2 distance", "nm", "", kNumber, 0, 999.9},
    {kNav2DmeSpeed, "NAV 2 DME ground speed", "kt", "", kNumber, 0, 999},
    {kTransponderCode, "transponder code", "BCD, four octal digits", "", kWord, 0, 0x7777, 0, kRefused},
    {kAdfBearing, "ADF bearing from the nose", "deg", "clockwise from the nose", kNumber, 0, 360, 360},
    {kNav1Deviation, "NAV 1 course deviation", "-127..127 full scale",
     "the course lies to the right of the aircraft (a VOR's TO or FROM, on the station's side the aircraft is)",
     kNumber, -127, 127},
    {kGlideslopeDeviation, "glideslope deviation", "-127..127 full scale (the pointer stops at 120)",
     "the glide path lies below the aircraft", kNumber, -127, 127},
    {kGlideslopeFlag, "glideslope flag", "not 0: glide path received (in front of its touchdown point, not on a back course)", "", kFlag, 0, 1},
    {kNav1Signal, "NAV 1 signal", "not 0: a station on the tuned frequency, within its range", "", kFlag, 0, 1},
    {kNav2Signal, "NAV 2 signal", "not 0: a station on the tuned frequency, within its range", "", kFlag, 0, 1},
    {kNav2Bearing, "NAV 2 bearing from the nose", "deg", "clockwise from the nose", kNumber, 0, 360, 360},
    {kOnGround, "on the ground or water", "0/1", "", kFlag, 0, 1},
    {kIndicatedAirspeed, "indicated airspeed", "kt", "", kNumber, 0, 400},
    {kOverspeedLimit, "overspeed limit", "kt x 128", "", kNumber, 0, 400 * 128.0},
    {kMach, "Mach", "Mach x 20480", "", kNumber, 0, 20480},
    {kStallCaption, "STALL caption", "1 lit", "", kFlag, 0, 1},
    {kOverspeedCaption, "OVERSPEED caption", "1 lit", "", kFlag, 0, 1},
    {kSlipBall, "slip/skid ball", "-127..127 full scale", "the ball lies right of centre", kNumber, -127, 127},
    {kIndicatedAltitude, "indicated altitude", "ft", "above sea level", kNumber, -1000, 30000},
    {kBaroSetting, "barometric setting", "inHg", "", kNumber, 25, 35},
    {kPitch, "pitch", "deg", "nose down", kNumber, -90, 90},
    {kBank, "bank", "deg", "left wing down", kNumber, -180, 180},
    {kHeading, "heading", "deg magnetic", "", kNumber, 0, 360, 360},
    {kAutopilotEngaged, "autopilot engaged", "0/1", "", kFlag, 0, 1},
    {kWingsLevelMode, "wings level (LVL) mode", "0/1", "", kFlag, 0, 1},
    {kNavMode, "NAV mode", "0/1", "", kFlag, 0, 1},
    {kHeadingHold, "heading hold", "0/1", "", kFlag, 0, 1},
    {kHeadingBug, "heading bug", "deg magnetic", "", kNumber, 0, 360, 360},
    {kAltitudeHold, "altitude hold", "0/1", "", kFlag, 0, 1},
    {kAltitudeTarget, "altitude target", "ft", "", kNumber, 0, 30000},
    {kApproachMode, "approach mode", "0/1", "", kFlag, 0, 1},
    {kBackCourseMode, "back course mode", "0/1", "", kFlag, 0, 1},
    {kYawDamper, "yaw damper", "0/1", "", kFlag, 0, 1},
    {kAirspeedHold, "airspeed hold", "0/1", "", kFlag, 0, 1},
    {kAirspeedTarget, "airspeed target", "kt", "", kNumber, 60, 250},
    {kMachHold, "Mach hold", "0/1", "", kFlag, 0, 1},
    {kMachTarget, "Mach target", "Mach", "", kNumber, 0.10, 0.60},
    {kVerticalSpeedTarget, "vertical speed target", "ft/min", "climb", kNumber, -3000, 3000},
    {kN1Marker, "N1 marker", "0..16384 of the marker's travel", "", kNumber, 0, 16384},
    {kRightTank, "right tank", "US gal", "", kNumber, 0, 225},
    {kLeftTank, "left tank", "US gal", "", kNumber, 0, 225},
    {kBrakes, "brakes", "0..32767 (the larger toe brake)", "", kNumber, 0, 32767},
    {kParkingBrake, "parking brake", "0..32767", "", kNumber, 0, 32767},
    {kSpoilerPointers, "spoiler pointers", "0..16384 (extended)", "", kNumber, 0, 16384},
    {kLeftSpoiler, "left spoiler bar", "0..16384 (extended)", "", kNumber, 0, 16384},
    {kRightSpoiler, "right spoiler bar and number", "0..16384 (extended)", "", kNumber, 0, 16384},
    {kFlaps, "flaps", "0..16384 (40 deg)", "", kNumber, 0, 16384},
    {kNoseGear, "nose gear", "0 up .. 16384 down", "", kNumber, 0, 16384},
    {kLeftGear, "left gear", "0 up .. 16384 down", "", kNumber, 0, 16384},
    {kRightGear, "right gear", "0 up .. 16384 down", "", kNumber, 0, 16384},
    {kWindSpeed, "wind speed", "kt", "", kNumber, 0, 200},
    {kWindFrom, "wind from", "deg magnetic", "", kNumber, 0, 360, 360},
    {kAngleOfAttack, "angle of attack", "32767 zero lift .. 0 stall", "", kNumber, 0, 32767},
    {kTotalAirTemperature, "total air temperature", "degC / 256", "above freezing", kNumber, -60 / 256.0,
     60 / 256.0},
    {kLoadFactor, "load factor", "g x 624", "up, as the pilot feels it", kNumber, -6 * 624.0, 10 * 624.0},
    {kMarkerBeacon, "marker beacon", "0 none, 1 outer, 2 middle, 3 inner", "", kNumber, 0, 3},
    {kVacuumCaption, "VACUUM caption", "1 lit", "", kFlag, 0, 1},
    {kVoltsCaption, "VOLTS caption", "1 lit", "", kFlag, 0, 1},
    {kTorque, "torque", "ft lb", "", kNumber, 0, 8000},
    {kVerticalSpeed, "vertical speed", "ft/s", "climb", kNumber, -100, 100},
    {kOilTemperature, "oil temperature", "degR", "", kNumber, 400, 800},
    {kOilPressure, "oil pressure", "lb/ft2", "", kNumber, 0, 200 * 144.0},
    {kStarterCaption, "START ENG caption", "1 lit", "", kFlag, 0, 1},
    {kFailureCaption, "FAILURE caption", "1 lit", "", kFlag, 0, 1},
    {kGeneratorOn, "generator on", "0/1", "", kFlag, 0, 1},
    {kEgt, "EGT", "degR", "", kNumber, 400, 2500},
    {kRadarAltitude, "radar altitude", "m", "above the ground or water", kNumber, 0, 760},
    {kCom1Standby, "COM 1 standby", "BCD MHz, the leading 1 implied", "", kWord, 0x1800, 0x3697, 0, kRefused},
    {kN1, "N1", "%", "", kNumber, 0, 120},
    {kN2, "N2", "%", "", kNumber, 0, 110},
    {kItt, "ITT", "degR (the dial shows 0 .. 1200 degC)", "", kNumber, 400, 2700},
    {kFuelFlow, "fuel flow", "lb/h", "", kNumber, 0, 1000},
    {kReverserCaption, "REVERSER caption", "0..1 of the reverser's travel", "", kNumber, 0, 1},
    {kRpm, "RPM", "rev/min", "", kNumber, 0, 2500},
    {kHydraulicPressure, "hydraulic pressure", "lb/ft2", "", kNumber, 0, 3000 * 144.0},
    {kDay, "date: day", "day of the month", "", kNumber, 1, 31, 0, kRefused},
    {kMonth, "date: month", "month", "", kNumber, 1, 12, 0, kRefused},
    {kYear, "date: year", "year", "", kNumber, 1, 9999, 0, kRefused},
    {kBatteryAmps, "battery current", "A", "charging", kNumber, -200, 200},
    {kBatteryVolts, "battery volts", "V", "", kNumber, 0, 32},
    {kGeneratorVolts, "generator volts", "V", "", kNumber, 0, 32},
    {kGeneratorAmps, "generator current", "A", "", kNumber, 0, 300},
    {kAvionicsPower, "avionics power", "1 on", "", kFlag, 0, 1},
    {kNavigationPower, "navigation power", "not 0: on", "", kFlag, 0, 1},
    {kElevatorTrim, "elevator trim", "rad", "nose down (the trim switch's upper half)", kNumber, -kElevatorTrimTravel, kElevatorTrimTravel},
    {kAileronTrim, "aileron trim", "rad", "right wing down", kNumber, -kAileronTrimTravel, kAileronTrimTravel},
    {kRudderTrim, "rudder trim", "rad", "nose right", kNumber, -kRudderTrimTravel, kRudderTrimTravel},
    {kFuelQuantity, "fuel quantity", "lb", "", kNumber, 0, 3000},
    {kDirectorShown, "flight director on", "not 0: the command bars show", "", kFlag, 0, 1},
    {kDirectorPitch, "flight director pitch to go", "deg: the command less the pitch (0: bars on the symbol)",
     "the command lies nose down of the aircraft", kNumber, -90, 90},
    {kDirectorBank, "flight director bank to go", "deg: the command less the bank (0: bars on the symbol)",
     "the command lies left wing down of the aircraft", kNumber, -180, 180},
    {kOutsideAirTemperature, "outside air temperature", "degC", "above freezing", kNumber, -60, 60},
    {kHydraulics, "hydraulics", "below 1: the caption lights", "", kNumber, 0, 1},
    {kGroundSpeed, "ground speed", "m/s", "", kNumber, 0, 200},
    {kGpsDistance, "GPS distance to the waypoint", "m", "", kNumber, 0, 1852 * 999.9},
    {kGpsTrack, "GPS ground track", "rad magnetic", "", kNumber, 0, kTwoPi, kTwoPi},
    {kGpsCrossTrack, "GPS cross-track", "m (shown to 3000)", "the course lies to the right of the aircraft",
     kNumber, -3000, 3000},
    {kVor1Gps, "VOR 1 input: GPS", "0 NAV receiver, 1 GPS", "", kFlag, 0, 1},
    {kCourse, "course", "deg magnetic", "", kNumber, 0, 360, 360},
    {kDoorCaption, "DOOR OPEN caption", "1 lit", "", kFlag, 0, 1},
    {kCom2Active, "COM 2 active", "BCD MHz, the leading 1 implied", "", kWord, 0x1800, 0x3697, 0, kRefused},
    {kCom2Standby, "COM 2 standby", "BCD MHz, the leading 1 implied", "", kWord, 0x1800, 0x3697, 0, kRefused},
    {kNav1Standby, "NAV 1 standby", "BCD MHz, the leading 1 implied", "", kWord, 0x0800, 0x1795, 0, kRefused},
    {kNav2Standby, "NAV 2 standby", "BCD MHz, the leading 1 implied", "", kWord, 0x0800, 0x1795, 0, kRefused},
    {kAudioCom1, "audio CM1", "0/1", "", kFlag, 0, 1},
    {kAudioCom2, "audio CM2", "0/1", "", kFlag, 0, 1},
    {kAudioBoth, "audio BTH", "0/1", "", kFlag, 0, 1},
    {kAudioNav1, "audio NV1", "0/1", "", kFlag, 0, 1},
    {kAudioNav2, "audio NV2", "0/1", "", kFlag, 0, 1},
    {kAudioDme, "audio DME", "0/1", "", kFlag, 0, 1},
    {kAudioAdf, "audio ADF", "0/1", "", kFlag, 0, 1},
    {kAudioMarker, "audio MKR", "0/1", "", kFlag, 0, 1},
    {kFireCaption, "FIRE ENG caption", "1 lit", "", kFlag, 0, 1},
    {kWaterRudder, "water rudder", "0 up, 1 down", "", kFlag, 0, 1},
    {kPropDeIceCaption, "PROP DE-ICE caption", "1 lit", "", kFlag, 0, 1},
    {kFlapBar, "flap bar", "deg", "", kNumber, 0, 40},
    // clang-format on
};

// Binary search on unordered rows would miss some ids without any error, so a misplaced row stops
// the build instead. Neighbours are compared with >=, so ids 3, 5, 4 fail and so do 3, 4, 4. A new
// row therefore goes where its number falls, not beside rows of the same role as the constants in
// the header are grouped: kFlapBar, 907, comes last here though the header lists it next to
// kFlaps, 328.
static_assert(ordered_by_id(kTable), "the table is looked up by id: keep its rows ordered, each id once");

}  // namespace

// The span views the static array itself, so it stays valid for the whole run and copies nothing.
// Rows that end after `high` carry the defaults from Meaning: full turn 0, meaning no wrap, and
// kHeld. That is why a refusing row has to spell out a 0 before kRefused, as the fields are filled
// by position.
std::span<const Meaning> table() { return kTable; }

// The search stops at the first row whose id is not below the wanted one, then checks for
// equality. For id 2 it stops at the row of id 3 and gives null; for 908 it runs off the end and
// gives null too. A pointer returned here points into the constant table, so it never dangles and
// is not the caller's to free.
const Meaning* find(uint32_t id) { return find_by_id(kTable, id); }

// Three stages, in an order that matters: NaN is dropped before any comparison, wrapping angles
// are answered in their own branch, and what remains is tested against the bounds. The result is
// in the row's own unit, so the caller converts before calling: Mach 0.5 has to arrive as 10240,
// since the kMach row counts Mach x 20480.
std::optional<double> within_range(const Meaning& row, double value) {
  // Comparisons with NaN are false, so without this test a NaN would fail the range check below
  // and, on a held row, come out of the clamp still NaN.
  if (std::isnan(value)) return std::nullopt;
  // A row with a full turn never reaches the bounds test, so its low, high and beyond have no
  // effect here. A heading of 370 becomes 10 rather than being held at 360.
  if (row.full_turn != 0) {
    // The remainder of an infinity is NaN, which would fail both comparisons below and come out as
    // 0, a believable heading of north.
    if (std::isinf(value)) return std::nullopt;  // no direction
    // fmod keeps the sign of its first argument: 725 gives 5, but -370 gives -10, which the next
    // step lifts by one turn to 350. An exact 360 gives 0.
    const double wrapped = std::fmod(value, row.full_turn);
    const double turned = wrapped < 0 ? wrapped + row.full_turn : wrapped;
    // For example, -1e-20 + 360 is exactly 360 in a double, so 0 is returned and the result stays
    // below the full turn.
    return turned < row.full_turn ? turned : 0;  // a tiny negative angle rounds up to a full turn
  }
  // Both ends belong to the range, so a bank of -180 and one of 180 each pass unchanged. Nothing
  // is rounded: a flag of 0.5 stays 0.5. Binary-coded words are compared as plain integers, which
  // works because their digits sort the same way: 0x1795 is 6037, and 0x1800, 6144, lies above it.
  if (value >= row.low && value <= row.high) return value;
  // Local hours of 24 give no value rather than 23. The bounds are whole numbers, so 59.5 seconds
  // is past the high of 59 and is refused as well.
  if (row.beyond == kRefused) return std::nullopt;
  // An airspeed of 450 becomes 400, a pitch of -95 becomes -90 and a flag of 5 becomes 1. An
  // infinite value ends at the bound on its side. std::clamp is undefined when low exceeds high,
  // so each row has to keep low at or below high.
  return std::clamp(value, row.low, row.high);
}

}  // namespace host::token

namespace host {

// The answer follows the row's form, not whether its values happen to be whole: the transponder
// code is kWord and gives true, while the marker beacon, 0 to 3, is kNumber and gives false.
// Changing a row's form therefore changes what this reports for the token.
bool is_integer_token(uint32_t token) {
  const token::Meaning* meaning = token::find(token);
  // The null test has to come first, as a token without a row has no form to read; such a token
  // gives false and so counts as a double.
  return meaning != nullptr && meaning->form == token::Form::kWord;
}

}  // namespace host
