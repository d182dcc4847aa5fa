// The feed's side of the conversation with FlightGear: the Nasal program
// that mirrors every property the panel reads into one line, the parsing of
// that line, the token values it gives, and the writes a key event makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::flightgear {

// One parsed line: a value per property, NaN where FlightGear lacks it.
using Line = std::vector<double>;

// Parses the JSON reply of GET /json/sim/panel-feed/line: the line's first
// field is the mirror's frame counter, then one field per property (a
// number, or "-" for a property FlightGear lacks). Anything else (not JSON,
// no string value, a wrong number of fields, a field that is no number) is
// malformed: nullopt, and the caller counts it.
std::optional<std::pair<double, Line>> parse_reply(std::string_view body);

// The token values of a line, by the readings table (tokens without a
// counterpart, or whose property FlightGear lacks, get their fallback).
std::vector<std::pair<uint32_t, double>> token_values(const Line& line);
// The tokens of a line that keep their fallback: no counterpart in
// FlightGear, or a property the aircraft lacks.
std::vector<uint32_t> defaulted_tokens(const Line& line);

// The Nasal program the feed gives FlightGear at connection: it (re)starts
// the timer that writes the line.
std::string mirror_script();

// What a key event makes FlightGear do, worked out from the latest line.
struct Write {
  std::string property;  // POST /json/<property> {"value": value}; empty for a script
  double value = 0;
  std::string script;  // Nasal, run through /run.cgi?value=nasal
};
// The writes for `event` (none for events without a counterpart, or when the
// property it starts from is unknown yet).
std::vector<Write> plan(uint32_t event, const Line& line);

}  // namespace host::flightgear
