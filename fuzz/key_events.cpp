// What each module's description says it may send: key event id and value.
// Written out from the modules' own descriptions, not read from their code,
// so that a module sending anything else (an id from a wrong table slot, a
// value it should not carry) is caught. Events sent from an update (the
// brake help sequence, the autopilot's timed disconnect) are listed with the
// clicks' own events. Every id must have its row in the host's key event
// table, which names the control.
#include <map>

#include "fuzz/driver.h"
#include "host/core/key_event_table.h"

namespace fuzz {

namespace {

using EventSet = KeyEventSet;

// Every id with the value 0.
EventSet with_zero(std::initializer_list<uint32_t> ids) {
  EventSet events;
  for (uint32_t id : ids) events.insert({id, 0});
  return events;
}

EventSet utils_events() {
  EventSet events = with_zero({66375, 65584, 65786, 65820, 65821});  // NAV/GPS, baro set, brake release
  events.insert({65786, 16384});                                     // brakes applied
  events.insert({65820, -4096});                                     // left and right brake applied
  events.insert({65821, -4096});
  return events;
}

const std::map<std::string, EventSet>& table() {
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
      {"Veltrix_HSI", with_zero({66375})},
      {"Veltrix_parkbrake", with_zero({65752})},
      {"Veltrix_waterrudder", with_zero({66482})},
      {"Veltrix_trimpanel", with_zero({66278, 66279, 66276, 66277, 65615, 65607})},
      {"Veltrix_utils", utils_events()},
      // Buttons and knob halves, then the disconnect series' own events.
      {"Veltrix_Autopilot",
       with_zero({66288, 65915, 66094, 65917, 65897, 65916, 65896, 65891, 66097, 65799, 65893,
                  65892, 65895, 65894, 65792, 65791, 65880, 65879, 65798, 65662, 65663, 65729,
                  65724, 65728, 65727, 65793, 65819, 65815, 65814, 65818, 65817, 66070, 66104})},
      // Swap buttons, audio buttons, frequency +/- pairs, transponder and ADF digits.
      {"Brimhaven_Radiostack",
       with_zero({66372, 66448, 66444, 66452, 66463, 66464, 66465, 66477, 65842, 65843, 65844,
                  65846, 65639, 65638, 65637, 65636, 66440, 66438, 66437, 66436, 65643, 65642,
                  65641, 65640, 65647, 65646, 65645, 65644, 65654, 66458, 65653, 66457, 65652,
                  66456, 65651, 66455, 65650, 65668, 65649, 65667, 65648, 65666})},
  };
  return events;
}

}  // namespace

const KeyEventSet& allowed_key_events(const std::string& module) {
  auto found = table().find(module);
  if (found == table().end())
    throw Violation("module " + module +
                    " is not in the fuzzer's key-event table (fuzz/key_events.cpp): add the events its "
                    "description lets it send");
  for (const auto& [id, value] : found->second)
    if (host::key_event::find(id) == nullptr)
      throw Violation("module " + module + " may send key event " + std::to_string(id) +
                      " (fuzz/key_events.cpp), which the host's key event table lacks");
  return found->second;
}

}  // namespace fuzz
