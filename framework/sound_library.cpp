#include "framework/sound_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace gauge::dynlib {

namespace {

// The operating system's file name for a library called `name`.
void file_name(const char* name, char* out, int size) { std::snprintf(out, size, "%s.so", name); }

}  // namespace

void* load(const char* name) {
  char file[256];
  file_name(name, file, sizeof file);
  return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

namespace {

// The dynamic loader's count of objects loaded and unloaded so far. While
// neither moves, every object stays where it was, so a library found loaded
// and the entry points found in it are what a new lookup would return: the
// update that asks at every cycle then costs one call instead of a search
// by name through every loaded object.
struct LoaderGeneration {
  unsigned long long adds = 0;
  unsigned long long subs = 0;
  bool operator==(const LoaderGeneration&) const = default;
};

int read_generation(dl_phdr_info* info, size_t /*size*/, void* data) {
  auto* generation = static_cast<LoaderGeneration*>(data);
  generation->adds = info->dlpi_adds;
  generation->subs = info->dlpi_subs;
  return 1;  // the counters are the same in every entry: the first will do
}

LoaderGeneration current_generation() {
  LoaderGeneration generation;
  dl_iterate_phdr(read_generation, &generation);
  return generation;
}

// The last answers, with the generation they hold for. Names are compared by
// their text; a name too long to keep is looked up every time.
struct KeptAnswer {
  LoaderGeneration generation;
  const void* library;  // entry(): the library asked
  char name[32];
  void* answer;
  bool valid;
};
KeptAnswer kept_loaded;
KeptAnswer kept_entries[4];

KeptAnswer* find_kept(KeptAnswer* begin, KeptAnswer* end, const void* library, const char* name,
                      const LoaderGeneration& now) {
  for (KeptAnswer* k = begin; k != end; ++k) {
    if (k->valid && k->generation == now && k->library == library && std::strcmp(k->name, name) == 0)
      return k;
  }
  return nullptr;
}

void keep(KeptAnswer& slot, const LoaderGeneration& now, const void* library, const char* name,
          void* answer) {
  slot.valid = std::strlen(name) < sizeof slot.name;
  if (!slot.valid) return;
  slot.generation = now;
  slot.library = library;
  std::strcpy(slot.name, name);
  slot.answer = answer;
}

}  // namespace

void* loaded(const char* name) {
  const LoaderGeneration now = current_generation();
  if (KeptAnswer* k = find_kept(&kept_loaded, &kept_loaded + 1, nullptr, name, now)) return k->answer;
  char file[256];
  file_name(name, file, sizeof file);
  void* library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  // The lookup itself counts as a reference on this system; hand it back so
  // that only `load` holds the library, as a plain "get loaded" would.
  if (library != nullptr) dlclose(library);
  keep(kept_loaded, current_generation(), nullptr, name, library);
  return library;
}

void* entry(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  const LoaderGeneration now = current_generation();
  if (KeptAnswer* k = find_kept(std::begin(kept_entries), std::end(kept_entries), library, name, now))
    return k->answer;
  void* found = dlsym(library, name);
  // The oldest slot makes room.
  static std::size_t next = 0;
  keep(kept_entries[next], now, library, name, found);
  next = (next + 1) % std::size(kept_entries);
  return found;
}

void release(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace gauge::dynlib
