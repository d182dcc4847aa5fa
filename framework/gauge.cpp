#include "framework/gauge.h"

#include <bit>
#include <cstring>

#include "framework/sound_library.h"

// The two symbols every module exports. Nothing else leaves the library.
extern "C" {
__attribute__((visibility("default"))) ImportEntry ImportTable[2] = {
    {kImportServicesId, nullptr},
    {0, nullptr},
};

namespace {
void module_init() {}
void module_deinit() {}
GaugeHeader* const module_gauges[] = {&gauge::module_gauge, nullptr};
}  // namespace

__attribute__((visibility("default"))) ModuleLinkage Linkage = {
    .module_id = kModuleId,
    .module_init = module_init,
    .module_deinit = module_deinit,
    .flags = 0,
    .priority = 0,
    .version = kModuleVersion,
    .gauges = module_gauges,
};
}

namespace gauge {

namespace {

HostServices* services() { return ImportTable[0].table; }

// The sound library binding: a handle and the three entry points that every
// module looks up. No gauge plays a sound; "TerminateSounds" is called at kill.
constexpr const char* kSoundLibrary = "GaugeSound";
struct SoundBinding {
  void* library;
  bool referenced;  // the handle came from this module's own load
  void* play;
  void* stop;
  void* terminate;
};
SoundBinding sound;

// Set at the first draw and never cleared, so that the reset happens once per
// loaded module, whatever kills and initialisations follow.
bool first_draw_done;

void look_up_sound_entries() {
  sound.play = dynlib::entry(sound.library, "GaugePlaySound");
  sound.stop = dynlib::entry(sound.library, "GaugeStopSound");
  sound.terminate = dynlib::entry(sound.library, "TerminateSounds");
}

void load_sound_library() {
  sound.library = dynlib::load(kSoundLibrary);
  sound.referenced = sound.library != nullptr;
}

// Takes the already loaded library or loads it. A reference the module took
// earlier stays its own: the loaded library is the same one.
void take_sound_library() {
  void* loaded = dynlib::loaded(kSoundLibrary);
  if (loaded != nullptr) {
    sound.library = loaded;
  } else {
    load_sound_library();
  }
  look_up_sound_entries();
}

void initialise(const ModuleHooks& hooks) {
  // A handle merely taken at an update is the loader's, not the module's: its
  // holder may have released the library since, leaving the handle dangling.
  // Only a reference of the module's own is kept; otherwise it loads anew.
  if (sound.library == nullptr || !sound.referenced) load_sound_library();
  look_up_sound_entries();
  if (hooks.initialise != nullptr) hooks.initialise();
}

void update(const ModuleHooks& hooks) {
  take_sound_library();
  for (std::size_t i = 0; i < hooks.var_count; ++i) refresh(&hooks.vars[i]);
  if (hooks.update != nullptr) hooks.update();
}

void draw(const ModuleHooks& hooks) {
  if (first_draw_done) return;
  first_draw_done = true;
  if (hooks.first_draw_reset != nullptr) hooks.first_draw_reset();
}

void kill(const ModuleHooks& hooks) {
  take_sound_library();
  if (sound.terminate != nullptr) reinterpret_cast<void (*)()>(sound.terminate)();
  // Released once, and only when the module holds a reference: a handle it
  // merely took from whoever loaded the library is not the module's to drop.
  if (sound.referenced) dynlib::release(sound.library);
  // The handle must not be used again: a later initialise loads anew.
  sound = SoundBinding{};
  if (hooks.kill != nullptr) hooks.kill();
}

}  // namespace

void run_service(const ModuleHooks& hooks, int32_t service_id) {
  switch (service_id) {
    case kServiceInstall:
      if (hooks.install != nullptr) hooks.install();
      break;
    case kServiceInitialise: initialise(hooks); break;
    case kServiceUpdate: update(hooks); break;
    case kServiceDraw: draw(hooks); break;
    case kServiceKill: kill(hooks); break;
    default: break;
  }
}

void trigger_key_event(uint32_t event, int32_t value) {
  if (services() != nullptr) services()->trigger_key_event(event, value);
}

void register_named_variable(int32_t* storage, const char* name) {
  if (services() != nullptr) services()->register_named_variable(storage, kNamedVarTypeInt32, name);
}

void bind_named_variable(ModuleVar* var, const char* name) {
  if (services() != nullptr) services()->bind_named_variable(var, name);
}

void refresh(ModuleVar* var) {
  if (services() != nullptr) services()->refresh_module_variable(var);
}

void unregister_named_variable(const char* name) {
  if (services() != nullptr) services()->unregister_named_variable(name);
}

void show_if(Element* element, bool condition) {
  if (condition)
    element->image_flags &= ~kImageHidden;
  else
    element->image_flags |= kImageHidden;
  element->image_flags |= kImageBright;
}

void set_bright(Element* element) { element->image_flags |= kImageBright; }

namespace {

// What set_text last wrote into a string element's buffer, so that an update
// showing the same value in the same format leaves the text standing instead
// of formatting it again (most readouts hold still from one update to the
// next). A slot is used only while everything matches: the element, its
// buffer and size, the format (pointer and text) and the value's bits, and
// the buffer still holds the text written. Fixed slots, found from the
// element's address; a text or format too long for a slot is always
// formatted.
struct LastText {
  const Element* element;
  const char* buffer;
  uint32_t size;
  const char* format;
  uint64_t value_bits;
  uint16_t format_length;
  uint16_t text_length;
  char format_copy[160];
  char text[160];
};

constexpr std::size_t kLastTextSlots = 128;
LastText last_texts[kLastTextSlots];

LastText& slot_for(const Element* element) {
  return last_texts[(reinterpret_cast<uintptr_t>(element) / sizeof(Element)) % kLastTextSlots];
}

bool still_shown(const LastText& last, const StringParams& s, const char* text_format, uint64_t value_bits) {
  return last.buffer == s.text && last.size == s.text_size && last.format == text_format &&
         last.value_bits == value_bits &&
         std::memcmp(last.format_copy, text_format, last.format_length + 1U) == 0 &&
         std::memcmp(last.text, s.text, last.text_length + 1U) == 0;
}

}  // namespace

void set_text(Element* element, const char* text_format, double value) {
  StringParams& s = element->string;
  if (s.text == nullptr || s.text_size == 0) return;
  const auto value_bits = std::bit_cast<uint64_t>(value);
  LastText& last = slot_for(element);
  if (last.element == element && still_shown(last, s, text_format, value_bits)) return;
  const std::size_t length = format(s.text, s.text_size, text_format, value);
  const std::size_t format_length = std::strlen(text_format);
  if (length < sizeof last.text && format_length < sizeof last.format_copy) {
    last.element = element;
    last.buffer = s.text;
    last.size = s.text_size;
    last.format = text_format;
    last.value_bits = value_bits;
    last.format_length = static_cast<uint16_t>(format_length);
    last.text_length = static_cast<uint16_t>(length);
    std::memcpy(last.format_copy, text_format, format_length + 1);
    std::memcpy(last.text, s.text, length + 1);
  } else {
    last.element = nullptr;
  }
}

}  // namespace gauge
