// The host's two JSON views of a gauge: the dump line of a scenario (what the
// last cycle left) and the static definition that `panel describe` prints.
#include <string>
#include <vector>

#include "host.h"
#include "json_text.h"

namespace host {

const char* kind_name(ElementKind kind) {
  switch (kind) {
    case kStaticImage: return "static";
    case kNeedle: return "needle";
    case kString: return "string";
    case kSlider: return "slider";
    case kIcon: return "icon";
    case kMovingImage: return "moving";
    case kSprite: return "sprite";
  }
  return "unknown";
}

namespace {

std::string join(const std::vector<std::string>& items, const char* separator = ", ") {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string field(const char* name, const std::string& json) { return json_string(name) + ": " + json; }
std::string field(const char* name, double value) { return field(name, json_number(value)); }
std::string field(const char* name, int64_t value) { return field(name, json_number(value)); }
std::string field(const char* name, bool value) { return field(name, std::string(value ? "true" : "false")); }

std::string list(std::initializer_list<double> values) {
  std::vector<std::string> items;
  for (double value : values) items.push_back(json_number(value));
  return "[" + join(items) + "]";
}

std::string text_or_null(const char* text) {
  return text != nullptr ? json_string(cp1252_to_utf8(text)) : std::string("null");
}

std::string dump_element(const ElementState& state) {
  const Element* e = state.element;
  std::vector<std::string> fields = {
      field("i", int64_t{state.index}),
      field("kind", json_string(kind_name(e->kind))),
      field("hidden", state.hidden()),
      field("bright", state.bright()),
  };
  switch (e->kind) {
    case kNeedle:
    case kIcon: fields.push_back(field("value", state.value)); break;
    case kSlider:
    case kMovingImage:
      fields.push_back(field("x", state.x));
      fields.push_back(field("y", state.y));
      break;
    case kSprite:
      fields.push_back(field("x", state.x));
      fields.push_back(field("y", state.y));
      fields.push_back(field("rot", state.rot));
      break;
    case kString: fields.push_back(field("text", json_string(cp1252_to_utf8(state.text)))); break;
    case kStaticImage: break;
  }
  return "{" + join(fields) + "}";
}

std::string describe_element(const ElementState& state) {
  const Element* e = state.element;
  std::vector<std::string> fields = {
      field("i", int64_t{state.index}),
      field("kind", json_string(kind_name(e->kind))),
      field("bitmap", e->kind == kString ? std::string("null") : json_number(int64_t{e->bitmap})),
      field("x", int64_t{e->position.x}),
      field("y", int64_t{e->position.y}),
  };
  switch (e->kind) {
    case kNeedle: {
      const NeedleParams& p = e->needle;
      std::vector<std::string> points;
      for (uint32_t i = 0; i < p.points && i < kMaxNeedlePoints; ++i)
        points.push_back(list({double(p.table[i].x), double(p.table[i].y), p.table[i].value}));
      fields.push_back(field("offset", list({double(e->offset.x), double(e->offset.y)})));
      fields.push_back(field("table", "[" + join(points) + "]"));
      break;
    }
    case kString: {
      const StringParams& p = e->string;
      fields.push_back(field("box", list({double(p.box.width), double(p.box.height)})));
      fields.push_back(field("font", text_or_null(p.font)));
      fields.push_back(field("weight", int64_t{p.weight}));
      fields.push_back(field("color", int64_t{p.foreground}));
      break;
    }
    case kSlider: fields.push_back(field("scale", list({e->slider.scale_x, e->slider.scale_y}))); break;
    case kIcon: fields.push_back(field("frames", int64_t{e->icon.frames})); break;
    case kMovingImage:
      fields.push_back(field("range_x", list({e->moving.range_x[0], e->moving.range_x[1]})));
      fields.push_back(field("range_y", list({e->moving.range_y[0], e->moving.range_y[1]})));
      break;
    case kSprite:
      fields.push_back(field("offset", list({double(e->offset.x), double(e->offset.y)})));
      fields.push_back(field("scale", list({e->sprite.scale_x, e->sprite.scale_y, e->sprite.scale_rot})));
      break;
    case kStaticImage: break;
  }
  return "{" + join(fields) + "}";
}

std::string describe_rect(const MouseRect& rect, int index) {
  const Box& b = rect.box;
  return "{" +
         join({field("i", int64_t{index}),
               field("box", list({double(b.x), double(b.y), double(b.width), double(b.height)})),
               field("cursor", int64_t{rect.cursor}), field("flags", int64_t{rect.mouse_flags})}) +
         "}";
}

// A list of records, one per line.
std::string lines(const std::vector<std::string>& items) {
  if (items.empty()) return "[]";
  return "[\n  " + join(items, ",\n  ") + "\n ]";
}

}  // namespace

std::string Host::dump(const std::string& label) {
  std::vector<std::string> gauges;
  for (const auto& gauge : gauges_) {
    std::vector<std::string> elements;
    for (const ElementState& state : gauge->elements) elements.push_back(dump_element(state));
    gauges.push_back(json_string(gauge->name) + ": [" + join(elements) + "]");
  }
  std::vector<std::string> events;
  for (const KeyEvent& event : take_events())
    events.push_back("[" + json_number(int64_t{event.id}) + ", " + json_number(int64_t{event.value}) + "]");
  std::vector<std::string> named;
  for (const NamedVariable& variable : named_)
    named.push_back(json_string(variable.name) + ": " + json_number(int64_t{*variable.storage}));
  std::vector<std::string> fields = {field("label", json_string(label)),
                                     field("gauges", "{" + join(gauges) + "}"),
                                     field("events", "[" + join(events) + "]")};
  // A full log dropped events since the previous dump: say how many, beside
  // the events that were kept.
  if (dropped_events_ > dumped_drops_)
    fields.push_back(field("events_dropped", static_cast<int64_t>(dropped_events_ - dumped_drops_)));
  dumped_drops_ = dropped_events_;
  fields.push_back(field("named", "{" + join(named) + "}"));
  fields.push_back(field("sound", "{" + field("terminate_calls", sound_calls_[2]) + "}"));
  return "{" + join(fields) + "}";
}

std::string describe(const Gauge& gauge) {
  const GaugeHeader* header = gauge.header;
  std::vector<std::string> vars;
  for (uint32_t i = 0; header->vars != nullptr && i < header->var_count; ++i)
    vars.push_back(json_number(int64_t{header->vars[i].token}));
  std::vector<std::string> elements;
  for (const ElementState& state : gauge.elements) elements.push_back(describe_element(state));
  std::vector<std::string> rects;
  for (size_t i = 0; i < gauge.children.size(); ++i)
    rects.push_back(describe_rect(*gauge.children[i], static_cast<int>(i) + 1));
  const char* name = header->name != nullptr ? header->name : gauge.name.c_str();
  return "{" + field("name", text_or_null(name)) + ",\n " + field("tooltip", text_or_null(gauge.tooltip)) +
         ",\n " + field("vars", "[" + join(vars) + "]") + ",\n " + field("elements", lines(elements)) +
         ",\n " + field("rects", lines(rects)) + "}";
}

}  // namespace host
