/*
 * Turns the JSON text of a flight into sorted, interpolated tracks and plays them into a host by
 * setting its tokens. Parsing checks every field and throws a FlightError naming the place; it
 * then hands the flight to prepare, which sorts the lists, unwraps headings and works out the
 * slopes that value_at later relies on. A Player keeps the current time: restart puts it at 0,
 * advance moves it and writes the selections passed on the way, and write samples each track at
 * that time and sets the clock. A new Player writes nothing by itself, so restart must run first
 * for the selections at time 0 to reach the host.
 */
#include "host/flight_files/flight.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "support/files/bounded_file.h"
#include "support/json/json_message.h"
#include "support/json/json_reader.h"
#include "support/text/excerpt.h"
#include "support/units/air_data.h"

namespace host::flight {

namespace {

using nlohmann::json;

// In seconds, 86400; it bounds both a given duration and the time of each keyframe.
constexpr double kLongestFlight = 24 * 3600.0;

[[noreturn]] void fail(const std::string& where, const std::string& why) {
  throw FlightError(where + ": " + why);
}

// JSON has no way to write a number that is not finite, so those come as strings. The UsageError
// of parse_token_value is rethrown as a FlightError, so that callers of parse see one kind of
// error, with the keyframe and token in it.
double token_value(const json& value, const std::string& where) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    try {
      return parse_token_value(value.get<std::string>());
    } catch (const UsageError& e) {
      fail(where, e.what());
    }
  }
  fail(where, "a token value is a number or one of the strings \"nan\", \"inf\", \"-inf\", \"0x…\", not " +
                  shown_json(value));
}

// The length limit of 10 digits is tested before std::stoull runs, so the conversion cannot
// overflow; the comparison with 0xFFFFFFFF then refuses ten-digit numbers past 32 bits. Leading
// zeros are accepted, so "12" and "012" are the same token.
uint32_t token_number(const std::string& key, const std::string& where) {
  uint32_t token = 0;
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
  // The extra %c catches trailing text: "09:05:30x" matches four items, not three, and is refused.
  // A value that is no string becomes empty text and fails the same way. "09:05:30" gives 9 * 3600
  // + 5 * 60 + 30 = 32730.
  int h = -1, m = -1, s = -1;
  char tail = 0;
  const std::string text = value.is_string() ? value.get<std::string>() : "";
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail) != 3 || h < 0 || h > 23 || m < 0 ||
      m > 59 || s < 0 || s > 59)
    fail(where, "a time of day is written \"HH:MM:SS\", not " + shown_json(value));
  return h * 3600 + m * 60 + s;
}

// A misspelt field is an error rather than being silently ignored.
void check_keys(const json& object, const std::string& where, std::initializer_list<const char*> known) {
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
      fail(where, "unknown field \"" + excerpt(key) + "\"");
  }
}

// Both bounds are allowed values. The key must be present: callers test contains first, since
// object.at would throw the JSON library's own exception instead of a FlightError.
double number_field(const json& object, const char* key, const std::string& where, double low, double high) {
  const json& value = object.at(key);
  if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high))
    fail(where, std::string("\"") + key + "\" must be a number from " + json(low).dump() + " to " +
                    json(high).dump() + ", not " + shown_json(value));
  return value.get<double>();
}

// The limit counts bytes, not characters, and a text of exactly that size passes. As with
// number_field, the caller makes sure the key exists.
std::string text_field(const json& object, const char* key, const std::string& where, size_t limit) {
  const json& value = object.at(key);
  if (!value.is_string()) fail(where, std::string("\"") + key + "\" must be a string");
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
    // Judged by value, so 5.0 counts as whole. The range test comes before the casts below, which
    // would be undefined for a number out of range.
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
    // A double holds every 32-bit integer exactly, so going through it loses nothing.
    events.push_back(
        {t, static_cast<uint32_t>(event[0].get<double>()), static_cast<int32_t>(event[1].get<double>())});
  }
}

// Fields left out keep the defaults of Clock.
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
    // The ranges are not enough for a date: ok() also refuses days the month lacks, such as
    // 2023-02-29.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || y < 1 || y > 9999 ||
        !year_month_day(year(y), month(unsigned(m)), day(unsigned(d))).ok())
      fail(where + ": date", "a date is written \"YYYY-MM-DD\", not " + shown_json(value["date"]));
    clock.year = y;
    clock.month = m;
    clock.day = d;
  }
  return clock;
}

// Fritsch–Carlson slopes: the cubic through the keys never overshoots them,
// so a needle that stops at a key does not swing past it.
void compute_slopes(Track& track) {
  // The first and last key keep slope 0, so the curve leaves and arrives level; with fewer than
  // three keys all slopes are 0. The loop tests i + 1 < n because n - 1 would wrap round for an
  // empty track.
  const std::vector<Key>& k = track.keys;
  const size_t n = k.size();
  track.slopes.assign(n, 0.0);
  for (size_t i = 1; i + 1 < n; ++i)
    track.slopes[i] = key_slope(secant(k[i - 1], k[i]), secant(k[i], k[i + 1]));
}

}  // namespace

// 0 stands for a token that does not wrap round, or is not in the table; callers test for > 0
// before dividing by it.
double full_turn(uint32_t token) {
  const host::token::Meaning* meaning = host::token::find(token);
  return meaning != nullptr ? meaning->full_turn : 0.0;
}

// NaN marks a pair with no usable slope: a value that is not finite, or times that do not rise.
// key_slope turns it into 0, since no comparison with NaN holds.
double secant(const Key& a, const Key& b) {
  if (!std::isfinite(a.value) || !std::isfinite(b.value) || !(b.time > a.time))
    return std::numeric_limits<double>::quiet_NaN();
  return (b.value - a.value) / (b.time - a.time);
}

double key_slope(double before, double after) {
  // A key where the value turns has slope 0: the value eases into and out
  // of it. Elsewhere the harmonic mean of the two secants: at most twice the
  // smaller one, which keeps the curve monotone between keys.
  if (!(before * after > 0)) return 0;
  // Secants 2 and 6 give 2 * 2 * 6 / 8 = 3, under the limit of twice the smaller, 4. Very large
  // secants can overflow to infinity here, which the next line turns into 0.
  const double slope = 2 * before * after / (before + after);
  return std::isfinite(slope) ? slope : 0;
}

// Needs a.time < b.time, as it divides by the difference. When either value is not finite there is
// nothing to blend, and a's value holds until b. With slopes 0, going from 0 at t = 0 to 100 at t
// = 10, time 2.5 gives s = 0.25 and the value 15.625.
double between(const Key& a, const Key& b, double slope_a, double slope_b, double time) {
  if (!std::isfinite(a.value) || !std::isfinite(b.value)) return a.value;
  const double h = b.time - a.time;
  const double s = (time - a.time) / h;
  const double s2 = s * s, s3 = s2 * s;
  // The Hermite cubic, written from a's value so that a flat stretch (equal
  // values, slopes 0) gives that value exactly.
  return a.value + (b.value - a.value) * (3 * s2 - 2 * s3) +
         h * ((s3 - 2 * s2 + s) * slope_a + (s3 - s2) * slope_b);
}

// std::remainder gives the step nearest zero, at most half a turn either way. With a turn of 360,
// 10 after 350 has a difference of -340, whose remainder is 20, so the result is 370. The result
// may therefore lie outside one turn; value_at folds it back.
double unwrapped(double value, double previous, double turn) {
  if (!std::isfinite(value) || !std::isfinite(previous)) return value;
  return previous + std::remainder(value - previous, turn);
}

void prepare(Track& track) {
  // Headings are unwrapped so that each step turns the short way round from
  // the last key that holds a number.
  if (const double turn = full_turn(track.token); turn > 0) {
    // NaN at the start leaves the first finite key as it is. A key that is not finite does not
    // replace the last one, so 350, nan, 10 still becomes 350, nan, 370.
    double last = std::numeric_limits<double>::quiet_NaN();
    for (Key& key : track.keys) {
      key.value = unwrapped(key.value, last, turn);
      if (std::isfinite(key.value)) last = key.value;
    }
  }
  // Must follow the unwrapping: a raw step from 350 to 10 would give a steep false slope. Integer
  // tokens get no slopes, as value_at holds their last key.
  if (!is_integer_token(track.token)) compute_slopes(track);
}

// The tracks must be sorted before the single-track prepare, which compares neighbouring keys. The
// sorts are stable, so selections with the same time stay in file order and the later one is
// written last.
void prepare(Flight& flight) {
  for (Track& track : flight.tracks) {
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
    prepare(track);
  }
  std::stable_sort(flight.selections.begin(), flight.selections.end(),
                   [](const Selection& a, const Selection& b) { return a.time < b.time; });
  std::stable_sort(flight.phases.begin(), flight.phases.end(),
                   [](const Phase& a, const Phase& b) { return a.time < b.time; });
  std::stable_sort(flight.events.begin(), flight.events.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  // Phases do not count towards this length. Taking back() as a track's last key relies on the
  // sort above.
  double last = 0;
  for (const Track& track : flight.tracks)
    last = std::max(last, track.keys.empty() ? 0 : track.keys.back().time);
  for (const Selection& s : flight.selections) last = std::max(last, s.time);
  for (const Event& e : flight.events) last = std::max(last, e.time);
  if (flight.duration <= 0) flight.duration = last;
  if (!(flight.duration > 0))
    throw FlightError(flight.name + ": the flight has no length: give \"duration\" or keyframes after t = 0");
}

// Before the first key and after the last, the nearest key's value holds; a track without keys
// gives 0. The track must have been through prepare.
double value_at(const Track& track, double time) {
  const std::vector<Key>& k = track.keys;
  if (k.empty()) return 0;
  double value = 0;
  if (time <= k.front().time) {
    value = k.front().value;
  } else if (time >= k.back().time) {
    value = k.back().value;
  } else {
    // The time lies strictly between the first and last key here, so the key found is neither the
    // first nor the end, and k[i] and k[i + 1] both exist. It also gives a.time <= time < b.time,
    // so between never divides by zero.
    const auto next =
        std::upper_bound(k.begin(), k.end(), time, [](double t, const Key& key) { return t < key.time; });
    const size_t i = size_t(next - k.begin()) - 1;
    const Key& a = k[i];
    const Key& b = k[i + 1];
    if (is_integer_token(track.token) || track.slopes.size() != k.size())
      value = a.value;  // binary-coded words are never blended
    else
      value = between(a, b, track.slopes[i], track.slopes[i + 1], time);
  }
  if (const double turn = full_turn(track.token); turn > 0 && std::isfinite(value)) {
    // Undoes the unwrapping: 370 becomes 10, and -20 becomes 340. Infinities are kept out above
    // because std::fmod would turn them into NaN.
    value = std::fmod(value, turn);
    if (value < 0) value += turn;
  }
  return value;
}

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

  // Keys are gathered by token across all keyframes; the map also puts the finished tracks in
  // order of token number, which is the order write sets them in.
  std::map<uint32_t, Track> tracks;
  double last_time = 0;
  int number = 0;
  for (const json& frame : doc["keyframes"]) {
    const std::string where = file_name + ": keyframe " + std::to_string(++number);
    if (!frame.is_object()) fail(where, "a keyframe is an object with \"t\"");
    check_keys(frame, where, {"t", "phase", "tokens", "set", "events"});
    if (!frame.contains("t")) fail(where, "\"t\" (seconds from the start) is missing");
    const double t = number_field(frame, "t", where, 0, kLongestFlight);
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
          // Times must rise strictly for each token, not for the list as a whole: a keyframe at 10
          // may be followed by one at 5 if they share no token under "tokens". Selections, phases
          // and events have no such rule, and prepare sorts them.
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
  // This counts keyframes that hold only a phase, which prepare would not. If every keyframe is at
  // 0 the length stays 0 and prepare throws. A given duration may be shorter than the last
  // keyframe; the Player then starts over before reaching the later keys.
  if (!doc.contains("duration")) flight.duration = last_time;  // the last keyframe ends the flight
  prepare(flight);
  return flight;
}

// The path becomes the flight's name and leads its error messages.
Flight load(const std::string& path) {
  std::string text, why;
  if (!read_bounded_file(path, kFlightFileLimit, &text, &why))
    throw FlightError(path + ": cannot read the flight file (" + why + ")");
  return parse(text, path);
}

// The path must already be in time order, as prepare does not sort it. Outside its range the first
// or last position is returned with its own time, not the time asked for.
Position position_at(const Flight& flight, double time) {
  const std::vector<Position>& p = flight.path;
  if (p.empty()) return {time, 0, 0};
  const auto next =
      std::upper_bound(p.begin(), p.end(), time, [](double t, const Position& at) { return t < at.time; });
  if (next == p.begin()) return p.front();
  if (next == p.end()) return p.back();
  const Position& a = *(next - 1);
  const Position& b = *next;
  const double f = (time - a.time) / (b.time - a.time);
  return {time, a.east + f * (b.east - a.east), a.north + f * (b.north - a.north)};
}

// --- Player ----------------------------------------------------------------

Player::Player(Flight flight) : flight_(std::move(flight)) {}

// A phase that starts exactly now already counts. Before the first one the name is an empty static
// string, so the reference stays valid.
const std::string& Player::phase() const {
  static const std::string none;
  // The phases are in time order: the last one begun.
  const auto next = std::upper_bound(flight_.phases.begin(), flight_.phases.end(), time_,
                                     [](double t, const Phase& p) { return t < p.time; });
  return next == flight_.phases.begin() ? none : std::prev(next)->name;
}

// Takes the times after from up to and including to, so adjoining steps write each selection once.
// Only restart includes from, as nothing before it could have written the selections at 0.
void Player::write_selections(Host& host, double from, double to, bool include_from) {
  // The selections are in time order: from the first one passed on.
  const std::vector<Selection>& all = flight_.selections;
  auto first = include_from ? std::lower_bound(all.begin(), all.end(), from,
                                               [](const Selection& s, double t) { return s.time < t; })
                            : std::upper_bound(all.begin(), all.end(), from,
                                               [](double t, const Selection& s) { return t < s.time; });
  for (; first != all.end() && first->time <= to; ++first) host.set_token(first->token, first->value);
}

// Besides the altimeter setting, only the selections at time 0 are written; a token set later in
// the flight is not put back here unless it is also set at 0.
void Player::restart(Host& host) {
  time_ = 0;
  held_ = false;
  held_for_ = 0;
  // A flight that leaves the altimeter alone flies it set to the sea-level
  // pressure, where it reads the altitude the flight gives.
  const bool selects_baro = std::any_of(flight_.selections.begin(), flight_.selections.end(),
                                        [](const Selection& s) { return s.token == token::kBaroSetting; });
  const bool flies_baro = std::any_of(flight_.tracks.begin(), flight_.tracks.end(),
                                      [](const Track& t) { return t.token == token::kBaroSetting; });
  if (!selects_baro && !flies_baro) host.set_token(token::kBaroSetting, flight_.sea_level_pressure);
  write_selections(host, 0, 0, true);
}

void Player::advance(Host& host, double seconds) {
  // Written this way round so that NaN is refused too.
  if (!(seconds > 0)) return;
  // Flight time stands still while held, but the held seconds are summed so that write can keep
  // the clock running.
  if (held_) {
    held_for_ += seconds;
    return;
  }
  // A long step (a high speed-up) passes the end at most a few times.
  seconds = std::min(seconds, 4 * flight_.duration);
  // With a duration of 100, a step of 30 from 90 writes the selections up to 100, restarts, and
  // goes on with the remaining 20. Landing exactly on the end also restarts, so the time stays
  // below the duration.
  while (seconds > 0) {
    const double to = time_ + seconds;
    if (to < flight_.duration) {
      write_selections(host, time_, to, false);
      time_ = to;
      return;
    }
    write_selections(host, time_, flight_.duration, false);
    seconds = to - flight_.duration;
    restart(host);
  }
}

// Samples the tracks at the current time without moving it, so advance must come first for a new
// moment. The indicated altitude is converted using the altimeter setting the host holds at that
// point, which makes the order of the tracks matter if one of them flies that setting.
void Player::write(Host& host) {
  for (const Track& track : flight_.tracks) {
    const double value = value_at(track, time_);
    if (track.token == token::kIndicatedAltitude)
      host.set_token(track.token, air::altimeter_reading(value, host.token(token::kBaroSetting),
                                                         flight_.sea_level_pressure));
    else
      host.set_token(track.token, value);
  }
  // The clock: time of day and date follow the flight.
  const auto elapsed = static_cast<long long>(std::floor(time_ + held_for_));
  const long long local = flight_.clock.local_seconds + elapsed;
  const long long utc = flight_.clock.utc_seconds + elapsed;
  // The remainders wrap the time at midnight: a start at 23:59:50 (86390) plus 20 seconds is
  // 86410, shown as 00:00:10.
  host.set_token(token::kLocalHours, double(local / 3600 % 24));
  host.set_token(token::kLocalMinutes, double(local / 60 % 60));
  host.set_token(token::kSeconds, double(local % 60));
  host.set_token(token::kZuluHours, double(utc / 3600 % 24));
  host.set_token(token::kZuluMinutes, double(utc / 60 % 60));
  using namespace std::chrono;
  const sys_days start{year_month_day(year(flight_.clock.year), month(unsigned(flight_.clock.month)),
                                      day(unsigned(flight_.clock.day)))};
  // The date follows local time, not UTC: 86410 / 86400 adds one day. Going through sys_days
  // carries over the ends of months and years.
  const year_month_day date{start + days(local / 86400)};
  host.set_token(token::kDay, double(unsigned(date.day())));
  host.set_token(token::kMonth, double(unsigned(date.month())));
  host.set_token(token::kYear, double(int(date.year())));
  // The simulator's update counter: one per update, whole numbers only, so
  // that a count some updates ahead is met exactly.
  counter_ += 1;
  // restart leaves the counter alone, so it keeps rising when the flight starts over.
  host.set_token(token::kUpdateCounter, counter_);
}

}  // namespace host::flight
