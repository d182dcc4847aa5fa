// Checks that keep a broken module file from taking the host down.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Throws LoadError (naming the file) unless `path` is an ELF shared library
// for this machine whose headers and segments lie inside the file. Run
// before the file goes to the dynamic loader.
void check_module_file(const std::string& path);

// The bytes of the program-data section `name` (".rodata" holds the
// module's string literals) of the module file at `path`; empty when the
// file has no such section. Throws LoadError as check_module_file does.
std::string section_bytes(const std::string& path, std::string_view name);

// Throws LoadError unless the opened module's ImportTable is big enough for
// one entry and lies in memory the host may write.
void check_import_table(void* library, const std::string& path);

}  // namespace host
