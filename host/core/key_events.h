// The key events the gauges send, by name: one constant per number, in the
// order of the numbers. What each one does, and the control the pilot used,
// is its row in the key-event table (key_event_table.h).
#pragma once

#include <cstdint>

namespace host::key_event {

// The values have to equal the numbers the modules send, so a constant may be renamed but not
// renumbered. A new one also needs a row at the matching place in the table.
inline constexpr uint32_t kBaroSetButton = 65584;
inline constexpr uint32_t kElevatorTrimDown = 65607;
inline constexpr uint32_t kElevatorTrimUp = 65615;
inline constexpr uint32_t kCom1StandbyMhzDown = 65636;
inline constexpr uint32_t kCom1StandbyMhzUp = 65637;
// The fraction wraps without carrying into the megahertz: 25 kHz up from 118.975 gives 118.000,
// not 119.000.
inline constexpr uint32_t kCom1StandbyKhzDown = 65638;
inline constexpr uint32_t kCom1StandbyKhzUp = 65639;
inline constexpr uint32_t kNav1StandbyMhzDown = 65640;
inline constexpr uint32_t kNav1StandbyMhzUp = 65641;
inline constexpr uint32_t kNav1StandbyKhzDown = 65642;
inline constexpr uint32_t kNav1StandbyKhzUp = 65643;
inline constexpr uint32_t kNav2StandbyMhzDown = 65644;
inline constexpr uint32_t kNav2StandbyMhzUp = 65645;
inline constexpr uint32_t kNav2StandbyKhzDown = 65646;
inline constexpr uint32_t kNav2StandbyKhzUp = 65647;
// Digit 1 is the leftmost of three, so its row names nibble 2 and digit 3 names nibble 0. A 9
// stepped up becomes 0 and the next digit stays as it was.
inline constexpr uint32_t kAdfDigit1Up = 65648;
inline constexpr uint32_t kAdfDigit2Up = 65649;
inline constexpr uint32_t kAdfDigit3Up = 65650;
// Counted from the left as well, but over four digits, so digit 1 is nibble 3. Digits end at 7:
// code 7200 with digit 1 up becomes 0200.
inline constexpr uint32_t kTransponderDigit1Up = 65651;
inline constexpr uint32_t kTransponderDigit2Up = 65652;
inline constexpr uint32_t kTransponderDigit3Up = 65653;
inline constexpr uint32_t kTransponderDigit4Up = 65654;
// One step left from 0 gives 359, since 360 itself is outside the range.
inline constexpr uint32_t kCourseKnobLeft = 65662;
inline constexpr uint32_t kCourseKnobRight = 65663;
inline constexpr uint32_t kAdfDigit1Down = 65666;
inline constexpr uint32_t kAdfDigit2Down = 65667;
inline constexpr uint32_t kAdfDigit3Down = 65668;
inline constexpr uint32_t kAutopilotAprButton = 65724;
inline constexpr uint32_t kAutopilotLvlButton = 65727;
inline constexpr uint32_t kAutopilotBcButton = 65728;
inline constexpr uint32_t kAutopilotNavButton = 65729;
// Its on value is 32767, where the other toggles use 1, so test the token against 0 and not
// against 1.
inline constexpr uint32_t kParkingBrakeHandle = 65752;
inline constexpr uint32_t kBrakeHelpBothBrakes = 65786;
// Off and on carry the same effect and token in their rows; only the id tells which was sent. The
// airspeed and Mach hold pairs work the same way.
inline constexpr uint32_t kAutopilotOff = 65791;
inline constexpr uint32_t kAutopilotOn = 65792;
inline constexpr uint32_t kAutopilotYdButton = 65793;
inline constexpr uint32_t kAutopilotHdgButton = 65798;
inline constexpr uint32_t kAutopilotAltButton = 65799;
// kDisconnectSeries1 to 7: the rest of what the autopilot's disconnect
// sends, numbered in the order it sends them.
inline constexpr uint32_t kDisconnectSeries3 = 65814;
inline constexpr uint32_t kDisconnectSeries2 = 65815;
inline constexpr uint32_t kDisconnectSeries5 = 65817;
inline constexpr uint32_t kDisconnectSeries4 = 65818;
// The suffix gives the sending order, the value the place in the table, and the two differ: the
// series goes out as 65819, 65815, 65814, 65818, 65817, 66070, 66104.
inline constexpr uint32_t kDisconnectSeries1 = 65819;
inline constexpr uint32_t kBrakeHelpLeftBrake = 65820;
inline constexpr uint32_t kBrakeHelpRightBrake = 65821;
inline constexpr uint32_t kAudioNv1Button = 65842;
inline constexpr uint32_t kAudioNv2Button = 65843;
inline constexpr uint32_t kAudioDmeButton = 65844;
inline constexpr uint32_t kAudioAdfButton = 65846;
// Right has the lower number here, the reverse of the course knob, so direction can't be worked
// out from the order of a pair.
inline constexpr uint32_t kHeadingKnobRight = 65879;
inline constexpr uint32_t kHeadingKnobLeft = 65880;
inline constexpr uint32_t kAirspeedHoldOn = 65891;
// Steps of 100 stop at the ends of the range instead of wrapping: up from 29950 gives 30000, and a
// further step changes nothing.
inline constexpr uint32_t kAltitudeTargetUp = 65892;
inline constexpr uint32_t kAltitudeTargetDown = 65893;
inline constexpr uint32_t kVerticalSpeedTargetUp = 65894;
inline constexpr uint32_t kVerticalSpeedTargetDown = 65895;
inline constexpr uint32_t kAirspeedTargetUp = 65896;
inline constexpr uint32_t kAirspeedTargetDown = 65897;
inline constexpr uint32_t kMachHoldOn = 65915;
inline constexpr uint32_t kMachTargetUp = 65916;
inline constexpr uint32_t kMachTargetDown = 65917;
inline constexpr uint32_t kDisconnectSeries6 = 66070;
inline constexpr uint32_t kAirspeedHoldOff = 66094;
inline constexpr uint32_t kMachHoldOff = 66097;
inline constexpr uint32_t kDisconnectSeries7 = 66104;
inline constexpr uint32_t kAileronTrimLeft = 66276;
inline constexpr uint32_t kAileronTrimRight = 66277;
inline constexpr uint32_t kRudderTrimLeft = 66278;
inline constexpr uint32_t kRudderTrimRight = 66279;
inline constexpr uint32_t kFlightDirectorSwitch = 66288;
// One event moves both frequencies: the row names the active token and, as other, the standby one.
// A second press restores the first state.
inline constexpr uint32_t kCom1Swap = 66372;
inline constexpr uint32_t kVor1InputNavGps = 66375;
inline constexpr uint32_t kCom2StandbyMhzDown = 66436;
inline constexpr uint32_t kCom2StandbyMhzUp = 66437;
inline constexpr uint32_t kCom2StandbyKhzDown = 66438;
// Two above the kHz down number, not one as for COM 1, so the COM 1 block can't be shifted by a
// fixed offset to get COM 2.
inline constexpr uint32_t kCom2StandbyKhzUp = 66440;
inline constexpr uint32_t kCom2Swap = 66444;
inline constexpr uint32_t kNav1Swap = 66448;
inline constexpr uint32_t kNav2Swap = 66452;
inline constexpr uint32_t kTransponderDigit1Down = 66455;
inline constexpr uint32_t kTransponderDigit2Down = 66456;
inline constexpr uint32_t kTransponderDigit3Down = 66457;
inline constexpr uint32_t kTransponderDigit4Down = 66458;
inline constexpr uint32_t kAudioCm1Button = 66463;
inline constexpr uint32_t kAudioCm2Button = 66464;
inline constexpr uint32_t kAudioBthButton = 66465;
inline constexpr uint32_t kAudioMkrButton = 66477;
// The highest number so far; an event numbered above it goes below this line, and its row at the
// end of the table.
inline constexpr uint32_t kWaterRudderKnob = 66482;

}  // namespace host::key_event
