// Encoders and button boxes: a bindings file (panel serve --bindings FILE)
// maps a key, a gamepad's button or a gamepad's axis, as the browser's
// Gamepad API numbers them, to a knob's steps, a click on a rectangle or a
// key event. The host reads and checks it once; the page reads it back
// (GET /api/bindings) and applies it, and a binding's key event reaches the
// panel only by its number in the file (POST /api/event).
//
//   {"bindings": [
//     {"key": "KeyH", "knob": "Veltrix_Autopilot", "rect": 13, "steps": 1},
//     {"key": "BracketRight", "knob": "pointer", "steps": 1},
//     {"gamepad": 0, "button": 4, "click": "Brimhaven_Radiostack", "rect": 8},
//     {"axis": 1, "direction": -1, "knob": "pointer", "steps": -1},
//     {"button": 0, "event": 65791}]}
//
// The control is one of "key" (a KeyboardEvent code), "button" or "axis"
// with "direction" (+1 or -1), the latter two of any pad or of "gamepad" N.
// The action is one of "knob" (a module, whose knob has rectangle "rect" as
// a half, or "pointer": the knob under the mouse) turned "steps" steps (up
// when positive), "click" (a module's rectangle "rect", numbered from 1, as
// the overlay numbers them) or "event" (a key event with "value", 0 unless given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::live {

struct Binding {
  // The control.
  std::string key;   // a KeyboardEvent code ("KeyH", "ArrowUp", "F5"); empty for a gamepad's
  int gamepad = -1;  // the pad's index, -1: any
  int button = -1;   // a button's index, -1: none
  int axis = -1;     // an axis's index, -1: none
  int direction = 0;
  // The action.
  enum class Action { kKnob, kClick, kEvent } action = Action::kKnob;
  std::string gauge;  // knob and click: the module; empty for the knob under the pointer
  int rect = 0;
  int steps = 0;
  uint32_t event = 0;
  int32_t value = 0;
};

inline constexpr size_t kBindingsFileLimit = size_t{64} * 1024;
inline constexpr size_t kBindingsLimit = 512;

// The bindings of `text`; throws std::runtime_error naming `where` and the
// binding at fault ("FILE: binding 3: ...").
std::vector<Binding> parse_bindings(const std::string& text, const std::string& where);
// The bindings file at `path`, at most kBindingsFileLimit bytes.
std::vector<Binding> read_bindings(const std::string& path);
// As the page reads them: {"bindings": [...]}, each in the file's form.
std::string bindings_json(const std::vector<Binding>& bindings);

}  // namespace host::live
