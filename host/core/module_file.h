// Checks that keep a broken module file from taking the host down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// The largest module file taken: a gauge module is well under a megabyte
// (a sanitizer build a few); anything near this is no module.
constexpr uint64_t kModuleFileLimit = uint64_t{64} << 20;

// The bytes of the module file at `path`, read once. Throws LoadError
// (naming the file) unless they are an ELF shared library for this machine
// whose headers and segments lie inside the file: the dynamic loader maps a
// file as its headers say, and faults on one cut short.
std::string read_checked_module(const std::string& path);

// The bytes of the program-data section `name` (".rodata" holds the
// module's string literals) of the module file at `path`; empty when the
// file has no such section. Throws LoadError as read_checked_module does.
std::string section_bytes(const std::string& path, std::string_view name);

// A module file opened by the dynamic loader: its library handle, and the
// name the loader knows it by (a file that no longer exists).
struct OpenedModule {
  void* library;
  std::string loaded_as;
};

// A module file's checked bytes written to a private copy (below), ready to
// be opened; the copy is removed when this goes. Made on any thread: only
// the open runs the module's code.
struct PrivateCopy;
struct PreparedModule {
  std::string path;  // the module file copied
  std::unique_ptr<PrivateCopy> copy;
  PreparedModule();
  PreparedModule(PreparedModule&&) noexcept;
  PreparedModule& operator=(PreparedModule&&) noexcept;
  ~PreparedModule();
};

// Reads and checks the module file at `path` (a regular file of at most
// kModuleFileLimit bytes, opened without waiting) and writes its private
// copy. Throws LoadError naming `path`.
PreparedModule prepare_module(const std::string& path);

// Opens a prepared copy with the dynamic loader, then removes the copy.
// Throws LoadError naming the module file.
OpenedModule open_prepared(PreparedModule prepared);

// Opens the module file at `path` from a private copy of its checked bytes:
// read and checked once, written to a fresh folder of this user's, opened
// from there under a name never used before, and the copy removed. So the
// library opened is the one checked, whatever happens to the file meanwhile
// (a rebuild writing it, or cutting it short, while it is in use), and the
// loader never hands back a library it holds already for the same name.
// Throws LoadError naming `path`.
OpenedModule open_module_copy(const std::string& path);

// Throws LoadError unless the opened module's ImportTable is big enough for
// one entry and lies in memory the host may write.
void check_import_table(void* library, const std::string& path);

}  // namespace host
