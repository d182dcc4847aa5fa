// What the FlightGear feed reads and writes, as tables: for every token a
// gauge reads, the FlightGear property it comes from, in which unit and with
// which conversion; for every key event with a counterpart, the write (or
// cockpit button) the pilot's action makes in FlightGear.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host::flightgear {

// One token and where FlightGear keeps it. `properties` holds up to three
// property paths (null after the last); a row without any has no counterpart
// in FlightGear and the token keeps `fallback`. `convert` gets the
// properties' values in order, each already a number (booleans 0 or 1), and
// returns the value in the token's unit and sign (token_table.h).
// When FlightGear lacks one of the row's first `needed` properties (an
// aircraft without that system), the token also keeps `fallback`; a later
// property it lacks reaches `convert` as NaN, and a conversion that gives NaN
// keeps the fallback too.
struct Reading {
  uint32_t token;  // what it means: token::find(token)
  std::array<const char*, 3> properties;
  const char* unit;  // FlightGear's unit and sign, then the token's, for readers of the table
  double (*convert)(const double* values);
  double fallback;
  size_t needed = 3;
};

// Every token that a gauge reads, except the host's own: the update counter
// (token 1, counted by the feed at every update) and the avionics and
// navigation power (769, 773, the viewer's master switch).
std::span<const Reading> readings();

// What a key event does in FlightGear.
enum class Action {
  kToggle,      // property = 1 when it (or `other`, when given) is 0, else 0
  kStep,        // property += step, limited to [low, high]
  kStepWrap,    // property += step, wrapping in [low, high) (degrees)
  kCopy,        // property = the value of `other`
  kSwap,        // exchange property and `other` (active and standby frequency)
  kMegahertz,   // standby frequency's whole megahertz += step, wrapping in [low, high]
  kKilohertz,   // its fraction by step kHz, wrapping within the megahertz
  kDigit,       // decimal digit `digit` (0 the units) of the property += step, wrapping in [0, high]
  kButton,      // run `script`: the aircraft's own button, as a click in FlightGear's cockpit does
  kButtonWhen,  // run `script` only when `other` reads `when` (switch on / switch off)
};

struct Command {
  uint32_t event;  // its row in the key event table names the control
  Action action;
  const char* property = nullptr;
  const char* other = nullptr;
  int digit = 0;
  // The stepping actions take the step and range of the event's row, in the
  // token's unit; `unit` is one of FlightGear's units in the token's (a
  // trim's full travel, for FlightGear's -1 … 1).
  double unit = 1;
  double when = 0;  // kButtonWhen: the value `other` reads when the button is run
  const char* script = nullptr;
  // Written in place of `property` when the aircraft lacks that one (an
  // aircraft's own handle first, FlightGear's generic control after).
  const char* or_else = nullptr;
};

// Every key event that has a counterpart in FlightGear, ordered by event.
std::span<const Command> commands();
const Command* find_command(uint32_t event);
// The control's name (its row in the key event table) of an event with a
// counterpart in FlightGear; null for one without.
const char* command_role(uint32_t event);

// The properties the feed reads, in line order: every reading's properties
// and every command's property and `other`, each once. Index i of a parsed
// line is properties()[i].
const std::vector<std::string>& properties();
// The index of `property` in properties(), or properties().size() when the
// feed does not read it.
size_t property_index(const std::string& property);

}  // namespace host::flightgear
