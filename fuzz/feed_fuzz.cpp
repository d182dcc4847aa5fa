// The libFuzzer target for the FlightGear feed's own code: what FlightGear
// answers, and what the key events write from it. The input's first byte
// picks the form of the rest:
//
//   even: the rest is a whole reply body, as FlightGear would send it;
//   odd:  the rest builds a mirror's line field by field (hostile numbers:
//         NaN, infinities, ±1e308, ±9.2e18, denormals, and text that is no
//         number), wrapped in FlightGear's JSON.
//
// A line the parser takes goes through the readings table and every key
// event's plan. The checks: a taken line has one value per property, each a
// finite number or NaN (missing); every token has its value; every write is a
// script of the table or a finite value for one of the feed's properties. A
// broken check prints one line and aborts, as a sanitizer report does.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "host/core/token_table.h"
#include "host/flightgear/flightgear_feed.h"

namespace fg = host::flightgear;

namespace {

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "panel_fuzz_feed: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// Reads the input's bytes in order; zeros once they run out.
struct Bytes {
  const uint8_t* data;
  size_t size;
  uint8_t next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  double raw_double() {
    uint8_t bytes[sizeof(double)];
    for (uint8_t& b : bytes) b = next();
    double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
};

// The fields a hostile or broken FlightGear might send for one property: the
// numbers first (a field past the input's end is "0"), then text that is no
// number; any other byte takes the next eight as a double.
constexpr const char* kHostileTexts[] = {
    // clang-format off
    "0", "-", "1e308", "-1e308", "9.2e18", "-9.2e18", "9.3e18", "4.9e-324", "-0", "7", "118.95", "1350.5",
    "2147483648", "-2147483649",
    "nan", "inf", "-inf", "1e999", "", " 1", "+1", "1,5", "0x10", "1e", "--1",
    // clang-format on
};

std::string field_of(Bytes& in) {
  const uint8_t pick = in.next();
  if (pick < std::size(kHostileTexts)) return kHostileTexts[pick];
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", in.raw_double());
  return text;
}

std::string built_reply(Bytes& in) {
  std::string line = field_of(in);  // the counter
  for (size_t i = 0; i < fg::properties().size(); ++i) line += "\t" + field_of(in);
  // A stray field more or fewer, now and then.
  if (in.next() == 1) line += "\t0";
  if (in.next() == 1) line.resize(line.rfind('\t'));
  return nlohmann::json{{"path", "/sim/panel-feed/line"}, {"value", line}, {"type", "string"}}.dump();
}

bool is_property(const std::string& path) {
  for (const std::string& p : fg::properties())
    if (p == path) return true;
  return false;
}

void check_line(const fg::Line& line) {
  if (line.size() != fg::properties().size())
    stop("a taken line has " + std::to_string(line.size()) + " values");
  for (double v : line)
    if (std::isinf(v)) stop("a taken line holds an infinity");
  const auto tokens = fg::token_values(line);
  if (tokens.size() != fg::readings().size())
    stop("a line gave " + std::to_string(tokens.size()) + " tokens");
  for (const auto& [token, value] : tokens)
    if (host::is_integer_token(token)) host::integer_token_word(value);  // as the host delivers it
  for (const fg::Command& c : fg::commands()) {
    const char* control = host::key_event::find(c.event)->control;
    for (const fg::Write& w : fg::plan(c.event, line)) {
      if (!w.script.empty()) {
        if (c.script == nullptr || w.script != c.script)
          stop(std::string(control) + ": a script not its own");
      } else if (!is_property(w.property) || !std::isfinite(w.value)) {
        std::fprintf(stderr, "panel_fuzz_feed: %s writes %s = %g\n", control, w.property.c_str(), w.value);
        stop("a write of no property of the feed's, or of no finite value");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Bytes in{data + 1, size - 1};
  const std::string body =
      data[0] % 2 == 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : built_reply(in);
  const auto parsed = fg::parse_reply(body);
  if (parsed) {
    if (!std::isfinite(parsed->first)) stop("a taken line's counter is no finite number");
    check_line(parsed->second);
  }
  return 0;
}
