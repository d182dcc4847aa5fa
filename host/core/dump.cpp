// The host's two JSON views of a gauge: the dump line of a scenario (what the
// last cycle left) and the static definition that `panel describe` prints.
#include <string>
#include <vector>

#include "host/core/element_kind.h"
#include "host/core/host.h"
#include "support/json/json_text.h"

namespace host {

namespace {

// The index is 1-based, the same number that Host::click takes and hit_test returns, so a
// rectangle found in this output can be clicked by it. The box reads x, y, width, height.
std::string describe_rect(const MouseRect& rect, int index) {
  const Box& b = rect.box;
  return "{" +
         json_join(
             {json_field("i", json_number(int64_t{index})),
              json_field("box", json_numbers({double(b.x), double(b.y), double(b.width), double(b.height)})),
              json_field("cursor", json_number(int64_t{rect.cursor})),
              json_field("flags", json_number(int64_t{rect.mouse_flags}))}) +
         "}";
}

// A list of records, one per line.
std::string lines(const std::vector<std::string>& items) {
  // Without this case an empty list would print as brackets around a blank line.
  if (items.empty()) return "[]";
  return "[\n  " + json_join(items, ",\n  ") + "\n ]";
}

}  // namespace

// dropped_events_ is a running count, so a dump reports its growth since the mark left by the
// previous one: with the mark at 5 and the count now 8, it reports 3. Moving the mark afterwards
// keeps the same drops from being reported twice. A plain take_events() leaves the mark alone, so
// drops from before it still reach the next dump.
DumpEvents Host::take_dump_events() {
  DumpEvents taken{take_events(), dropped_events_ - dumped_drops_};
  dumped_drops_ = dropped_events_;
  return taken;
}

std::string Host::dump(const std::string& label, const DumpEvents& events) const {
  std::vector<std::string> gauges;
  for (const auto& gauge : gauges_) {
    std::vector<std::string> elements;
    for (const ElementState& state : gauge->elements) elements.push_back(element_record(state));
    gauges.push_back(json_string(gauge->name) + ": [" + json_join(elements) + "]");
  }
  std::vector<std::string> sent;
  for (const KeyEvent& event : events.sent)
    sent.push_back("[" + json_number(int64_t{event.id}) + ", " + json_number(int64_t{event.value}) + "]");
  // The values are read through the storage pointers at dump time, so they are the modules'
  // current words, not a snapshot from the last cycle, and that storage must still be there.
  std::vector<std::string> named;
  for (const NamedVariable& variable : named_)
    named.push_back(json_string(variable.name) + ": " + json_number(int64_t{*variable.storage}));
  std::vector<std::string> fields = {json_field("label", json_string(label)),
                                     json_field("gauges", "{" + json_join(gauges) + "}"),
                                     json_field("events", "[" + json_join(sent) + "]")};
  // A full log dropped events since the previous dump: say how many, beside
  // the events that were kept.
  if (events.dropped > 0)
    fields.push_back(json_field("events_dropped", json_number(static_cast<int64_t>(events.dropped))));
  fields.push_back(json_field("named", "{" + json_join(named) + "}"));
  // Index 2 is the slot that TerminateSounds counts into.
  fields.push_back(
      json_field("sound", "{" + json_field("terminate_calls", json_number(sound_calls_[2])) + "}"));
  return "{" + json_join(fields) + "}";
}

std::string describe(const Gauge& gauge) {
  const GaugeHeader* header = gauge.header;
  std::vector<std::string> vars;
  // A null table gives an empty list, whatever the count says.
  for (uint32_t i = 0; header->vars != nullptr && i < header->var_count; ++i)
    vars.push_back(json_number(int64_t{header->vars[i].token}));
  std::vector<std::string> elements;
  for (const ElementState& state : gauge.elements) elements.push_back(element_definition(state));
  std::vector<std::string> rects;
  for (size_t i = 0; i < gauge.children.size(); ++i)
    rects.push_back(describe_rect(*gauge.children[i], static_cast<int>(i) + 1));
  // A header without a name falls back to the module's file name.
  const char* name = header->name != nullptr ? header->name : gauge.name.c_str();
  return "{" + json_field("name", json_module_text(name)) + ",\n " +
         json_field("tooltip", json_module_text(gauge.tooltip)) + ",\n " +
         json_field("vars", "[" + json_join(vars) + "]") + ",\n " + json_field("elements", lines(elements)) +
         ",\n " + json_field("rects", lines(rects)) + "}";
}

}  // namespace host
