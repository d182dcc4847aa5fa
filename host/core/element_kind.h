// What each element kind means to the host, one row per kind: the sources it
// refreshes, which callback fills which value of its state, whether it
// writes text, and its fields in dumps, `panel describe` and the viewer's
// inspector. The loader, the cycle, the dumps, the viewer and the fuzz checks
// read this table; how a kind is drawn lives beside the renderer.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "abi/gauge_abi.h"
#include "host/core/host.h"

namespace host {

// One number an element's callbacks hand the host each cycle.
struct ElementValue {
  const char* field;           // its name in dumps and the inspector
  double ElementState::*slot;  // where the last cycle keeps it
};

// Where an element keeps the sources it reads and the callbacks of its
// values, null past the last.
using ElementSources = std::array<ModuleVar*, 3>;
using ElementCallbacks = std::array<ElementCallback*, 3>;

struct ElementKindRow {
  ElementKind kind;
  const char* name;  // static, needle, string, slider, icon, moving or sprite
  // Value i is what callback i returns or, without that callback, the
  // value of source i.
  std::span<const ElementValue> values;
  ElementSources (*sources)(Element&);  // every source, token 0 included
  ElementCallbacks (*callbacks)(Element&);
  // A string's callback writes its text into a buffer the host gives it,
  // so it must have one; its sources are only refreshed. Null for the
  // kinds without text.
  ElementCallback (*text_callback)(const Element&);
  // The kind's own definition fields for `panel describe`, each as
  // `"name": json`, in order.
  std::vector<std::string> (*definition)(const Element&);
};

// One row per kind, in the order of their numbers.
extern const std::array<ElementKindRow, kSprite + 1> kElementKinds;

// The row of a kind; null for a kind no module may use.
inline const ElementKindRow* element_kind(ElementKind kind) {
  return kind < kElementKinds.size() ? &kElementKinds[kind] : nullptr;
}
// The row of a loaded element (the loader admits no other kind).
inline const ElementKindRow& element_kind(const Element& e) { return kElementKinds[e.kind]; }
// Whether the element's callback writes text (a string).
inline bool has_text(const Element& e) { return element_kind(e).text_callback != nullptr; }

// What the last cycle left for an element as one JSON object (no newline):
// its position, kind, flags and the values or text of its kind. Dumps and
// the inspector show it alike.
std::string element_record(const ElementState& state);

// An element's static definition as `panel describe` prints it: one JSON
// object (no newline).
std::string element_definition(const ElementState& state);

}  // namespace host
