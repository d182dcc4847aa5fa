/*
 * Turns the text of a bindings file into Binding records, and such records back into JSON.
 * read_bindings makes a bounded read and hands the text to parse_bindings, which checks the outer
 * shape and passes each list entry to binding_of. That throws at the first thing wrong, and
 * parse_bindings rethrows it with the file and the entry's position, so one bad entry rejects the
 * whole file. bindings_json relies on Binding's defaults (-1, 0 or an empty string) to tell which
 * fields to write.
 */
#include "host/live/bindings.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "support/json/json_text.h"
#include "support/text/excerpt.h"

namespace host::live {

namespace {

using nlohmann::json;

constexpr size_t kKeyCodeLimit = 40;
constexpr int kGamepads = 16;  // the Gamepad API's pads, and each pad's axes
constexpr int kButtons = 64;
constexpr int kRectLimit = 1000;
constexpr int kStepsLimit = 100;  // a binding's steps a press

// Carries only what is wrong with one entry; parse_bindings catches this type and adds the place.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A KeyboardEvent code: letters and digits only ("KeyH", "Digit1", "F5", "NumpadAdd").
bool is_key_code(const std::string& code) {
  return !code.empty() && code.size() <= kKeyCodeLimit && std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The field must be present, since [] on a const object does not add a missing key: callers test
// contains() first. Both bounds are inclusive, and a number written as 1.0 is refused because the
// parser holds it as floating point.
int whole(const json& b, const char* name, int low, int high) {
  const json& v = b[name];
  if (!v.is_number_integer() || v.get<int64_t>() < low || v.get<int64_t>() > high)
    throw Fault("\"" + std::string(name) + "\" must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high));
  return int(v.get<int64_t>());
}

std::string module_of(const json& b, const char* name) {
  const json& v = b[name];
  if (!v.is_string() || !is_module_name(v.get<std::string>()))
    throw Fault("\"" + std::string(name) + "\" must name a module (letters, digits, '_' and '-')");
  return v.get<std::string>();
}

Binding binding_of(const json& b) {
  if (!b.is_object()) throw Fault("a binding is an object");
  static const char* const kFields[] = {"key",   "gamepad", "button", "axis",  "direction", "knob",
                                        "click", "rect",    "steps",  "event", "value"};
  // An unknown name is refused rather than ignored: a misspelt "gamepad" would otherwise leave the
  // pad at -1 and bind the button on any pad.
  for (const auto& [name, value] : b.items())
    if (std::find(std::begin(kFields), std::end(kFields), name) == std::end(kFields))
      throw Fault("unknown field \"" + excerpt(name) + "\"");
  Binding out;
  // Counting refuses none and several alike, so below, an entry without "key" has exactly one of
  // "button" and "axis".
  const int controls = int(b.contains("key")) + int(b.contains("button")) + int(b.contains("axis"));
  if (controls != 1) throw Fault("give one control: \"key\", \"button\" or \"axis\"");
  if (b.contains("key")) {
    if (!b["key"].is_string() || !is_key_code(b["key"].get<std::string>()))
      throw Fault("\"key\" must be a key's code, as \"KeyH\", \"ArrowUp\" or \"F5\"");
    if (b.contains("gamepad") || b.contains("direction"))
      throw Fault("a key has no \"gamepad\" or \"direction\"");
    out.key = b["key"].get<std::string>();
  } else {
    if (b.contains("gamepad")) out.gamepad = whole(b, "gamepad", 0, kGamepads - 1);
    if (b.contains("button")) {
      out.button = whole(b, "button", 0, kButtons - 1);
      if (b.contains("direction")) throw Fault("a button has no \"direction\"");
    } else {
      out.axis = whole(b, "axis", 0, kGamepads - 1);
      if (!b.contains("direction")) throw Fault("an axis needs \"direction\": 1 or -1");
      // The range lets 0 through, which is why it is refused separately on the next line.
      out.direction = whole(b, "direction", -1, 1);
      if (out.direction == 0) throw Fault("\"direction\" must be 1 or -1");
    }
  }

  const int actions = int(b.contains("knob")) + int(b.contains("click")) + int(b.contains("event"));
  if (actions != 1) throw Fault("give one action: \"knob\", \"click\" or \"event\"");
  // Refuses those of the three action fields that the chosen action does not use, so a knob with a
  // "value" is an error. The std::string makes std::find compare the text, not the pointers.
  const auto only = [&](std::initializer_list<const char*> allowed, const char* action) {
    for (const char* name : {"rect", "steps", "value"})
      if (b.contains(name) && std::find(allowed.begin(), allowed.end(), std::string(name)) == allowed.end())
        throw Fault("\"" + std::string(action) + "\" takes no \"" + name + "\"");
  };
  if (b.contains("knob")) {
    out.action = Binding::Action::kKnob;
    // "pointer" is a reserved word here: it leaves the gauge empty and rect at 0, the form
    // bindings_json recognises when it writes the word back.
    if (!(b["knob"].is_string() && b["knob"].get<std::string>() == "pointer")) {
      out.gauge = module_of(b, "knob");
      if (!b.contains("rect")) throw Fault("a module's knob needs \"rect\", one of its halves");
      out.rect = whole(b, "rect", 1, kRectLimit);
    } else if (b.contains("rect")) {
      throw Fault("the knob under the pointer takes no \"rect\"");
    }
    if (!b.contains("steps")) throw Fault("a knob needs \"steps\"");
    out.steps = whole(b, "steps", -kStepsLimit, kStepsLimit);
    if (out.steps == 0) throw Fault("\"steps\" must not be 0");
    only({"rect", "steps"}, "knob");
  } else if (b.contains("click")) {
    out.action = Binding::Action::kClick;
    out.gauge = module_of(b, "click");
    if (!b.contains("rect")) throw Fault("a click needs \"rect\"");
    out.rect = whole(b, "rect", 1, kRectLimit);
    only({"rect"}, "click");
  } else {
    out.action = Binding::Action::kEvent;
    const json& e = b["event"];
    // The size is tested on the 64-bit value before it is narrowed; otherwise 4294967297 would
    // wrap to 1 and be looked up as that event. A negative number is not unsigned and fails at the
    // first test.
    if (!e.is_number_unsigned() || e.get<uint64_t>() > UINT32_MAX ||
        key_event::find(uint32_t(e.get<uint64_t>())) == nullptr)
      throw Fault("\"event\" must be a key event of the panel (key_event_table.cpp)");
    out.event = uint32_t(e.get<uint64_t>());
    if (b.contains("value")) out.value = whole(b, "value", INT32_MIN, INT32_MAX);
    only({"value"}, "event");
  }
  return out;
}

}  // namespace

std::vector<Binding> parse_bindings(const std::string& text, const std::string& where) {
  if (text.size() > kBindingsFileLimit)
    throw std::runtime_error(where + ": larger than " + std::to_string(kBindingsFileLimit / 1024) + " KiB");
  json document;
  try {
    document = json::parse(text);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(where + ": not JSON (at byte " + std::to_string(e.byte) + ")");
  }
  // The size test makes "bindings" the only key allowed at the top level.
  if (!document.is_object() || !document.contains("bindings") || !document["bindings"].is_array() ||
      document.size() != 1)
    throw std::runtime_error(where + ": a bindings file is {\"bindings\": [...]}");
  const json& list = document["bindings"];
  if (list.size() > kBindingsLimit)
    throw std::runtime_error(where + ": more than " + std::to_string(kBindingsLimit) + " bindings");
  std::vector<Binding> out;
  for (size_t i = 0; i < list.size(); ++i) {
    try {
      out.push_back(binding_of(list[i]));
    } catch (const Fault& e) {
      throw std::runtime_error(where + ": binding " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  return out;
}

std::vector<Binding> read_bindings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read the bindings file");
  // One byte more than the limit, so that an oversized file shows itself without being read whole:
  // a file of 65536 bytes passes, while a larger one fills all 65537 and parse_bindings refuses
  // it.
  std::string text(kBindingsFileLimit + 1, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // A shorter file ends the read early; the unused zero bytes must go, or the JSON parser would
  // meet them after the document.
  text.resize(size_t(in.gcount()));
  return parse_bindings(text, path);
}

// Writes the fields under the names binding_of accepts. A "value" left out of the file comes back
// as an explicit 0.
std::string bindings_json(const std::vector<Binding>& bindings) {
  std::string out = "{\"bindings\": [";
  for (size_t i = 0; i < bindings.size(); ++i) {
    const Binding& b = bindings[i];
    std::string fields;
    const auto add = [&](const char* name, const std::string& value) {
      fields += (fields.empty() ? "\"" : ", \"") + std::string(name) + "\": " + value;
    };
    if (!b.key.empty()) add("key", json_string(b.key));
    if (b.gamepad >= 0) add("gamepad", std::to_string(b.gamepad));
    if (b.button >= 0) add("button", std::to_string(b.button));
    if (b.axis >= 0) {
      add("axis", std::to_string(b.axis));
      add("direction", std::to_string(b.direction));
    }
    switch (b.action) {
      case Binding::Action::kKnob:
        add("knob", json_string(b.gauge.empty() ? "pointer" : b.gauge));
        // 0 can only mean that no rectangle was given, since parsed ones start at 1.
        if (b.rect) add("rect", std::to_string(b.rect));
        add("steps", std::to_string(b.steps));
        break;
      case Binding::Action::kClick:
        add("click", json_string(b.gauge));
        add("rect", std::to_string(b.rect));
        break;
      case Binding::Action::kEvent:
        add("event", std::to_string(b.event));
        add("value", std::to_string(b.value));
        break;
    }
    out += (i ? ", {" : "{") + fields + "}";
  }
  return out + "]}";
}

}  // namespace host::live
