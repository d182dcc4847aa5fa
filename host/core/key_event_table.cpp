#include "host/core/key_event_table.h"

#include "host/core/ordered_table.h"
#include "host/core/token_table.h"

namespace host::key_event {

namespace {

using enum Effect;

// Trim steps in radians per event (a held switch repeats at the host's rate):
// 0.005 rad is 0.29 degrees, so holding a trim switch for a second moves the
// surface by about 2.6 degrees, up to the trims' full travel.
constexpr double kTrimStep = 0.005;
constexpr double kElevatorTrimLimit = token::kElevatorTrimTravel;
constexpr double kRudderTrimLimit = token::kRudderTrimTravel;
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
    {65584, "BARO SET button", kSeaLevelBaro, token::kBaroSetting},
    {65607, "elevator trim down", kStep, token::kElevatorTrim, -kTrimStep, -kElevatorTrimLimit, kElevatorTrimLimit},
    {65615, "elevator trim up", kStep, token::kElevatorTrim, kTrimStep, -kElevatorTrimLimit, kElevatorTrimLimit},
    {65636, "COM 1 standby MHz down", kBcdMegahertz, token::kCom1Standby, -1, 118, 136},
    {65637, "COM 1 standby MHz up", kBcdMegahertz, token::kCom1Standby, 1, 118, 136},
    {65638, "COM 1 standby kHz down", kBcdFraction, token::kCom1Standby, -25},
    {65639, "COM 1 standby kHz up", kBcdFraction, token::kCom1Standby, 25},
    {65640, "NAV 1 standby MHz down", kBcdMegahertz, token::kNav1Standby, -1, 108, 117},
    {65641, "NAV 1 standby MHz up", kBcdMegahertz, token::kNav1Standby, 1, 108, 117},
    {65642, "NAV 1 standby kHz down", kBcdFraction, token::kNav1Standby, -50},
    {65643, "NAV 1 standby kHz up", kBcdFraction, token::kNav1Standby, 50},
    {65644, "NAV 2 standby MHz down", kBcdMegahertz, token::kNav2Standby, -1, 108, 117},
    {65645, "NAV 2 standby MHz up", kBcdMegahertz, token::kNav2Standby, 1, 108, 117},
    {65646, "NAV 2 standby kHz down", kBcdFraction, token::kNav2Standby, -50},
    {65647, "NAV 2 standby kHz up", kBcdFraction, token::kNav2Standby, 50},
    {65648, "ADF digit 1 up", kBcdDigit, token::kAdfFrequency, 1, 0, 9, 2},
    {65649, "ADF digit 2 up", kBcdDigit, token::kAdfFrequency, 1, 0, 9, 1},
    {65650, "ADF digit 3 up", kBcdDigit, token::kAdfFrequency, 1, 0, 9, 0},
    {65651, "transponder digit 1 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 3},
    {65652, "transponder digit 2 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 2},
    {65653, "transponder digit 3 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 1},
    {65654, "transponder digit 4 up", kBcdDigit, token::kTransponderCode, 1, 0, 7, 0},
    {65662, "course knob left", kStepWrap, token::kCourse, -1, 0, 360},
    {65663, "course knob right", kStepWrap, token::kCourse, 1, 0, 360},
    {65666, "ADF digit 1 down", kBcdDigit, token::kAdfFrequency, -1, 0, 9, 2},
    {65667, "ADF digit 2 down", kBcdDigit, token::kAdfFrequency, -1, 0, 9, 1},
    {65668, "ADF digit 3 down", kBcdDigit, token::kAdfFrequency, -1, 0, 9, 0},
    {65724, "autopilot APR button", kMode, token::kApproachMode},
    {65727, "autopilot LVL button", kMode, token::kWingsLevelMode},
    {65728, "autopilot B/C button", kMode, token::kBackCourseMode},
    {65729, "autopilot NAV button", kMode, token::kNavMode},
    {65752, "parking brake handle", kToggle, token::kParkingBrake, 32767},
    {65786, "brake help: both brakes"},
    {65791, "autopilot off", kMode, token::kAutopilotEngaged},
    {65792, "autopilot on", kMode, token::kAutopilotEngaged},
    {65793, "autopilot Y/D button", kToggle, token::kYawDamper, 1},
    {65798, "autopilot HDG button", kMode, token::kHeadingHold},
    {65799, "autopilot ALT button", kMode, token::kAltitudeHold},
    {65814, "autopilot disconnect series"},
    {65815, "autopilot disconnect series"},
    {65817, "autopilot disconnect series"},
    {65818, "autopilot disconnect series"},
    {65819, "autopilot disconnect series"},
    {65820, "brake help: left brake"},
    {65821, "brake help: right brake"},
    {65842, "audio NV1 button", kToggle, token::kAudioNav1, 1},
    {65843, "audio NV2 button", kToggle, token::kAudioNav2, 1},
    {65844, "audio DME button", kToggle, token::kAudioDme, 1},
    {65846, "audio ADF button", kToggle, token::kAudioAdf, 1},
    {65879, "heading knob right", kStepWrap, token::kHeadingBug, 1, 0, 360},
    {65880, "heading knob left", kStepWrap, token::kHeadingBug, -1, 0, 360},
    {65891, "airspeed hold on", kMode, token::kAirspeedHold},
    {65892, "altitude target up", kStep, token::kAltitudeTarget, 100, 0, 30000},
    {65893, "altitude target down", kStep, token::kAltitudeTarget, -100, 0, 30000},
    {65894, "vertical speed target up", kStep, token::kVerticalSpeedTarget, 100, -3000, 3000},
    {65895, "vertical speed target down", kStep, token::kVerticalSpeedTarget, -100, -3000, 3000},
    {65896, "airspeed target up", kStep, token::kAirspeedTarget, 1, 60, 250},
    {65897, "airspeed target down", kStep, token::kAirspeedTarget, -1, 60, 250},
    {65915, "Mach hold on", kMode, token::kMachHold},
    {65916, "Mach target up", kStep, token::kMachTarget, 0.01, 0.10, 0.60},
    {65917, "Mach target down", kStep, token::kMachTarget, -0.01, 0.10, 0.60},
    {66070, "autopilot disconnect series"},
    {66094, "airspeed hold off", kMode, token::kAirspeedHold},
    {66097, "Mach hold off", kMode, token::kMachHold},
    {66104, "autopilot disconnect series"},
    {66276, "aileron trim left", kStep, token::kAileronTrim, -kTrimStep, -kAileronTrimLimit, kAileronTrimLimit},
    {66277, "aileron trim right", kStep, token::kAileronTrim, kTrimStep, -kAileronTrimLimit, kAileronTrimLimit},
    {66278, "rudder trim left", kStep, token::kRudderTrim, -kTrimStep, -kRudderTrimLimit, kRudderTrimLimit},
    {66279, "rudder trim right", kStep, token::kRudderTrim, kTrimStep, -kRudderTrimLimit, kRudderTrimLimit},
    {66288, "flight director switch", kMode, token::kDirectorShown},
    {66372, "COM 1 swap", kSwap, token::kCom1Active, 0, 0, 0, token::kCom1Standby},
    {66375, "VOR 1 input NAV/GPS", kToggle, token::kVor1Gps, 1},
    {66436, "COM 2 standby MHz down", kBcdMegahertz, token::kCom2Standby, -1, 118, 136},
    {66437, "COM 2 standby MHz up", kBcdMegahertz, token::kCom2Standby, 1, 118, 136},
    {66438, "COM 2 standby kHz down", kBcdFraction, token::kCom2Standby, -25},
    {66440, "COM 2 standby kHz up", kBcdFraction, token::kCom2Standby, 25},
    {66444, "COM 2 swap", kSwap, token::kCom2Active, 0, 0, 0, token::kCom2Standby},
    {66448, "NAV 1 swap", kSwap, token::kNav1Active, 0, 0, 0, token::kNav1Standby},
    {66452, "NAV 2 swap", kSwap, token::kNav2Active, 0, 0, 0, token::kNav2Standby},
    {66455, "transponder digit 1 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 3},
    {66456, "transponder digit 2 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 2},
    {66457, "transponder digit 3 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 1},
    {66458, "transponder digit 4 down", kBcdDigit, token::kTransponderCode, -1, 0, 7, 0},
    {66463, "audio CM1 button", kToggle, token::kAudioCom1, 1},
    {66464, "audio CM2 button", kToggle, token::kAudioCom2, 1},
    {66465, "audio BTH button", kToggle, token::kAudioBoth, 1},
    {66477, "audio MKR button", kToggle, token::kAudioMarker, 1},
    {66482, "water rudder knob", kToggle, token::kWaterRudder, 1},
    // clang-format on
};
static_assert(ordered_by_id(kTable), "the table is looked up by id: keep its rows ordered, each id once");

}  // namespace

std::span<const Meaning> table() { return kTable; }

const Meaning* find(uint32_t id) { return find_by_id(kTable, id); }

}  // namespace host::key_event
