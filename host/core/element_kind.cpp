/*
 * Defines the table through which the host treats the element kinds alike, and the two JSON
 * writers that read it. A row joins accessors, which return addresses inside an element, with the
 * state slots its values land in. The host refreshes the sources, then fills slot i from callback
 * i, or from source i when that callback is null. The writers look up an element's row, put down
 * the common fields and append the row's own. Row order must equal the kind numbers, because
 * lookup is plain indexing.
 */
#include "host/core/element_kind.h"

#include "support/json/json_text.h"
#include "support/text/cp1252.h"

namespace host {

namespace {

// --- Sources and callbacks -----------------------------------------------------

ElementSources no_sources(Element& /*e*/) { return {}; }
ElementSources needle_sources(Element& e) { return {&e.needle.source}; }
// These feed no value slot: a cycle refreshes all three before the text callback runs, so that the
// callback can read them fresh.
ElementSources string_sources(Element& e) {
  return {&e.string.sources[0], &e.string.sources[1], &e.string.sources[2]};
}
ElementSources slider_sources(Element& e) { return {&e.slider.source_x, &e.slider.source_y}; }
ElementSources icon_sources(Element& e) { return {&e.icon.source}; }
ElementSources moving_sources(Element& e) { return {&e.moving.source_x, &e.moving.source_y}; }
// The order x, y, rot must match kXYRot and sprite_callbacks, since run_callbacks pairs the three
// by index; swapping two here would show one source under the other's name.
ElementSources sprite_sources(Element& e) {
  return {&e.sprite.source_x, &e.sprite.source_y, &e.sprite.source_rot};
}

ElementCallbacks no_callbacks(Element& /*e*/) { return {}; }
ElementCallbacks needle_callbacks(Element& e) { return {&e.needle.callback}; }
ElementCallbacks slider_callbacks(Element& e) { return {&e.slider.callback_x, &e.slider.callback_y}; }
ElementCallbacks icon_callbacks(Element& e) { return {&e.icon.callback}; }
ElementCallbacks moving_callbacks(Element& e) { return {&e.moving.callback_x, &e.moving.callback_y}; }
ElementCallbacks sprite_callbacks(Element& e) {
  return {&e.sprite.callback_x, &e.sprite.callback_y, &e.sprite.callback_rot};
}

// Kept apart from the value callbacks because its result is not stored as a number: run_callbacks
// calls it, then copies the buffer it wrote into the state's text.
ElementCallback string_text(const Element& e) { return e.string.callback; }

// Each entry needs a source and a callback address at the same index, as run_callbacks
// dereferences both without a null check. The callback held at that address may itself be null.
constexpr ElementValue kValue[] = {{"value", &ElementState::value}};
constexpr ElementValue kXY[] = {{"x", &ElementState::x}, {"y", &ElementState::y}};
constexpr ElementValue kXYRot[] = {
    {"x", &ElementState::x}, {"y", &ElementState::y}, {"rot", &ElementState::rot}};

// --- Definition fields -------------------------------------------------------------

std::string number(int64_t value) { return json_number(value); }

std::string offset(const Element& e) {
  return json_field("offset", json_numbers({double(e.offset.x), double(e.offset.y)}));
}

std::vector<std::string> no_fields(const Element& /*e*/) { return {}; }

std::vector<std::string> needle_fields(const Element& e) {
  const NeedleParams& p = e.needle;
  std::vector<std::string> points;
  // The second limit keeps a larger count in the element from running the loop past
  // kMaxNeedlePoints entries.
  for (uint32_t i = 0; i < p.points && i < kMaxNeedlePoints; ++i)
    points.push_back(json_numbers({double(p.table[i].x), double(p.table[i].y), p.table[i].value}));
  return {offset(e), json_field("table", "[" + json_join(points) + "]")};
}

std::vector<std::string> string_fields(const Element& e) {
  const StringParams& p = e.string;
  return {json_field("box", json_numbers({double(p.box.width), double(p.box.height)})),
          json_field("font", json_module_text(p.font)), json_field("weight", number(p.weight)),
          json_field("color", number(p.foreground))};
}

std::vector<std::string> slider_fields(const Element& e) {
  return {json_field("scale", json_numbers({e.slider.scale_x, e.slider.scale_y}))};
}

std::vector<std::string> icon_fields(const Element& e) {
  return {json_field("frames", number(e.icon.frames))};
}

std::vector<std::string> moving_fields(const Element& e) {
  return {json_field("range_x", json_numbers({e.moving.range_x[0], e.moving.range_x[1]})),
          json_field("range_y", json_numbers({e.moving.range_y[0], e.moving.range_y[1]}))};
}

std::vector<std::string> sprite_fields(const Element& e) {
  return {offset(e),
          json_field("scale", json_numbers({e.sprite.scale_x, e.sprite.scale_y, e.sprite.scale_rot}))};
}

}  // namespace

// --- The kinds -------------------------------------------------------------------

constexpr std::array<ElementKindRow, kSprite + 1> kElementKinds = {{
    {kStaticImage, "static", {}, no_sources, no_callbacks, nullptr, no_fields},
    {kNeedle, "needle", kValue, needle_sources, needle_callbacks, nullptr, needle_fields},
    {kString, "string", {}, string_sources, no_callbacks, string_text, string_fields},
    {kSlider, "slider", kXY, slider_sources, slider_callbacks, nullptr, slider_fields},
    {kIcon, "icon", kValue, icon_sources, icon_callbacks, nullptr, icon_fields},
    {kMovingImage, "moving", kXY, moving_sources, moving_callbacks, nullptr, moving_fields},
    {kSprite, "sprite", kXYRot, sprite_sources, sprite_callbacks, nullptr, sprite_fields},
}};
// Fails the build when a row is out of place; otherwise a swapped pair would silently give one
// kind the other's accessors.
static_assert([] {
  for (size_t i = 0; i < kElementKinds.size(); ++i)
    if (kElementKinds[i].kind != i) return false;
  return true;
}());

namespace {

std::string flag(bool on) { return on ? "true" : "false"; }

}  // namespace

// The flags come from the element as it stands now, through hidden() and bright(), while the
// values and text are those the last cycle kept.
std::string element_record(const ElementState& state) {
  const ElementKindRow& kind = element_kind(*state.element);
  std::vector<std::string> fields = {
      json_field("i", number(state.index)),
      json_field("kind", json_string(kind.name)),
      json_field("hidden", flag(state.hidden())),
      json_field("bright", flag(state.bright())),
  };
  for (const ElementValue& value : kind.values)
    fields.push_back(json_field(value.field, json_number(state.*value.slot)));
  if (kind.text_callback != nullptr)
    fields.push_back(json_field("text", json_string(cp1252_to_utf8(state.text))));
  return "{" + json_join(fields) + "}";
}

// Takes nothing from the cycle's results, only the index and the element itself, so it can run
// before the first cycle.
std::string element_definition(const ElementState& state) {
  const Element& e = *state.element;
  const ElementKindRow& kind = element_kind(e);
  std::vector<std::string> fields = {
      json_field("i", number(state.index)),
      json_field("kind", json_string(kind.name)),
      json_field("bitmap", has_text(e) ? std::string("null") : number(e.bitmap)),  // a string has none
      json_field("x", number(e.position.x)),
      json_field("y", number(e.position.y)),
  };
  for (std::string& field : kind.definition(e)) fields.push_back(std::move(field));
  return "{" + json_join(fields) + "}";
}

}  // namespace host
