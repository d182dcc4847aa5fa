// What each module's description says it may send: key event id and value.
// Written out from the modules' own descriptions, not read from their code,
// so that a module sending anything else (an id from a wrong table slot, a
// value it should not carry) is caught. Events sent from an update (the
// brake help sequence, the autopilot's timed disconnect) are listed with the
// clicks' own events. Every id must have its row in the host's key event
// table, which names the control.
#include "host/core/key_events.h"

#include <map>

#include "fuzz/driver.h"
#include "host/core/key_event_table.h"

namespace key_event = host::key_event;

namespace fuzz {

namespace {

using EventSet = KeyEventSet;

// Every id with the value 0.
EventSet with_zero(std::initializer_list<uint32_t> ids) {
  // Starts empty, so an empty list of ids gives an empty set, which is a valid row: the module may
  // send nothing.
  EventSet events;
  // The value is part of each entry, not a default for the id: an id listed here is allowed with 0
  // and with no other value. An event that carries something else needs its own insert, as
  // utils_events does for the brakes.
  for (uint32_t id : ids) events.insert({id, 0});
  return events;
}

// Builds the one row of the table whose events may carry a value other than 0. The pairs with 0 go
// in first, then the brake pairs are added to them, so each of the three brake ids ends up with
// two entries: kBrakeHelpBothBrakes, for example, is allowed with 0 and with 16384, but not with
// -4096.
EventSet utils_events() {
  // Two of these five, NAV/GPS and baro set, get no further entry below, so they stay limited to
  // 0. The brake ids need their 0 here as well as the values below, or a module releasing the
  // brakes would count as sending an event it may not.
  EventSet events = with_zero({key_event::kVor1InputNavGps, key_event::kBaroSetButton,
                               key_event::kBrakeHelpBothBrakes, key_event::kBrakeHelpLeftBrake,
                               key_event::kBrakeHelpRightBrake});  // NAV/GPS, baro set, brake release
  // Adds a second pair beside the one with 0 and leaves that one in place. The value for both
  // brakes together is positive, while those for a single brake are negative, so they can't be
  // merged into one loop over the three ids.
  events.insert({key_event::kBrakeHelpBothBrakes, 16384});         // brakes applied
  events.insert({key_event::kBrakeHelpLeftBrake, -4096});          // left and right brake applied
  events.insert({key_event::kBrakeHelpRightBrake, -4096});
  return events;
}

// Maps a module's name to the events it may send. A row with an empty set and a missing row mean
// different things: the first is a known module that sends nothing, the second makes
// allowed_key_events throw. A new display without any controls therefore still needs its row here.
const std::map<std::string, EventSet>& table() {
  // Built on the first call and kept until the program ends, so with_zero and utils_events run
  // once however often a module is looked up. Being const, the map never moves or drops a row,
  // which is what lets references to its sets be handed out.
  static const std::map<std::string, EventSet> events = {
      {"Veltrix_EICAS", {}},
      {"Veltrix_MiniEICAS", {}},
      {"Veltrix_Attitude", {}},
      {"Veltrix_Airspeed_PFD", {}},
      {"Veltrix_PFD_Altimeter", {}},
      {"Veltrix_G_AOA_Wind", {}},
      {"Veltrix_Annunciator", {}},
      {"Veltrix_Clock", {}},
      {"Veltrix_Background", {}},
      {"Veltrix_HSI", with_zero({key_event::kVor1InputNavGps})},
      {"Veltrix_parkbrake", with_zero({key_event::kParkingBrakeHandle})},
      {"Veltrix_waterrudder", with_zero({key_event::kWaterRudderKnob})},
      {"Veltrix_trimpanel",
       with_zero({key_event::kRudderTrimLeft, key_event::kRudderTrimRight, key_event::kAileronTrimLeft,
                  key_event::kAileronTrimRight, key_event::kElevatorTrimUp, key_event::kElevatorTrimDown})},
      {"Veltrix_utils", utils_events()},
      // Buttons and knob halves, then the disconnect series' own events.
      {"Veltrix_Autopilot", with_zero({key_event::kFlightDirectorSwitch,
                                       key_event::kMachHoldOn,
                                       key_event::kAirspeedHoldOff,
                                       key_event::kMachTargetDown,
                                       key_event::kAirspeedTargetDown,
                                       key_event::kMachTargetUp,
                                       key_event::kAirspeedTargetUp,
                                       key_event::kAirspeedHoldOn,
                                       key_event::kMachHoldOff,
                                       key_event::kAutopilotAltButton,
                                       key_event::kAltitudeTargetDown,
                                       key_event::kAltitudeTargetUp,
                                       key_event::kVerticalSpeedTargetDown,
                                       key_event::kVerticalSpeedTargetUp,
                                       key_event::kAutopilotOn,
                                       key_event::kAutopilotOff,
                                       key_event::kHeadingKnobLeft,
                                       key_event::kHeadingKnobRight,
                                       key_event::kAutopilotHdgButton,
                                       key_event::kCourseKnobLeft,
                                       key_event::kCourseKnobRight,
                                       key_event::kAutopilotNavButton,
                                       key_event::kAutopilotAprButton,
                                       key_event::kAutopilotBcButton,
                                       key_event::kAutopilotLvlButton,
                                       key_event::kAutopilotYdButton,
                                       key_event::kDisconnectSeries1,
                                       key_event::kDisconnectSeries2,
                                       key_event::kDisconnectSeries3,
                                       key_event::kDisconnectSeries4,
                                       key_event::kDisconnectSeries5,
                                       key_event::kDisconnectSeries6,
                                       key_event::kDisconnectSeries7})},
      // Swap buttons, audio buttons, frequency +/- pairs, transponder and ADF digits.
      {"Brimhaven_Radiostack", with_zero({key_event::kCom1Swap,
                                          key_event::kNav1Swap,
                                          key_event::kCom2Swap,
                                          key_event::kNav2Swap,
                                          key_event::kAudioCm1Button,
                                          key_event::kAudioCm2Button,
                                          key_event::kAudioBthButton,
                                          key_event::kAudioMkrButton,
                                          key_event::kAudioNv1Button,
                                          key_event::kAudioNv2Button,
                                          key_event::kAudioDmeButton,
                                          key_event::kAudioAdfButton,
                                          key_event::kCom1StandbyKhzUp,
                                          key_event::kCom1StandbyKhzDown,
                                          key_event::kCom1StandbyMhzUp,
                                          key_event::kCom1StandbyMhzDown,
                                          key_event::kCom2StandbyKhzUp,
                                          key_event::kCom2StandbyKhzDown,
                                          key_event::kCom2StandbyMhzUp,
                                          key_event::kCom2StandbyMhzDown,
                                          key_event::kNav1StandbyKhzUp,
                                          key_event::kNav1StandbyKhzDown,
                                          key_event::kNav1StandbyMhzUp,
                                          key_event::kNav1StandbyMhzDown,
                                          key_event::kNav2StandbyKhzUp,
                                          key_event::kNav2StandbyKhzDown,
                                          key_event::kNav2StandbyMhzUp,
                                          key_event::kNav2StandbyMhzDown,
                                          key_event::kTransponderDigit4Up,
                                          key_event::kTransponderDigit4Down,
                                          key_event::kTransponderDigit3Up,
                                          key_event::kTransponderDigit3Down,
                                          key_event::kTransponderDigit2Up,
                                          key_event::kTransponderDigit2Down,
                                          key_event::kTransponderDigit1Up,
                                          key_event::kTransponderDigit1Down,
                                          key_event::kAdfDigit3Up,
                                          key_event::kAdfDigit3Down,
                                          key_event::kAdfDigit2Up,
                                          key_event::kAdfDigit2Down,
                                          key_event::kAdfDigit1Up,
                                          key_event::kAdfDigit1Down})},
  };
  // Handed out by reference: a copy would die with the caller's expression and leave
  // allowed_key_events returning a set that no longer exists.
  return events;
}

}  // namespace

// Finds the module's row, then checks the row itself against the host's table before handing it
// out, throwing a Violation if either step fails. The fuzz target calls this for each module it is
// going to drive while it starts up, so a forgotten row or a stale id stops the run before the
// first input rather than somewhere in the middle.
const KeyEventSet& allowed_key_events(const std::string& module) {
  // The name must match a key exactly, including upper and lower case: "Veltrix_parkbrake" is
  // found, "Veltrix_Parkbrake" is not.
  auto found = table().find(module);
  // A missing row is not treated as an empty one. That would blame the module for its first event,
  // when it is this table that lacks an entry; the message names the table to extend instead.
  if (found == table().end())
    throw Violation("module " + module +
                    " is not in the fuzzer's key-event table (fuzz/key_events.cpp): add the events its "
                    "description lets it send");
  // Checks ids alone, since the host's table is asked for an id without its value; an id with two
  // values, like the brake ones, is simply looked up twice. The first id that is not found ends
  // the loop, so one message may stand for several missing rows. An empty set passes without a
  // lookup.
  for (const auto& [id, value] : found->second)
    if (host::key_event::find(id) == nullptr)
      throw Violation("module " + module + " may send key event " + std::to_string(id) +
                      " (fuzz/key_events.cpp), which the host's key event table lacks");
  // Refers into the static table, so the caller may keep it for the rest of the run without
  // copying it.
  return found->second;
}

}  // namespace fuzz
