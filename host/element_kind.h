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

#include "gauge_abi.h"
#include "host.h"

namespace host {

// One number an element's callback hands the host each cycle. Without a
// callback, the source in the same place of the kind's sources stands in.
struct ElementValue {
  const char* field;                            // its name in dumps and the inspector
  double ElementState::*slot;                   // where the last cycle keeps it
  ElementCallback (*callback)(const Element&);  // may give null
};

// The sources an element reads, null past the last.
using ElementSources = std::array<ModuleVar*, 3>;

struct ElementKindRow {
  ElementKind kind;
  const char* name;  // static, needle, string, slider, icon, moving or sprite
  std::span<const ElementValue> values;
  // A string's callback writes its text into a buffer the host gives it,
  // so it must have one; its sources are only refreshed. Null for the
  // kinds without text.
  ElementCallback (*text_callback)(const Element&);
  ElementSources (*sources)(Element&);  // every source, token 0 included
  // The kind's own definition fields for `panel describe`, each as
  // `"name": json`, in order.
  std::vector<std::string> (*definition)(const Element&);
};

// The row of a kind; null for a kind no module may use.
const ElementKindRow* element_kind(ElementKind kind);
inline const ElementKindRow& element_kind(const Element& e) { return *element_kind(e.kind); }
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
