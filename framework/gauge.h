// What every gauge module shares: the host's operations, the service
// skeleton with its per-module hooks, the visibility rule, the value helpers
// and the builders that let a gauge's definition read like its table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "abi/gauge_abi.h"
#include "framework/values.h"

namespace gauge {

// --- Host operations (through the service table; harmless before it is set)

void trigger_key_event(uint32_t event, int32_t value = 0);
void register_named_variable(int32_t* storage, const char* name);
void bind_named_variable(ModuleVar* var, const char* name);
void refresh(ModuleVar* var);
void unregister_named_variable(const char* name);

// --- Service skeleton --------------------------------------------------------

// A module's own additions to the common service callback. Every hook may be
// null. `vars` are refreshed at every update, in declaration order, before
// `update` derives the module's state words.
struct ModuleHooks {
  ModuleVar* vars;
  std::size_t var_count;
  void (*install)();
  void (*initialise)();  // after the sound library is bound
  void (*update)();      // after the variables are refreshed
  void (*first_draw_reset)();
  void (*kill)();  // after the sound library is released
};

// Runs one service call: sound library binding, variable refresh, first-draw
// reset and kill, with the module's hooks at their places.
void run_service(const ModuleHooks& hooks, int32_t service_id);

// The module's gauge service callback, for modules whose service is the
// skeleton with their hooks: `gauge::service<hooks>`.
template <const ModuleHooks& hooks>
void service(GaugeHeader* /*gauge*/, int32_t service_id, void* /*extra*/) {
  run_service(hooks, service_id);
}

// --- Visibility ------------------------------------------------------------

// The standard visibility rule: shown when `condition` holds, hidden
// otherwise; the bright flag is set either way.
void show_if(Element* element, bool condition);

// Sets the bright flag only; the element stays as it is.
void set_bright(Element* element);

// --- Text ------------------------------------------------------------------

// Formats `value` with `format` into the element's host buffer.
void set_text(Element* element, const char* format, double value);

// The format of a fixed caption: `caption`, `Spaces` spaces and "%.0f" of
// the element's own value, so that only the caption falls inside its box.
template <std::size_t Spaces, std::size_t N>
constexpr std::array<char, N - 1 + Spaces + 5> caption_format(const char (&caption)[N]) {
  std::array<char, N - 1 + Spaces + 5> text{};
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) text[at++] = caption[i];
  for (std::size_t i = 0; i < Spaces; ++i) text[at++] = ' ';
  for (char c : {'%', '.', '0', 'f'}) text[at++] = c;
  text[at] = '\0';
  return text;
}

// The same with a conversion of its own in place of "%.0f" (such as "%0.0f"
// or "%00.0f", which print the same 0).
template <std::size_t Spaces, std::size_t N, std::size_t C>
constexpr std::array<char, N - 1 + Spaces + C> caption_format(const char (&caption)[N],
                                                              const char (&conversion)[C]) {
  std::array<char, N - 1 + Spaces + C> text{};
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) text[at++] = caption[i];
  for (std::size_t i = 0; i < Spaces; ++i) text[at++] = ' ';
  for (std::size_t i = 0; i < C; ++i) text[at++] = conversion[i];
  return text;
}

// --- Definition builders -----------------------------------------------------

// A module variable record for `token` (all host fields zero).
constexpr ModuleVar var(uint32_t token) { return ModuleVar{.token = token}; }

// Module variables declared as one table of tokens in declaration (refresh)
// order: `variables(kTokens)` builds the records, and `slot<kTokens, Token>`
// is the place of `Token` in the table, found when the module compiles, so
// that reading a token the gauge does not declare does not build.
template <std::size_t N>
constexpr std::array<ModuleVar, N> variables(const uint32_t (&tokens)[N]) {
  std::array<ModuleVar, N> records{};
  for (std::size_t i = 0; i < N; ++i) records[i] = var(tokens[i]);
  return records;
}

template <std::size_t N>
constexpr std::size_t find_slot(const uint32_t (&tokens)[N], uint32_t token) {
  for (std::size_t i = 0; i < N; ++i)
    if (token != 0 && tokens[i] == token) return i;
  throw "token not declared by this gauge";
}

template <const auto& Tokens, uint32_t Token>
inline constexpr std::size_t slot = find_slot(Tokens, Token);

// The empty failure list every element carries: the terminator only.
inline constexpr FailureRecord no_failures[1] = {};

constexpr Element static_image(uint32_t bitmap, Point position, Element* next = nullptr) {
  return Element{.kind = kStaticImage,
                 .bitmap = bitmap,
                 .position = position,
                 .next = {next, nullptr},
                 .failures = no_failures,
                 .image_flags = kImageDefinitionFlags,
                 .needle = {}};
}

struct NeedleDefinition {
  uint32_t bitmap;
  Point pivot;   // on the gauge
  Point offset;  // in the needle bitmap
  NeedlePoint table[kMaxNeedlePoints];
  uint32_t points;
  ElementCallback callback;
  uint32_t source;
};
constexpr Element needle(const NeedleDefinition& s, Element* next = nullptr) {
  return Element{.kind = kNeedle,
                 .bitmap = s.bitmap,
                 .position = s.pivot,
                 .offset = s.offset,
                 .next = {next, nullptr},
                 .failures = no_failures,
                 .image_flags = kImageDefinitionFlags,
                 .needle = {.source = var(s.source),
                            .callback = s.callback,
                            .table = {s.table[0], s.table[1], s.table[2]},
                            .points = s.points}};
}

struct StringDefinition {
  Point position;
  Size box;
  const char* font;
  int32_t weight;
  uint32_t color;
  ElementCallback callback;
  uint32_t sources[3];
};
constexpr Element string(const StringDefinition& s, Element* next = nullptr) {
  return Element{.kind = kString,
                 .position = s.position,
                 .next = {next, nullptr},
                 .failures = no_failures,
                 .image_flags = kImageDefinitionFlags,
                 .string = {.sources = {var(s.sources[0]), var(s.sources[1]), var(s.sources[2])},
                            .box = s.box,
                            .foreground = s.color,
                            .background = 0,
                            .highlight = 0,
                            .font = s.font,
                            .weight = s.weight,
                            .charset = 1,
                            .format_word = 0x4240,
                            .callback = s.callback}};
}

struct SliderDefinition {
  uint32_t bitmap;
  Point position;
  double scale_x;
  double scale_y;
  ElementCallback callback_x;
  ElementCallback callback_y;
  uint32_t source_x;
  uint32_t source_y;
};
constexpr Element slider(const SliderDefinition& s, Element* next = nullptr) {
  return Element{.kind = kSlider,
                 .bitmap = s.bitmap,
                 .position = s.position,
                 .next = {next, nullptr},
                 .failures = no_failures,
                 .image_flags = kImageDefinitionFlags,
                 .slider = {.source_x = var(s.source_x),
                            .source_y = var(s.source_y),
                            .scale_x = s.scale_x,
                            .scale_y = s.scale_y,
                            .callback_x = s.callback_x,
                            .callback_y = s.callback_y}};
}

struct IconDefinition {
  uint32_t bitmap;
  Point position;
  uint32_t frames;
  ElementCallback callback;
  uint32_t source;
};
constexpr Element icon(const IconDefinition& s, Element* next = nullptr) {
  return Element{
      .kind = kIcon,
      .bitmap = s.bitmap,
      .position = s.position,
      .next = {next, nullptr},
      .failures = no_failures,
      .image_flags = kImageDefinitionFlags,
      .icon = {.source = var(s.source), .switch_type = 3, .frames = s.frames, .callback = s.callback}};
}

struct MovingDefinition {
  uint32_t bitmap;  // the strip; bitmap + 1 is its window
  Point position;
  double range_x[2];
  double range_y[2];
  ElementCallback callback_x;
  ElementCallback callback_y;
  uint32_t source_x;
  uint32_t source_y;
};
constexpr Element moving(const MovingDefinition& s, Element* next = nullptr) {
  return Element{.kind = kMovingImage,
                 .bitmap = s.bitmap,
                 .position = s.position,
                 .next = {next, nullptr},
                 .failures = no_failures,
                 .image_flags = kImageDefinitionFlags,
                 .moving = {.source_x = var(s.source_x),
                            .source_y = var(s.source_y),
                            .range_x = {s.range_x[0], s.range_x[1]},
                            .range_y = {s.range_y[0], s.range_y[1]},
                            .callback_x = s.callback_x,
                            .callback_y = s.callback_y}};
}

struct SpriteDefinition {
  uint32_t bitmap;  // the texture; bitmap + 1 is its window
  Point position;
  Point offset;  // texture centre, from position
  double scale_x;
  double scale_y;
  double scale_rot;
  ElementCallback callback_x;
  ElementCallback callback_y;
  ElementCallback callback_rot;
  uint32_t source_x;
  uint32_t source_y;
  uint32_t source_rot;
};
constexpr Element sprite(const SpriteDefinition& s, Element* next = nullptr) {
  return Element{.kind = kSprite,
                 .bitmap = s.bitmap,
                 .position = s.position,
                 .offset = s.offset,
                 .next = {next, nullptr},
                 .failures = no_failures,
                 .image_flags = kImageDefinitionFlags,
                 .sprite = {.source_x = var(s.source_x),
                            .source_y = var(s.source_y),
                            .source_rot = var(s.source_rot),
                            .scale_x = s.scale_x,
                            .scale_y = s.scale_y,
                            .scale_rot = s.scale_rot,
                            .texture_scale_x = 1.0F,
                            .texture_scale_y = 1.0F,
                            .callback_x = s.callback_x,
                            .callback_y = s.callback_y,
                            .callback_rot = s.callback_rot}};
}

// The empty argument list a tooltip record points to: the terminator only.
inline constexpr uintptr_t empty_argument_list[1] = {0};

// Mouse rectangle records, in the order a list holds them.
constexpr MouseRect parent_rect() {
  return MouseRect{.kind = kRectParent, .cursor = kCursorNone, .handler = nullptr};
}
constexpr MouseRect tooltip_rect(const char* text) {
  return MouseRect{
      .kind = kRectTooltip, .cursor = kCursorNone, .tooltip = text, .arguments = empty_argument_list};
}
constexpr MouseRect child_rect(Box box, Cursor cursor, uint32_t mouse_flags, ClickHandler handler) {
  return MouseRect{
      .kind = kRectChild, .box = box, .cursor = cursor, .mouse_flags = mouse_flags, .handler = handler};
}
constexpr MouseRect end_parent_rect() {
  return MouseRect{.kind = kRectEndParent, .cursor = kCursorNone, .handler = nullptr};
}
constexpr MouseRect end_rect() {
  return MouseRect{.kind = kRectEnd, .cursor = kCursorNone, .handler = nullptr};
}

// A gauge header as every module of this panel fills it.
constexpr GaugeHeader header(const char* name, Element* const* element_list, const MouseRect* mouse_rects,
                             GaugeServiceCallback service, ModuleVar* vars, std::size_t var_count) {
  return GaugeHeader{.header_version = kGaugeHeaderVersion,
                     .name = name,
                     .element_list = element_list,
                     .width = 100,
                     .height = 0,
                     .mouse_rects = mouse_rects,
                     .service = service,
                     .vars = vars,
                     .var_count = static_cast<uint32_t>(var_count)};
}

// The one gauge of this module, defined once by the module; the exported
// `Linkage` lists it.
extern GaugeHeader module_gauge;

}  // namespace gauge
