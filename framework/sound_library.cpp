#include "sound_library.h"

#include <dlfcn.h>

#include <cstdio>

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

void* loaded(const char* name) {
  char file[256];
  file_name(name, file, sizeof file);
  void* library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  // The lookup itself counts as a reference on this system; hand it back so
  // that only `load` holds the library, as a plain "get loaded" would.
  if (library != nullptr) dlclose(library);
  return library;
}

void* entry(void* library, const char* name) { return library != nullptr ? dlsym(library, name) : nullptr; }

void release(void* library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace gauge::dynlib
