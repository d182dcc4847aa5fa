// The small dynamic-loading layer through which a module binds the outside
// sound library by name.
#pragma once

namespace gauge::dynlib {

// Loads the library by name (adds a reference); null when it cannot be found.
void* load(const char* name);

// The library when it is already loaded, without adding a reference; null
// when it is not loaded.
void* loaded(const char* name);

// Looks up an entry point; null when the library or the name is missing.
void* entry(void* library, const char* name);

// Drops one reference taken by `load`.
void release(void* library);

}  // namespace gauge::dynlib
