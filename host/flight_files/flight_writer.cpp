/*
 * Turns a Flight, or keyframes handed over one at a time, into JSON text. write() regroups the
 * flight's separate lists by time into Keyframe records, then joins the same three pieces that a
 * caller can emit itself: head_text() once, keyframe_text() for each keyframe in order,
 * tail_text() once. No state is kept between these calls, so the caller keeps the order and says
 * which keyframe is first.
 */
#include "host/flight_files/flight_writer.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "support/json/json_text.h"

namespace host::flight {

namespace {

// The remainder bounds the length, so the text always fits the buffer.
std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// The quotes are part of the result, which goes in as a finished JSON value. Hours wrap at a day:
// 90000 seconds is hour 25, written "01:00:00".
std::string time_of_day(int seconds) {
  return "\"" + two_digits(seconds / 3600 % 24) + ":" + two_digits(seconds / 60 % 60) + ":" +
         two_digits(seconds % 60) + "\"";
}

std::string date(const Clock& clock) {
  char text[16];
  std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", clock.year % 10000, clock.month % 100,
                clock.day % 100);
  return text;
}

// A token's value: the binary-coded words in hex, as their units read.
std::string value_text(uint32_t token, double value) {
  // The range test comes before the cast, which is undefined for a double outside the unsigned
  // range. 4240 becomes "0x1090"; NaN, fractions and negative values fall through to json_number.
  if (is_integer_token(token) && value == std::trunc(value) && value >= 0 && value <= 4294967295.0) {
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%X\"", static_cast<unsigned>(value));
    return text;
  }
  return json_number(value);
}

std::string token_object(const std::vector<std::pair<uint32_t, double>>& values) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (const auto& [token, value] : values)
    items.push_back(json_field(std::to_string(token), value_text(token, value)));
  return "{" + json_join(items) + "}";
}

}  // namespace

// Leaves the object and its "keyframes" list open for tail_text() to close. The flight's name is
// not written, as the reader takes it from the file name.
std::string head_text(const Flight& flight) {
  const std::vector<std::string> clock = {json_field("local", time_of_day(flight.clock.local_seconds)),
                                          json_field("utc", time_of_day(flight.clock.utc_seconds)),
                                          json_field("date", date(flight.clock))};
  return "{" + json_field("description", json_string(flight.description)) + ",\n " +
         json_field("clock", "{" + json_join(clock) + "}") + ",\n " +
         json_field("sea_level_pressure", json_number(flight.sea_level_pressure)) + ",\n " +
         json_field("keyframes", "[\n");
}

// Empty parts are left out. The comma goes before a keyframe, not after it, so the list can be
// closed after any keyframe without a trailing comma.
std::string keyframe_text(const Keyframe& frame, bool first) {
  std::vector<std::string> fields = {json_field("t", json_number(frame.time))};
  if (frame.phase) fields.push_back(json_field("phase", json_string(*frame.phase)));
  if (!frame.tokens.empty()) fields.push_back(json_field("tokens", token_object(frame.tokens)));
  if (!frame.set.empty()) fields.push_back(json_field("set", token_object(frame.set)));
  if (!frame.events.empty()) {
    std::vector<std::string> events;
    for (const auto& [id, value] : frame.events)
      events.push_back("[" + std::to_string(id) + ", " + std::to_string(value) + "]");
    fields.push_back(json_field("events", "[" + json_join(events) + "]"));
  }
  return std::string(first ? "  " : ",\n  ") + "{" + json_join(fields) + "}";
}

std::string tail_text(double duration) {
  // The reader takes durations of a second and more; a shorter flight ends
  // at its last keyframe.
  if (!(duration >= 1)) return "]}\n";
  return "],\n " + json_field("duration", json_number(duration)) + "}\n";
}

std::string write(const Flight& flight) {
  // Ordered by time, so keyframes come out ascending whichever list they came from. Only exactly
  // equal times share a keyframe.
  std::map<double, Keyframe> frames;
  // Creates the keyframe on first use; its time has to be set because a new map entry starts at 0.
  const auto at = [&](double time) -> Keyframe& {
    Keyframe& frame = frames[time];
    frame.time = time;
    return frame;
  };
  for (const Track& track : flight.tracks) {
    for (const Key& key : track.keys) at(key.time).tokens.emplace_back(track.token, key.value);
  }
  for (const Selection& s : flight.selections) at(s.time).set.emplace_back(s.token, s.value);
  // A keyframe holds one phase, so the last one listed for a time stands.
  for (const Phase& p : flight.phases) at(p.time).phase = p.name;
  for (const Event& e : flight.events) at(e.time).events.emplace_back(e.id, e.value);
  std::string text = head_text(flight);
  for (const auto& [time, frame] : frames) text += keyframe_text(frame, time == frames.begin()->first);
  return text + tail_text(flight.duration);
}

}  // namespace host::flight
