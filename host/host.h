// The host that stands in for the simulator: it loads gauge modules, feeds
// them simulator state through its service table, runs their lifecycle and
// cycles, turns clicks into handler calls and records the key events the
// modules send. The command line, the renderer, the web viewer and the tests
// all drive this one library.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gauge_abi.h"

namespace host {

// A module file that could not be loaded as a gauge module; the message
// names the file and the reason.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Bad input to the host (unknown module, rectangle out of range, bad token
// value); the message is one line.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct KeyEvent {
  uint32_t id;
  int32_t value;
  bool operator==(const KeyEvent&) const = default;
};

// What the last cycle left for one element: the values its callbacks
// returned and its text. The image flags are read from the element itself.
struct ElementState {
  Element* element;
  int index;          // 1-based position in the chain
  double value = 0;   // needle and icon value
  double x = 0;       // slider, moving image and sprite
  double y = 0;
  double rot = 0;     // sprite
  std::string text;   // string, as the module wrote it (Windows-1252)

  bool hidden() const { return (element->image_flags & kImageHidden) != 0; }
  bool bright() const { return (element->image_flags & kImageBright) != 0; }
};

// One loaded module and its one gauge.
struct Gauge {
  std::string name;                        // module name: file name without ".so"
  std::string path;
  void* library = nullptr;                 // dlopen handle
  ModuleLinkage* linkage = nullptr;
  GaugeHeader* header = nullptr;
  std::vector<ElementState> elements;      // the chain, in order
  std::vector<const MouseRect*> children;  // child rectangles, in list order
  const char* tooltip = nullptr;           // null when the gauge has none
  std::vector<std::vector<char>> buffers;  // text buffers of string elements

  // The background's pixel size, when known (set by the renderer's bitmap
  // loader; the definition itself does not carry it).
  int width = 0;
  int height = 0;
};

struct SoundCounts {
  int64_t play_calls = 0;
  int64_t stop_calls = 0;
  int64_t terminate_calls = 0;
};

struct HostOptions {
  std::string gauges_dir;          // where <Module>.so files are found
  bool sound = true;               // false: the sound library cannot be found
  bool sim = false;                // true: the sim model acts on key events
  std::string sound_library_path;  // empty: the one built beside the host
};

// Token values as the host delivers them: doubles for most tokens, 32-bit
// integers for the tokens in `is_integer_token`.
bool is_integer_token(uint32_t token);

// Parses a scenario token value: a number, "nan", "inf", "-inf" or "0x…" hex.
// Throws UsageError for anything else.
double parse_token_value(const std::string& text);

class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();  // kills nothing: call kill() first; unloads every module
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads <gauges_dir>/<name>.so; throws LoadError (naming the file) for a
  // file that is not a gauge module. The panel order is the load order.
  Gauge& load(const std::string& name);
  // Loads a module from an explicit file path.
  Gauge& load_file(const std::string& path);

  Gauge& gauge(const std::string& name);  // throws UsageError when not loaded
  std::vector<std::unique_ptr<Gauge>>& gauges() { return gauges_; }

  void start();              // install (2) all, then initialise (4) all
  void cycle(int count = 1); // per module: 6, element callbacks, 10
  void kill();               // 12 for every module, in panel order
  void service(Gauge& gauge, int32_t id);

  // Simulator state.
  void set_token(uint32_t token, double value);
  double token(uint32_t token) const;  // 0 when never set

  // Named variables, as another party would write them; UsageError when
  // no module registered the name.
  void set_named(const std::string& name, int32_t value);
  std::map<std::string, int32_t> named() const;

  // Clicks. `rect` is 1-based among the gauge's child rectangles; `repeats`
  // extra calls are made only for rectangles with the repeat bit.
  void click(Gauge& gauge, int rect, int repeats = 0);
  // Hit test in gauge pixels; false when no child rectangle holds the point.
  bool click_at(Gauge& gauge, int x, int y);

  // Every key event sent so far, in order; take_events() returns and clears
  // those sent since the last take.
  const std::vector<KeyEvent>& events() const { return events_; }
  std::vector<KeyEvent> take_events();

  // Whether the GaugeSound library can be found by name from now on.
  void set_sound_available(bool available);
  SoundCounts sound_counts() const;

  // One dump line in the scenario format.
  std::string dump(const std::string& label);

  const HostOptions& options() const { return options_; }

  // Service table entries (called by modules through the table).
  void on_key_event(uint32_t id, int32_t value);
  void on_register(void* storage, int32_t type, const char* name);
  void on_bind(ModuleVar* var, const char* name);
  void on_refresh(ModuleVar* var);
  void on_unregister(const char* name);

 private:
  void refresh_sources(ElementState& state);
  void run_callbacks(ElementState& state);

  HostOptions options_;
  std::vector<std::unique_ptr<Gauge>> gauges_;
  std::map<uint32_t, double> tokens_;
  std::map<std::string, int32_t*> named_;
  std::vector<KeyEvent> events_;
  size_t events_taken_ = 0;
  void* sound_library_ = nullptr;  // the host's own reference, when available
};

}  // namespace host
