/*
 * Describes, as constant data, what each key event number stands for and how it changes the sim
 * model's tokens, and hands that data out to callers. A row joins an id from key_events.h to a
 * control name and, where there is an answer, to an effect, a token and the effect's numbers.
 * Nothing is carried out here: a caller fetches a row with find, or walks them all through table,
 * and applies the effect itself. The rows are fixed at compile time, so there is no state to set
 * up and the two functions can be called in any order.
 */
#include "host/core/key_event_table.h"

#include "host/core/key_events.h"
#include "host/core/ordered_table.h"
#include "host/core/token_table.h"

namespace host::key_event {

namespace {

using enum Effect;

// Trim steps in radians per event (a held switch repeats at the host's rate):
// 0.005 rad is 0.29 degrees, so holding a trim switch for a second moves the
// surface by about 2.6 degrees, up to the trims' full travel.
constexpr double kTrimStep = 0.005;
// Largest deflection either way, in the same unit as kTrimStep, because a kStep row adds the step
// to the token and then limits the sum with this number. The rows use it twice, negated as the low
// end and plain as the high end, so it has to stay positive: a negative travel would put low above
// high. A step that would pass the end stops on it: from 0.002 below the limit, one event up adds
// 0.002 and not 0.005.
constexpr double kElevatorTrimLimit = token::kElevatorTrimTravel;
// Each surface has its own limit, though all of them share one step, so changing this travel
// leaves the elevator and aileron rows as they are. Left is the negative direction in the rudder
// rows and right the positive one. From a centred trim, ten events to the left give -0.05,
// provided the travel is at least that large.
constexpr double kRudderTrimLimit = token::kRudderTrimTravel;
// Same signs as the rudder: left subtracts the step, right adds it. The rows that use these limits
// are filled by position, and amount, low and high are all doubles, so two of them exchanged would
// still compile. Check a changed row against the column line at the head of the table.
constexpr double kAileronTrimLimit = token::kAileronTrimTravel;

// Every key event by id, with the sim model's answer where it has one.
// Ranges: airspeed target 60 … 250 kt, Mach target 0.10 … 0.60, altitude
// target 0 … 30000 ft, vertical speed target ±3000 ft/min; COM standby
// 118.00 … 136.975 MHz in 25 kHz steps, NAV standby 108.00 … 117.95 MHz in
// 50 kHz steps, both wrapping; transponder digits 0 … 7, ADF digits 0 … 9.
// The autopilot's buttons and switches are answered by its mode logic
// (kMode); the vertical speed knob also engages ALT there. The brake help
// and the disconnect series' other events are sent from the gauges'
// updates; the sim model leaves them alone.
constexpr Meaning kTable[] = {
    // clang-format off
    // id, control, effect, token, amount, low, high, other
    {kBaroSetButton, "BARO SET button", kSeaLevelBaro, token::kBaroSetting},
    {kElevatorTrimDown, "elevator trim down", kStep, token::kElevatorTrim, -kTrimStep, -kElevatorTrimLimit, kElevatorTrimLimit},
    {kElevatorTrimUp, "elevator trim up", kStep, token::kElevatorTrim, kTrimStep, -kElevatorTrimLimit, kElevatorTrimLimit},
    {kCom1StandbyMhzDown, "COM 1 standby MHz down", kBcdMegahertz, token::kCom1Standby, -1, 118, 136},
    {kCom1StandbyMhzUp, "COM 1 standby MHz up", kBcdMegahertz, token::kCom1Standby, 1, 118, 136},
    {kCom1StandbyKhzDown, "COM 1 standby kHz down", kBcdFraction, token::kCom1Standby, -25},
    {kCom1StandbyKhzUp, "COM 1 standby kHz up", kBcdFraction, token::kCom1Standby, 25},
    {kNav1StandbyMhzDown, "NAV 1 standby MHz down", kBcdMegahertz, token::kNav1Standby, -1, 108, 117},
    {kNav1StandbyMhzUp, "NAV 1 standby MHz up", kBcdMegahertz, token::kNav1Standby, 1, 108, 117},
    {kNav1StandbyKhzDown, "NAV 1 standby kHz down", kBcdFraction, token::kNav1Standby, -50},
    {kNav1StandbyKhzUp, "NAV 1 standby kHz up", kBcdFraction, token::kNav1Standby, 50},
    {kNav2StandbyMhzDown, "NAV 2 standby MHz down", kBcdMegahertz, token::kNav2Standby, -1, 108, 117},
    {kNav2StandbyMhzUp, "NAV 2 standby MHz up", kBcdMegahertz, token::kNav2Standby, 1, 108, 117},
    {kNav2StandbyKhzDown, "NAV 2 standby kHz down", kBcdFraction, token::kNav2Standby, -50},
    {kNav2StandbyKhzUp, "NAV 2 standby kHz up", kBcdFraction, token::kNav2Standby, 50},
    {kAdfDigit1Up, "ADF digit 1 up", kBcdDigit, token::kAdfFrequency, 1, 0, 9, 2},
    {kAdfDigit2Up, "ADF digit 2 up", kBcdDigit, token::kAdfFrequency, 1, 0, 9, 1},
    {kAdfDigit3Up, "ADF digit 3 up", kBcdDigit, token::kAdfFrequency, 1, 0, 9, 0},
    {kTransponderDigit1Up, "transponder digit 1 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 3},
    {kTransponderDigit2Up, "transponder digit 2 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 2},
    {kTransponderDigit3Up, "transponder digit 3 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 1},
    {kTransponderDigit4Up, "transponder digit 4 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 0},
    {kCourseKnobLeft, "course knob left", kStepWrap, token::kCourse, -1, 0, 360},
    {kCourseKnobRight, "course knob right", kStepWrap, token::kCourse, 1, 0, 360},
    {kAdfDigit1Down, "ADF digit 1 down", kBcdDigit, token::kAdfFrequency, -1, 0, 9, 2},
    {kAdfDigit2Down, "ADF digit 2 down", kBcdDigit, token::kAdfFrequency, -1, 0, 9, 1},
    {kAdfDigit3Down, "ADF digit 3 down", kBcdDigit, token::kAdfFrequency, -1, 0, 9, 0},
    {kAutopilotAprButton, "autopilot APR button", kMode, token::kApproachMode},
    {kAutopilotLvlButton, "autopilot LVL button", kMode, token::kWingsLevelMode},
    {kAutopilotBcButton, "autopilot B/C button", kMode, token::kBackCourseMode},
    {kAutopilotNavButton, "autopilot NAV button", kMode, token::kNavMode},
    {kParkingBrakeHandle, "parking brake handle", kToggle, token::kParkingBrake, 32767},
    {kBrakeHelpBothBrakes, "brake help: both brakes"},
    {kAutopilotOff, "autopilot off", kMode, token::kAutopilotEngaged},
    {kAutopilotOn, "autopilot on", kMode, token::kAutopilotEngaged},
    {kAutopilotYdButton, "autopilot Y/D button", kToggle, token::kYawDamper, 1},
    {kAutopilotHdgButton, "autopilot HDG button", kMode, token::kHeadingHold},
    {kAutopilotAltButton, "autopilot ALT button", kMode, token::kAltitudeHold},
    {kDisconnectSeries3, "autopilot disconnect series"},
    {kDisconnectSeries2, "autopilot disconnect series"},
    {kDisconnectSeries5, "autopilot disconnect series"},
    {kDisconnectSeries4, "autopilot disconnect series"},
    {kDisconnectSeries1, "autopilot disconnect series"},
    {kBrakeHelpLeftBrake, "brake help: left brake"},
    {kBrakeHelpRightBrake, "brake help: right brake"},
    {kAudioNv1Button, "audio NV1 button", kToggle, token::kAudioNav1, 1},
    {kAudioNv2Button, "audio NV2 button", kToggle, token::kAudioNav2, 1},
    {kAudioDmeButton, "audio DME button", kToggle, token::kAudioDme, 1},
    {kAudioAdfButton, "audio ADF button", kToggle, token::kAudioAdf, 1},
    {kHeadingKnobRight, "heading knob right", kStepWrap, token::kHeadingBug, 1, 0, 360},
    {kHeadingKnobLeft, "heading knob left", kStepWrap, token::kHeadingBug, -1, 0, 360},
    {kAirspeedHoldOn, "airspeed hold on", kMode, token::kAirspeedHold},
    {kAltitudeTargetUp, "altitude target up", kStep, token::kAltitudeTarget, 100, 0, 30000},
    {kAltitudeTargetDown, "altitude target down", kStep, token::kAltitudeTarget, -100, 0, 30000},
    {kVerticalSpeedTargetUp, "vertical speed target up", kStep, token::kVerticalSpeedTarget, 100, -3000, 3000},
    {kVerticalSpeedTargetDown, "vertical speed target down", kStep, token::kVerticalSpeedTarget, -100, -3000, 3000},
    {kAirspeedTargetUp, "airspeed target up", kStep, token::kAirspeedTarget, 1, 60, 250},
    {kAirspeedTargetDown, "airspeed target down", kStep, token::kAirspeedTarget, -1, 60, 250},
    {kMachHoldOn, "Mach hold on", kMode, token::kMachHold},
    {kMachTargetUp, "Mach target up", kStep, token::kMachTarget, 0.01, 0.10, 0.60},
    {kMachTargetDown, "Mach target down", kStep, token::kMachTarget, -0.01, 0.10, 0.60},
    {kDisconnectSeries6, "autopilot disconnect series"},
    {kAirspeedHoldOff, "airspeed hold off", kMode, token::kAirspeedHold},
    {kMachHoldOff, "Mach hold off", kMode, token::kMachHold},
    {kDisconnectSeries7, "autopilot disconnect series"},
    {kAileronTrimLeft, "aileron trim left", kStep, token::kAileronTrim, -kTrimStep, -kAileronTrimLimit, kAileronTrimLimit},
    {kAileronTrimRight, "aileron trim right", kStep, token::kAileronTrim, kTrimStep, -kAileronTrimLimit, kAileronTrimLimit},
    {kRudderTrimLeft, "rudder trim left", kStep, token::kRudderTrim, -kTrimStep, -kRudderTrimLimit, kRudderTrimLimit},
    {kRudderTrimRight, "rudder trim right", kStep, token::kRudderTrim, kTrimStep, -kRudderTrimLimit, kRudderTrimLimit},
    {kFlightDirectorSwitch, "flight director switch", kMode, token::kDirectorShown},
    {kCom1Swap, "COM 1 swap", kSwap, token::kCom1Active, 0, 0, 0, token::kCom1Standby},
    {kVor1InputNavGps, "VOR 1 input NAV/GPS", kToggle, token::kVor1Gps, 1},
    {kCom2StandbyMhzDown, "COM 2 standby MHz down", kBcdMegahertz, token::kCom2Standby, -1, 118, 136},
    {kCom2StandbyMhzUp, "COM 2 standby MHz up", kBcdMegahertz, token::kCom2Standby, 1, 118, 136},
    {kCom2StandbyKhzDown, "COM 2 standby kHz down", kBcdFraction, token::kCom2Standby, -25},
    {kCom2StandbyKhzUp, "COM 2 standby kHz up", kBcdFraction, token::kCom2Standby, 25},
    {kCom2Swap, "COM 2 swap", kSwap, token::kCom2Active, 0, 0, 0, token::kCom2Standby},
    {kNav1Swap, "NAV 1 swap", kSwap, token::kNav1Active, 0, 0, 0, token::kNav1Standby},
    {kNav2Swap, "NAV 2 swap", kSwap, token::kNav2Active, 0, 0, 0, token::kNav2Standby},
    {kTransponderDigit1Down, "transponder digit 1 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 3},
    {kTransponderDigit2Down, "transponder digit 2 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 2},
    {kTransponderDigit3Down, "transponder digit 3 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 1},
    {kTransponderDigit4Down, "transponder digit 4 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 0},
    {kAudioCm1Button, "audio CM1 button", kToggle, token::kAudioCom1, 1},
    {kAudioCm2Button, "audio CM2 button", kToggle, token::kAudioCom2, 1},
    {kAudioBthButton, "audio BTH button", kToggle, token::kAudioBoth, 1},
    {kAudioMkrButton, "audio MKR button", kToggle, token::kAudioMarker, 1},
    {kWaterRudderKnob, "water rudder knob", kToggle, token::kWaterRudder, 1},
    // clang-format on
};
// A row out of place or an id entered twice stops the build here, before a lookup could miss it.
// The order is that of the numbers behind the names, not of the controls: the ADF digit down rows
// (65666 to 65668) come after the course knob (65662, 65663), far from nothing but still apart
// from the ADF digit up rows (65648 to 65650). Only the table is examined, so a constant added to
// key_events.h without a row passes unnoticed, and find then has no row for it.
static_assert(ordered_by_id(kTable), "the table is looked up by id: keep its rows ordered, each id once");

}  // namespace

// The span views the static array itself, so it copies nothing and stays valid for the whole run;
// its length comes from the array, and a new row needs no count changed. Fields a row leaves out
// hold their defaults, so read them by effect: a kBcdFraction row has low and high both 0, which
// is no range at all, and other is a token number in a kSwap row but a nibble in a kBcdDigit row.
std::span<const Meaning> table() { return kTable; }

// There are two ways to get no answer, and callers have to tell them apart. An unknown id gives
// null: 65608 falls between the elevator trim's 65607 and 65615 and has no row. A known event that
// the sim model leaves alone gives a row whose effect is kNone and whose token is 0, as 65786 does
// for the brake help. So test the pointer first, then the effect, and only then use the token. For
// 65607 the row says kStep with an amount of -0.005.
const Meaning* find(uint32_t id) { return find_by_id(kTable, id); }

}  // namespace host::key_event
