// The host's lifecycle driver, simulator state, named variables, clicks and
// key-event log.
#include "host/core/host.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "host/core/element_kind.h"
#include "host/core/services.h"
#include "host/core/sound.h"
#include "host/core/token_table.h"

namespace host {

namespace {

int live_hosts = 0;

// The value an element shows from its own source token when it has no
// callback: 0 without a token.
double source_value(const ModuleVar& var) {
  if (var.token == 0) return 0;
  if (is_integer_token(var.token)) return static_cast<uint32_t>(var.value.integer);
  return var.value.number;
}

double value_of(ElementCallback callback, Element* element, const ModuleVar& source) {
  return callback != nullptr ? callback(element) : source_value(source);
}

// Whether `address` lies in the memory of the opened `library` (its code,
// its data or its zero-filled data).
bool lies_in(const void* address, void* library) {
  link_map* map = nullptr;
  if (address == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return false;
  Dl_info info{};
  void* found = nullptr;
  return dladdr1(address, &info, &found, RTLD_DL_LINKMAP) != 0 && found == map;
}

}  // namespace

// Tells the call observer, when there is one, that a call into `gauge`'s
// module begins, and at the end of the scope that it ends.
class Host::ObservedCall {
 public:
  ObservedCall(Host& host, Gauge& gauge, ModuleCallObserver::Call call, int32_t service = 0)
      : observer_(host.call_observer_), gauge_(gauge) {
    if (observer_ != nullptr) observer_->on_call(gauge, call, service);
  }
  ~ObservedCall() {
    if (observer_ != nullptr) observer_->on_return(gauge_);
  }
  ObservedCall(const ObservedCall&) = delete;
  ObservedCall& operator=(const ObservedCall&) = delete;

 private:
  ModuleCallObserver* observer_;
  Gauge& gauge_;
};

Host::Host(HostOptions options) : options_(std::move(options)) {
  if (options_.gauges_dir.empty()) options_.gauges_dir = default_gauges_dir();
  sound_path_ = options_.sound_library_path.empty() ? default_sound_library() : options_.sound_library_path;
  ++live_hosts;
  if (options_.sound) set_sound_available(true);
}

Host::~Host() {
  unload_all();
  release_sound_library();
  --live_hosts;
  unload_sound_library(sound_path_, this, live_hosts == 0);
}

Gauge& Host::gauge(const std::string& name) {
  for (auto& gauge : gauges_) {
    if (gauge->name == name) return *gauge;
  }
  throw UsageError("module " + name + " is not loaded");
}

// --- Lifecycle ---------------------------------------------------------------

void Host::start() {
  running_ = true;
  for (auto& gauge : gauges_) service(*gauge, kServiceInstall);
  for (auto& gauge : gauges_) service(*gauge, kServiceInitialise);
}

void Host::cycle(int count) {
  for (int n = 0; n < count; ++n) {
    for (auto& gauge : gauges_) cycle_gauge(*gauge);
  }
}

void Host::cycle_gauge(Gauge& gauge) {
  ObservedCall call(*this, gauge, ModuleCallObserver::Call::kCycle);
  service(gauge, kServiceUpdate);
  for (ElementState& state : gauge.elements) {
    for (ModuleVar* source : state.sources) on_refresh(source);
    run_callbacks(state);
  }
  service(gauge, kServiceDraw);
}

void Host::kill() {
  for (auto& gauge : gauges_) service(*gauge, kServiceKill);
  running_ = false;
}

void Host::service(Gauge& gauge, int32_t id) {
  if (gauge.header->service == nullptr) return;
  ActiveHost active(this);
  ObservedCall call(*this, gauge, ModuleCallObserver::Call::kService, id);
  gauge.header->service(gauge.header, id, nullptr);
}

void Host::run_callbacks(ElementState& state) {
  ActiveHost active(this);
  Element* e = state.element;
  const ElementKindRow& kind = element_kind(*e);
  for (size_t i = 0; i < kind.values.size(); ++i)
    state.*kind.values[i].slot = value_of(*state.callbacks[i], e, *state.sources[i]);
  if (kind.text_callback != nullptr) {
    if (ElementCallback write = kind.text_callback(*e)) write(e);
    // The text is copied only when it changed; most hold still.
    const size_t length = strnlen(e->string.text, e->string.text_size);
    if (state.text.size() != length || std::memcmp(state.text.data(), e->string.text, length) != 0)
      state.text.assign(e->string.text, length);
  }
  state.flags = e->image_flags;
}

// --- Simulator state ---------------------------------------------------------

void Host::set_token(uint32_t token, double value) {
  if (token < kDirectTokens) {
    if (token >= direct_tokens_.size()) {
      direct_tokens_.resize(token + 1, 0.0);
      direct_set_.resize(token + 1, false);
    }
    direct_tokens_[token] = value;
    direct_set_[token] = true;
  } else {
    other_tokens_[token] = value;
  }
}

std::map<uint32_t, double> Host::tokens() const {
  std::map<uint32_t, double> all;
  copy_tokens(&all);
  return all;
}

void Host::copy_tokens(std::map<uint32_t, double>* all) const {
  // The tokens in ascending order (the direct ones lie below the others),
  // each written into the entry `at` reaches, which drops the entries of
  // tokens no longer there on its way.
  auto at = all->begin();
  auto put = [&](uint32_t token, double value) {
    while (at != all->end() && at->first < token) at = all->erase(at);
    if (at != all->end() && at->first == token)
      (at++)->second = value;
    else
      all->emplace_hint(at, token, value);
  };
  for (uint32_t token = 0; token < direct_tokens_.size(); ++token)
    if (direct_set_[token]) put(token, direct_tokens_[token]);
  for (const auto& [token, value] : other_tokens_) put(token, value);
  all->erase(at, all->end());
}

double Host::token(uint32_t token) const {
  if (token < kDirectTokens) return token < direct_tokens_.size() ? direct_tokens_[token] : 0;
  auto found = other_tokens_.find(token);
  return found != other_tokens_.end() ? found->second : 0;
}

void Host::on_refresh(ModuleVar* var) {
  if (var == nullptr) return;
  if (call_observer_ != nullptr) call_observer_->on_refresh(*var);
  var->value = VarValue{};
  if (var->token == 0) return;
  if (is_integer_token(var->token)) {
    var->value.integer = integer_token_word(token(var->token));
  } else {
    var->value.number = token(var->token);
  }
}

// --- Named variables ---------------------------------------------------------

Host::NamedVariable* Host::find_named(const std::string& name) {
  for (NamedVariable& variable : named_) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

void Host::on_register(void* storage, int32_t type, const char* name) {
  // The panel's named variables are 32-bit words; the host keeps no others.
  if (storage == nullptr || name == nullptr || type != kNamedVarTypeInt32) return;
  if (NamedVariable* known = find_named(name)) {
    known->storage = static_cast<int32_t*>(storage);
  } else {
    named_.push_back({name, static_cast<int32_t*>(storage)});
  }
  // Bindings whose variable went with a replaced module now address the new version's.
  for (Binding& binding : bindings_) {
    if (binding.orphaned && binding.name == name) {
      binding.var->pointer = static_cast<int32_t*>(storage);
      binding.orphaned = false;
    }
  }
}

void Host::on_bind(ModuleVar* var, const char* name) {
  if (var == nullptr) return;
  NamedVariable* known = name != nullptr ? find_named(name) : nullptr;
  var->pointer = known != nullptr ? known->storage : nullptr;
  std::erase_if(bindings_, [&](const Binding& binding) { return binding.var == var; });
  // Kept only for a record in a library's own memory, where a module keeps
  // its records: one on a stack or the heap would be gone when it is read.
  Dl_info info{};
  if (name != nullptr && dladdr(var, &info) != 0) bindings_.push_back({var, name, false});
}

// Run before `library` is unloaded while other modules stay: nothing may
// point into it afterwards. Its names go (its kill should have unregistered
// them), its own records stop being bindings, and the records of other
// modules bound to its names read null (as for a name nobody registered)
// until a module registers the name again.
void Host::forget_named_of(void* library) {
  std::erase_if(named_, [&](const NamedVariable& variable) { return lies_in(variable.storage, library); });
  std::erase_if(bindings_, [&](const Binding& binding) { return lies_in(binding.var, library); });
  for (Binding& binding : bindings_) {
    if (!lies_in(binding.var->pointer, library)) continue;
    binding.var->pointer = nullptr;
    binding.orphaned = true;
  }
}

void Host::on_unregister(const char* name) {
  if (name == nullptr) return;
  std::erase_if(named_, [&](const NamedVariable& variable) { return variable.name == name; });
}

void Host::set_named(const std::string& name, int32_t value) {
  NamedVariable* known = find_named(name);
  if (known == nullptr) throw UsageError("no module registered the named variable \"" + name + "\"");
  *known->storage = value;
}

std::map<std::string, int32_t> Host::named() const {
  std::map<std::string, int32_t> values;
  for (const NamedVariable& variable : named_) values[variable.name] = *variable.storage;
  return values;
}

// --- Clicks and key events -----------------------------------------------------

void Host::click(Gauge& gauge, int rect, int repeats) {
  const int count = static_cast<int>(gauge.children.size());
  if (rect < 1 || rect > count) {
    throw UsageError("rect " + std::to_string(rect) + " is out of range: " + gauge.name + " has " +
                     std::to_string(count) + " click rectangle" + (count == 1 ? "" : "s"));
  }
  if (repeats < 0 || repeats > kMaxRepeats)
    throw UsageError("repeats must be from 0 to " + std::to_string(kMaxRepeats) + ", not " +
                     std::to_string(repeats));
  const MouseRect& r = *gauge.children[rect - 1];
  ObservedCall call(*this, gauge, ModuleCallObserver::Call::kClick, rect);
  const bool repeating = (r.mouse_flags & kMouseRepeat) != 0;
  call_handler(r, {r.box.x + r.box.width / 2, r.box.y + r.box.height / 2}, 1 + (repeating ? repeats : 0));
}

int Host::hit_test(const Gauge& gauge, int x, int y) {
  for (size_t i = 0; i < gauge.children.size(); ++i) {
    const Box& box = gauge.children[i]->box;
    const int64_t px = x;
    const int64_t py = y;
    if (box.x <= px && px < int64_t{box.x} + box.width && box.y <= py && py < int64_t{box.y} + box.height)
      return static_cast<int>(i) + 1;
  }
  return 0;
}

bool Host::click_at(Gauge& gauge, int x, int y) {
  const int rect = hit_test(gauge, x, y);
  if (rect == 0) return false;
  ObservedCall call(*this, gauge, ModuleCallObserver::Call::kClick, rect);
  call_handler(*gauge.children[rect - 1], {x, y}, 1);
  return true;
}

void Host::call_handler(const MouseRect& rect, Point position, int calls) {
  if (rect.handler == nullptr) return;
  ActiveHost active(this);
  for (int i = 0; i < calls; ++i) rect.handler(&position, rect.mouse_flags);
}

void Host::on_key_event(uint32_t id, int32_t value) {
  if (call_observer_ != nullptr) call_observer_->on_key_event({id, value});
  if (events_.size() < kMaxPendingEvents) {
    events_.push_back({id, value});
  } else {
    ++dropped_events_;
  }
  if (key_event_sink_ != nullptr) key_event_sink_->on_key_event(id, value);
}

std::vector<KeyEvent> Host::take_events() {
  std::vector<KeyEvent> taken;
  taken.swap(events_);
  return taken;
}

Gauge* Host::gauge_named(const std::string& module) {
  Gauge* found = nullptr;
  for (const auto& g : gauges_) {
    if (g->name == module) found = g.get();
  }
  return found;
}

}  // namespace host
