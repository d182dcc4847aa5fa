/*
 * Turns the JSON text of a flight into a Flight that is ready to play, or throws a FlightError
 * that says where the text went wrong. load() fetches the bytes and hands them to parse(), which
 * walks the keyframes once and sorts their contents by kind: token values into one track per
 * token, the rest into flat lists stamped with the keyframe's time. The helpers check and convert
 * one piece each and report through fail(), so a partly filled Flight never reaches the caller.
 * The duration has to be settled before the closing call to prepare(), which orders the lists,
 * computes the slopes and refuses a flight of no length.
 */
#include "host/flight_files/flight_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/flight_files/interpolation.h"
#include "support/files/bounded_file.h"
#include "support/json/json_message.h"
#include "support/json/json_reader.h"
#include "support/text/excerpt.h"

namespace host::flight {

namespace {

using nlohmann::json;

// Bounds both the duration and a keyframe's "t", in seconds: 86400.
constexpr double kLongestFlight = 24 * 3600.0;

// Being noreturn, it lets value-returning helpers such as token_value end in a call to it.
[[noreturn]] void fail(const std::string& where, const std::string& why) {
  throw FlightError(where + ": " + why);
}

double token_value(const json& value, const std::string& where) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    try {
      return parse_token_value(value.get<std::string>());
    } catch (const UsageError& e) {
      // A UsageError carries no place in the file, so it is rethrown as a FlightError that does.
      fail(where, e.what());
    }
  }
  fail(where, "a token value is a number or one of the strings \"nan\", \"inf\", \"-inf\", \"0x…\", not " +
                  shown_json(value));
}

uint32_t token_number(const std::string& key, const std::string& where) {
  uint32_t token = 0;
  // At most ten digits keeps std::stoull from overflowing: 9999999999 still fits 64 bits and is
  // then refused by the range check. Leading zeros pass, so "061" and "61" are the same token.
  const bool digits = !key.empty() && key.size() <= 10 &&
                      std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
  const unsigned long long number = digits ? std::stoull(key) : 0;
  if (!digits || number == 0 || number > 0xFFFFFFFFull)
    fail(where, "token keys are decimal token numbers from 1 to 4294967295, not \"" + excerpt(key) + "\"");
  token = static_cast<uint32_t>(number);
  return token;
}

// "09:05:30" as seconds since midnight.
int time_of_day(const json& value, const std::string& where) {
  int h = -1, m = -1, s = -1;
  char tail = 0;
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  // The trailing %c converts only if something follows the seconds, which makes the count 4 and
  // refuses "09:05:30x". A value that is no string was read as empty text and fails here too.
  // Single digits are accepted: "9:5:30" gives 9 * 3600 + 5 * 60 + 30 = 32730.
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3 || h < 0 || h > 23 || m < 0 ||
      m > 59 || s < 0 || s > 59)
    fail(where, "a time of day is written \"HH:MM:SS\", not " + shown_json(value));
  return h * 3600 + m * 60 + s;
}

// Refusing unknown names means that a misspelt optional field is reported instead of silently
// leaving its default in place.
void check_keys(const json& object, const std::string& where, std::initializer_list<const char*> known) {
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
      fail(where, "unknown field \"" + excerpt(key) + "\"");
  }
}

// The key must be present, which callers check first; both bounds are inclusive. The range test is
// negated as a whole so that a NaN would fail it.
double number_field(const json& object, const char* key, const std::string& where, double low, double high) {
  const json& value = object.at(key);
  if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high))
    fail(where, std::string("\"") + key + "\" must be a number from " + json(low).dump() + " to " +
                    json(high).dump() + ", not " + shown_json(value));
  return value.get<double>();
}

std::string text_field(const json& object, const char* key, const std::string& where, size_t limit) {
  const json& value = object.at(key);
  if (!value.is_string()) fail(where, std::string("\"") + key + "\" must be a string");
  // A reference into the document, so an overlong text is refused before it is copied.
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > limit)
    fail(where, std::string("\"") + key + "\" is at most " + size_text(limit) + ", not " +
                    std::to_string(text.size()) + " bytes");
  return text;
}

// "events": [[id, value], …], each a key event number and its 32-bit value.
void parse_events(const json& list, double t, const std::string& where, std::vector<Event>& events) {
  if (!list.is_array()) fail(where, "\"events\" must be a list of [id, value] pairs");
  for (const json& event : list) {
    // Judges by value, not by JSON type: 3.0 passes as 3, while 3.5 does not. A double holds every
    // 32-bit integer exactly, so the comparison and the later casts lose nothing.
    const auto whole = [](const json& v, double low, double high) {
      return v.is_number() && v.get<double>() == std::trunc(v.get<double>()) && v.get<double>() >= low &&
             v.get<double>() <= high;
    };
    if (!event.is_array() || event.size() != 2 || !whole(event[0], 1, 4294967295.0) ||
        !whole(event[1], -2147483648.0, 2147483647.0))
      fail(where + ": events",
           "a key event is [id, value]: an event number from 1 to 4294967295 and a "
           "32-bit value, not " +
               shown_json(event));
    events.push_back(
        {t, static_cast<uint32_t>(event[0].get<double>()), static_cast<int32_t>(event[1].get<double>())});
  }
}

// Fields left out keep the defaults of Clock, each independently of the others.
Clock parse_clock(const json& value, const std::string& where) {
  if (!value.is_object()) fail(where, "\"clock\" must be an object");
  check_keys(value, where, {"local", "utc", "date"});
  Clock clock;
  if (value.contains("local")) clock.local_seconds = time_of_day(value["local"], where + ": local");
  if (value.contains("utc")) clock.utc_seconds = time_of_day(value["utc"], where + ": utc");
  if (value.contains("date")) {
    const std::string text = value["date"].is_string() ? value["date"].get<std::string>() : "";
    int y = 0, m = 0, d = 0;
    char tail = 0;
    using namespace std::chrono;
    // ok() checks the day against its month and year: 2026-02-29 is refused because 2026 is not a
    // leap year.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || y < 1 || y > 9999 ||
        !year_month_day(year(y), month(unsigned(m)), day(unsigned(d))).ok())
      fail(where + ": date", "a date is written \"YYYY-MM-DD\", not " + shown_json(value["date"]));
    clock.year = y;
    clock.month = m;
    clock.day = d;
  }
  return clock;
}

}  // namespace

Flight parse(const std::string& json_text, const std::string& file_name) {
  json doc;
  try {
    doc = read_json(json_text);
  } catch (const JsonReadError& e) {
    fail(file_name, (e.syntax ? "not valid JSON: " : "") + std::string(e.what()));
  }
  if (!doc.is_object()) fail(file_name, "a flight is a JSON object with \"keyframes\"");
  check_keys(doc, file_name, {"description", "duration", "clock", "sea_level_pressure", "keyframes"});
  Flight flight;
  flight.name = file_name;
  if (doc.contains("description")) {
    flight.description = text_field(doc, "description", file_name, kDescriptionLimit);
  }
  if (doc.contains("duration")) flight.duration = number_field(doc, "duration", file_name, 1, kLongestFlight);
  if (doc.contains("sea_level_pressure"))
    flight.sea_level_pressure = number_field(doc, "sea_level_pressure", file_name, 25, 35);
  if (doc.contains("clock")) flight.clock = parse_clock(doc["clock"], file_name + ": clock");
  if (!doc.contains("keyframes") || !doc["keyframes"].is_array() || doc["keyframes"].empty())
    fail(file_name, "\"keyframes\" must be a non-empty list");

  // Keyed by token, so that keys scattered over many keyframes gather in one track, and the tracks
  // come out in ascending token order.
  std::map<uint32_t, Track> tracks;
  double last_time = 0;
  int number = 0;
  for (const json& frame : doc["keyframes"]) {
    const std::string where = file_name + ": keyframe " + std::to_string(++number);
    if (!frame.is_object()) fail(where, "a keyframe is an object with \"t\"");
    check_keys(frame, where, {"t", "phase", "tokens", "set", "events"});
    if (!frame.contains("t")) fail(where, "\"t\" (seconds from the start) is missing");
    const double t = number_field(frame, "t", where, 0, kLongestFlight);
    // A maximum, because keyframes that share no token may stand out of time order in the file;
    // prepare() sorts the lists afterwards.
    last_time = std::max(last_time, t);
    if (frame.contains("phase"))
      flight.phases.push_back({t, text_field(frame, "phase", where, kPhaseNameLimit)});
    if (frame.contains("events")) parse_events(frame["events"], t, where, flight.events);
    for (const char* part : {"tokens", "set"}) {
      if (!frame.contains(part)) continue;
      if (!frame[part].is_object())
        fail(where, std::string("\"") + part + "\" must be an object of token values");
      for (const auto& [key, value] : frame[part].items()) {
        const std::string at = where + ": token " + key;
        const uint32_t token = token_number(key, where);
        const double v = token_value(value, at);
        if (std::string(part) == "tokens") {
          Track& track = tracks[token];
          track.token = token;
          // Times must rise strictly within one token, since interpolation divides by the gap
          // between neighbouring keys. Token 61 at t 30 and then at t 30 or 20 fails, but token 84
          // may still follow at t 20.
          if (!track.keys.empty() && t <= track.keys.back().time)
            fail(at, "keyframes must follow in time (t " + json(t).dump() + " after " +
                         json(track.keys.back().time).dump() + ")");
          track.keys.push_back({t, v});
        } else {
          flight.selections.push_back({t, token, v});
        }
      }
    }
  }
  for (auto& [token, track] : tracks) flight.tracks.push_back(std::move(track));
  // Counts keyframes that hold nothing but a phase, which the fallback in prepare() does not look
  // at: with tokens up to t 60 and a phase at t 90, the flight lasts 90 seconds. If every keyframe
  // is at 0 this stays 0 and prepare() throws.
  if (!doc.contains("duration")) flight.duration = last_time;  // the last keyframe ends the flight
  prepare(flight);
  return flight;
}

// The path doubles as the flight's name and starts each error message.
Flight load(const std::string& path) {
  std::string text, why;
  if (!read_bounded_file(path, kFlightFileLimit, &text, &why))
    throw FlightError(path + ": cannot read the flight file (" + why + ")");
  return parse(text, path);
}

}  // namespace host::flight
