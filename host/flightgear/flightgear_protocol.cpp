#include "host/flightgear/flightgear_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "host/core/key_event_table.h"
#include "host/core/token_table.h"
#include "host/flightgear/flightgear_radios.h"
#include "host/flightgear/flightgear_tables.h"
#include "support/units/radio_words.h"

namespace host::flightgear {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using enum Action;

// --- Parsing --------------------------------------------------------------------

bool parse_number(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

double value_of(const Line& line, const char* property) {
  if (property == nullptr) return kNaN;
  const size_t i = property_index(property);
  return i < line.size() ? line[i] : kNaN;
}

double wrap(double value, double low, double high) {
  const double span = high - low;
  double wrapped = std::fmod(value - low, span);
  if (wrapped < 0) wrapped += span;
  return low + wrapped;
}

// The steps below give NaN (no write) for a value that is no frequency or
// count a knob could step.
double step_megahertz(double megahertz, int step, int low, int high) {
  const auto kilohertz = kilohertz_of(megahertz);
  if (!kilohertz) return kNaN;
  const int khz = *kilohertz;
  return (radio::step_in_band(khz / 1000, step, low, high) * 1000 + khz % 1000) / 1000.0;
}

double step_kilohertz(double megahertz, int step_khz) {
  const auto kilohertz = kilohertz_of(megahertz);
  if (!kilohertz) return kNaN;
  const int khz = *kilohertz;
  return (khz - khz % 1000 + radio::step_channel(khz % 1000, step_khz)) / 1000.0;
}

// One decimal digit of a whole number (digit 0 the units), stepped and wrapped.
double step_digit(double number, int digit, int step, int highest) {
  const auto floored = whole_in(std::floor(number));
  if (!floored) return kNaN;
  const double tenths = number - std::floor(number);
  const long long whole = *floored;
  long long scale = 1;
  for (int i = 0; i < digit; ++i) scale *= 10;
  const int current = int(whole / scale % 10);
  const int next = radio::step_digit(current, step, highest);
  return double(whole + (next - current) * scale) + tenths;
}

}  // namespace

std::optional<std::pair<double, Line>> parse_reply(std::string_view body) {
  const auto reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
  const auto value = reply.find("value");
  if (value == reply.end() || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  const size_t expected = properties().size() + 1;
  Line fields;
  fields.reserve(expected);
  size_t start = 0;
  while (true) {
    const size_t tab = text.find('\t', start);
    const std::string_view field =
        std::string_view(text).substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    double number = kNaN;
    if (field != "-" && !parse_number(field, number)) return std::nullopt;
    fields.push_back(number);
    if (fields.size() > expected) return std::nullopt;
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != expected || std::isnan(fields[0])) return std::nullopt;
  const double counter = fields[0];
  fields.erase(fields.begin());
  return std::make_pair(counter, std::move(fields));
}

namespace {

// A reading's value from the line; nullopt where the token keeps its fallback.
std::optional<double> converted(const Reading& r, const Line& line) {
  if (r.properties[0] == nullptr) return std::nullopt;
  double values[3] = {0, 0, 0};
  for (size_t i = 0; i < r.properties.size() && r.properties[i] != nullptr; ++i) {
    values[i] = value_of(line, r.properties[i]);
    if (std::isnan(values[i]) && i < r.needed) return std::nullopt;
  }
  const double value = r.convert(values);
  if (std::isnan(value)) return std::nullopt;
  // What no aircraft has (a hostile FlightGear's 1e308) is held to the
  // token's range or refused, as the token table says.
  const token::Meaning* meaning = token::find(r.token);
  return meaning != nullptr ? token::within_range(*meaning, value) : std::optional<double>(value);
}

}  // namespace

std::vector<std::pair<uint32_t, double>> token_values(const Line& line) {
  std::vector<std::pair<uint32_t, double>> out;
  out.reserve(readings().size());
  for (const Reading& r : readings()) out.emplace_back(r.token, converted(r, line).value_or(r.fallback));
  return out;
}

std::vector<uint32_t> defaulted_tokens(const Line& line) {
  std::vector<uint32_t> out;
  for (const Reading& r : readings())
    if (!converted(r, line)) out.push_back(r.token);
  return out;
}

std::string mirror_script() {
  std::string paths;
  for (const std::string& p : properties()) paths += (paths.empty() ? "\"" : ", \"") + p + "\"";
  // One line per frame: the counter, then each property as a number or "-".
  // A second call replaces the timer of the first.
  return "var feed = contains(globals, \"panel_feed\") ? globals[\"panel_feed\"] : {};\n"
         "if (contains(feed, \"timer\")) feed.timer.stop();\n"
         "feed.paths = [" +
         paths +
         "];\n"
         "feed.count = 0;\n"
         "feed.node = props.globals.getNode(\"/sim/panel-feed/line\", 1);\n"
         "feed.timer = maketimer(0, func {\n"
         "  feed.count += 1;\n"
         "  var line = sprintf(\"%d\", feed.count);\n"
         "  foreach (var path; feed.paths) {\n"
         "    var value = num(getprop(path));\n"
         "    line = line ~ \"\\t\" ~ (value == nil ? \"-\" : sprintf(\"%.10g\", value));\n"
         "  }\n"
         "  feed.node.setValue(line);\n"
         "});\n"
         "feed.timer.start();\n"
         "globals[\"panel_feed\"] = feed;\n";
}

std::vector<Write> plan(uint32_t event, const Line& line) {
  const Command* c = find_command(event);
  const key_event::Meaning* row = key_event::find(event);
  if (c == nullptr || row == nullptr) return {};
  // The step and range of the event, in FlightGear's unit.
  const double step = row->amount / c->unit;
  const double low = row->low / c->unit;
  const double high = row->high / c->unit;
  const bool aircraft_has_it = !std::isnan(value_of(line, c->property));
  const char* target = aircraft_has_it || c->or_else == nullptr ? c->property : c->or_else;
  double now = value_of(line, target);
  // A setting the pilot never touched may not exist yet (the Cessna's heading
  // bug): FlightGear reads it as 0, and so does a knob.
  if (std::isnan(now) && (c->action == kStep || c->action == kStepWrap)) now = 0;
  const double other = value_of(line, c->other);
  const std::string property = target ? target : "";
  auto one = [&](double value) -> std::vector<Write> {
    if (std::isnan(value)) return {};
    return {Write{property, value, {}}};
  };
  switch (c->action) {
    case kToggle: {
      // From what the panel shows to its opposite: a handle that drives the
      // reading may not have caught up with it yet.
      const double shown = c->other != nullptr ? other : now;
      return one(std::isnan(shown) ? kNaN : (shown == 0 ? 1 : 0));
    }
    case kStep: return one(std::clamp(std::clamp(now, low, high) + step, low, high));
    case kStepWrap: return one(wrap(std::round(now) + step, low, high));
    case kCopy: return one(other);
    case kSwap:
      if (std::isnan(now) || std::isnan(other)) return {};
      return {Write{property, other, {}}, Write{c->other, now, {}}};
    case kMegahertz: return one(step_megahertz(now, int(step), int(low), int(high)));
    case kKilohertz: return one(step_kilohertz(now, int(step)));
    case kDigit: return one(step_digit(now, c->digit, int(step), int(high)));
    case kButton: return {Write{"", 0, c->script}};
    case kButtonWhen:
      if (std::isnan(other) || (other != 0) != (c->when != 0)) return {};
      return {Write{"", 0, c->script}};
  }
  return {};
}

}  // namespace host::flightgear
