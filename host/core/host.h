// The host that stands in for the simulator: it loads gauge modules, feeds
// them simulator state through its service table, runs their lifecycle and
// cycles, turns clicks into handler calls and records the key events the
// modules send. The command line, the renderer, the web viewer and the tests
// all drive this one library.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/gauge_abi.h"
#include "host/core/module_file.h"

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

// The key events a dump line reports: those taken from the log, and how many
// a full log dropped since the previous dump's events were taken.
struct DumpEvents {
  std::vector<KeyEvent> sent;
  uint64_t dropped = 0;
};

// What the last cycle left for one element: the values its callbacks
// returned and its text. The image flags are read from the element itself.
struct ElementState {
  Element* element;
  int index;         // 1-based position in the chain
  double value = 0;  // needle and icon value
  double x = 0;      // slider, moving image and sprite
  double y = 0;
  double rot = 0;      // sprite
  std::string text;    // string, as the module wrote it (Windows-1252)
  uint32_t flags = 0;  // the image flags the last cycle left
  // Where the element keeps the sources of its kind and its values'
  // callbacks (null past the last), found once when it is loaded.
  std::array<ModuleVar*, 3> sources{};
  std::array<ElementCallback*, 3> callbacks{};

  bool hidden() const { return (element->image_flags & kImageHidden) != 0; }
  bool bright() const { return (element->image_flags & kImageBright) != 0; }
};

// Who a gauge is to those that keep something for it (the renderer's
// prepared drawing): a keeper holding a weak reference to the token sees the
// gauge go, and no later gauge has the same token, even one at the same
// address. A copied gauge is a gauge of its own, with a token of its own.
class GaugeIdentity {
 public:
  GaugeIdentity() = default;
  GaugeIdentity(const GaugeIdentity&) {}
  GaugeIdentity& operator=(const GaugeIdentity& other) {
    if (this != &other) token_ = std::make_shared<const char>();
    return *this;
  }
  const std::shared_ptr<const char>& token() const { return token_; }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>();
};

// One loaded module and its one gauge.
struct Gauge {
  std::string name;  // module name: file name without ".so"
  std::string path;
  // The private copy the dynamic loader opened it from, and knows it by; the
  // file itself is removed once opened.
  std::string loaded_as;
  void* library = nullptr;  // dlopen handle
  ModuleLinkage* linkage = nullptr;
  GaugeHeader* header = nullptr;
  std::vector<ElementState> elements;      // the chain, in order
  std::vector<const MouseRect*> children;  // child rectangles, in list order
  const char* tooltip = nullptr;           // null when the gauge has none
  std::vector<std::vector<char>> buffers;  // text buffers of string elements

  GaugeIdentity identity;
};

// What answers the key events beside the log (the sim model, when one is
// installed): the host hands it each event as a module sends it, before the
// call that sent it returns.
class KeyEventSink {
 public:
  virtual ~KeyEventSink() = default;
  virtual void on_key_event(uint32_t id, int32_t value) = 0;
};

// What watches the host's calls into its modules (the viewer's inspector).
// The host tells it when a call into a gauge's module begins and ends (a
// cycle holds the service calls it makes), and what the module asks of the
// host meanwhile: each module variable it refreshes and each key event it
// sends. Refreshes and events outside any call come too.
class ModuleCallObserver {
 public:
  // What the host calls: a service (the entry's number in `service`), the
  // element callbacks and services of a cycle, or a click handler (its
  // rectangle's 1-based number among the child rectangles in `service`).
  enum class Call { kService, kCycle, kClick };
  virtual ~ModuleCallObserver() = default;
  virtual void on_call(Gauge& gauge, Call call, int32_t service) = 0;
  virtual void on_return(Gauge& gauge) = 0;
  virtual void on_refresh(const ModuleVar& var) = 0;
  virtual void on_key_event(const KeyEvent& event) = 0;
  // The gauge's module is about to be unloaded while the host goes on (a new
  // version takes its place): whatever points into the module goes.
  virtual void on_unload(const Gauge& /*gauge*/) {}
};

struct SoundCounts {
  int64_t play_calls = 0;
  int64_t stop_calls = 0;
  int64_t terminate_calls = 0;
};

struct HostOptions {
  std::string gauges_dir;          // where <Module>.so files are found; empty: default_gauges_dir()
  bool sound = true;               // false: the sound library cannot be found
  std::string sound_library_path;  // empty: default_sound_library()
};

// <directory of the running executable>/../gauges: where the build tree and
// an installed panel keep the modules.
std::string default_gauges_dir();
// <directory of the running executable>/../lib/GaugeSound.so.
std::string default_sound_library();

// Token values as the host delivers them: doubles for most tokens, 32-bit
// integers for the tokens in `is_integer_token` (token_table.h).

// The 32-bit word delivered for an integer token holding `value`: whole
// values from INT32_MIN to UINT32_MAX give their two's-complement word;
// fractions are truncated toward zero; NaN and values beyond that range give
// INT32_MIN, as the processor's own conversion does.
int32_t integer_token_word(double value);

// Parses a scenario token value written as a string: "nan", "inf", "-inf" or
// "0x…" hex (plain numbers are JSON numbers). Throws UsageError for anything
// else.
double parse_token_value(const std::string& text);

// A plain module name (letters, digits, '_' and '-'), so that a name read
// from a scenario or panel file cannot reach outside the gauges folder.
bool is_module_name(const std::string& name);

class Host {
 public:
  explicit Host(HostOptions options);
  ~Host();  // kills nothing: call kill() first; unloads every module
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads <gauges_dir>/<name>.so; throws LoadError (naming the file) for a
  // file that is not a gauge module, UsageError for a name that is not a
  // plain module name or is loaded already. The panel order is the load order.
  // Each load opens a copy of its own (below): two hosts alive at once that
  // load the same file each have its state words.
  Gauge& load(const std::string& name);
  // Loads a module from an explicit file path. Every module is opened from a
  // private copy of its file (see open_module_copy), so a file rebuilt or
  // cut short while its module runs does not disturb it.
  Gauge& load_file(const std::string& path);
  // Replaces the loaded `gauge` by the version its file holds now (a
  // rebuild), in the same place of the panel: the file is opened and checked
  // first, then the running module is killed (12) as at the end of its life
  // and unloaded, and the new one installed (2) and initialised (4), when
  // the host is started. Token values, named variables of other modules,
  // the key-event log and the other modules stay as they are; records of
  // other modules bound to the old version's named variables address the
  // new version's once it registers them. `gauge` keeps its address but
  // takes a new identity. Throws LoadError (naming the file and why) for a
  // file that is refused, leaving the running module in place. `accept`,
  // when given, sees the new version opened and checked but not yet started
  // (it may read its definition, never call it): an exception from it
  // refuses the new version too, and passes on.
  void reload(Gauge& gauge, const std::function<void(Gauge&)>& accept = nullptr);
  // The same with the new version's copy prepared already (prepare_module,
  // which may run on another thread): only opening it is left to do here.
  void reload(Gauge& gauge, PreparedModule prepared, const std::function<void(Gauge&)>& accept = nullptr);
  // Loads every module of a panel, in order, each once (a name loaded
  // already, or given before, is passed over); a module that cannot be
  // loaded is left out and its error returned, the others still load.
  struct LoadFailure {
    std::string module;
    std::string error;
  };
  std::vector<LoadFailure> load_each(const std::vector<std::string>& names);

  Gauge& gauge(const std::string& name);  // throws UsageError when not loaded
  std::vector<std::unique_ptr<Gauge>>& gauges() { return gauges_; }
  // The loaded gauge of `module`, or null when it is not loaded (the last
  // one when a module is placed twice).
  Gauge* gauge_named(const std::string& module);

  void start();                    // install (2) all, then initialise (4) all
  void cycle(int count = 1);       // per module: 6, element callbacks, 10
  void cycle_gauge(Gauge& gauge);  // one module's part of a cycle
  void kill();                     // 12 for every module, in panel order
  void service(Gauge& gauge, int32_t id);

  // Simulator state.
  void set_token(uint32_t token, double value);
  double token(uint32_t token) const;         // 0 when never set
  std::map<uint32_t, double> tokens() const;  // every token set so far
  // The same into `all`, whose entries are kept (their values written over)
  // where it holds the same tokens already: a copy made at every update
  // costs no allocation once the set of tokens stands still.
  void copy_tokens(std::map<uint32_t, double>* all) const;

  // Named variables, as another party would write them; UsageError when
  // no module registered the name.
  void set_named(const std::string& name, int32_t value);
  std::map<std::string, int32_t> named() const;

  // Clicks. `rect` is 1-based among the gauge's child rectangles; `repeats`
  // extra calls (0 to kMaxRepeats, UsageError beyond) are made only for
  // rectangles with the repeat bit.
  static constexpr int kMaxRepeats = 10000;
  void click(Gauge& gauge, int rect, int repeats = 0);
  // Hit test in gauge pixels; false when no child rectangle holds the point.
  bool click_at(Gauge& gauge, int x, int y);
  // The 1-based index of the first child rectangle holding the point, or 0.
  static int hit_test(const Gauge& gauge, int x, int y);

  // The key-event log: the events sent since the last take, in order.
  // take_events() hands them over and empties the log. A host that runs for
  // hours keeps only what its consumer has not taken yet, and at most
  // kMaxPendingEvents of it: events sent while the log is full are dropped
  // (the key-event sink still answers them) and counted in dropped_events().
  static constexpr size_t kMaxPendingEvents = 100000;
  const std::vector<KeyEvent>& events() const { return events_; }
  std::vector<KeyEvent> take_events();
  uint64_t dropped_events() const { return dropped_events_; }
  // Installs what answers each key event from now on (null: nothing does);
  // the host keeps it until another takes its place or the host goes.
  void set_key_event_sink(std::unique_ptr<KeyEventSink> sink) { key_event_sink_ = std::move(sink); }
  // Installs what watches the calls into the modules from now on (null:
  // nothing does); the caller keeps it alive while it is installed.
  void set_call_observer(ModuleCallObserver* observer) { call_observer_ = observer; }

  // Whether the GaugeSound library can be found by name from now on. Turning
  // it off drops the host's own hold; a module that loaded the library keeps
  // it until its kill releases it.
  void set_sound_available(bool available);
  bool sound_available() const { return sound_library_ != nullptr; }
  SoundCounts sound_counts() const;

  // Takes the key-event log as take_events() does, with the number of events
  // a full log dropped since the previous take_dump_events().
  DumpEvents take_dump_events();
  // One dump line in the scenario format (no trailing newline): what the last
  // cycle left and `events`. When some were dropped, "events_dropped" follows
  // "events" with their number.
  std::string dump(const std::string& label, const DumpEvents& events) const;

  const HostOptions& options() const { return options_; }

  // Service table entries (called by modules through the table).
  void on_key_event(uint32_t id, int32_t value);
  void on_register(void* storage, int32_t type, const char* name);
  void on_bind(ModuleVar* var, const char* name);
  void on_refresh(ModuleVar* var);
  void on_unregister(const char* name);

 private:
  struct NamedVariable {
    std::string name;
    int32_t* storage;
  };
  // A module variable record bound to a named variable (39).
  struct Binding {
    ModuleVar* var;
    std::string name;
    bool orphaned;  // its variable's module was unloaded; null until the name is registered again
  };

  void run_callbacks(ElementState& state);
  void call_handler(const MouseRect& rect, Point position, int calls);
  NamedVariable* find_named(const std::string& name);
  void release_sound_library();
  std::unique_ptr<Gauge> open_module(PreparedModule prepared);
  void init_module(Gauge& gauge);
  void unload_module(Gauge& gauge);
  void forget_named_of(void* library);
  void unload_all();

  class ObservedCall;
  ModuleCallObserver* call_observer_ = nullptr;

  HostOptions options_;
  std::vector<std::unique_ptr<Gauge>> gauges_;
  // Token values: by number in a flat table for the numbers the simulator
  // uses (looked up at every refresh), the rare larger number in a map.
  static constexpr uint32_t kDirectTokens = 4096;
  std::vector<double> direct_tokens_;
  std::vector<bool> direct_set_;  // which of them were ever set
  std::map<uint32_t, double> other_tokens_;
  std::vector<NamedVariable> named_;  // in registration order
  std::vector<Binding> bindings_;
  bool running_ = false;              // started and not killed
  std::vector<KeyEvent> events_;      // not taken yet
  std::unique_ptr<KeyEventSink> key_event_sink_;
  uint64_t dropped_events_ = 0;
  uint64_t dumped_drops_ = 0;             // dropped_events_ at the previous take_dump_events()
  std::string sound_path_;                // the GaugeSound library file
  void* sound_library_ = nullptr;         // the host's own reference, when available
  std::array<int64_t, 3> sound_calls_{};  // play, stop, terminate: counted by the library
};

// The static definition of a loaded gauge as `panel describe` prints it.
std::string describe(const Gauge& gauge);

}  // namespace host
