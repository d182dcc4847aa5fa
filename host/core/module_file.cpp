// Checks of a module file before and after the dynamic loader opens it: the
// loader maps a file's segments as its headers say, so a file cut short
// faults inside the loader (SIGBUS) instead of failing; and a module whose
// ImportTable lies in read-only memory would fault at the host's write.
#include "host/core/module_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/core/host.h"
#include "support/files/bounded_file.h"

namespace host {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kThisMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kThisMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kThisMachine = EM_RISCV;
#else
#error "unknown machine: add its ELF machine number"
#endif

using FileHeader = ElfW(Ehdr);
using SegmentHeader = ElfW(Phdr);
using SectionHeader = ElfW(Shdr);
constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kThisByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string machine_name(uint16_t machine) {
  switch (machine) {
    case EM_X86_64: return "x86-64";
    case EM_386: return "x86 (32-bit)";
    case EM_AARCH64: return "AArch64";
    case EM_ARM: return "ARM (32-bit)";
    case EM_RISCV: return "RISC-V";
    case EM_PPC64: return "PowerPC 64";
    case EM_S390: return "IBM Z";
    default: return "ELF machine " + std::to_string(machine);
  }
}

// Whether [offset, offset + size) lies inside a file of `file_size` bytes.
bool inside(uint64_t offset, uint64_t size, uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

// The whole file at `path`, read through one descriptor, so that what is
// checked and what is copied are the same bytes. It is opened without
// waiting (a FIFO in a module's place would hold the open until a writer
// came) and taken only when it is a regular file no larger than the limit,
// checked before a byte is read. A link is followed: a gauges folder may
// link to the modules of a build tree.
std::string read_module_file(const std::string& path) {
  std::string bytes, why;
  if (!read_bounded_file(path, kModuleFileLimit, &bytes, &why, FileKinds::kRegularOnly))
    throw LoadError(path + ": cannot be loaded: " + why);
  return bytes;
}

void check_module_bytes(std::string_view file, const std::string& path) {
  auto fail = [&](const std::string& reason) { return LoadError(path + ": cannot be loaded: " + reason); };
  const uint64_t file_size = file.size();
  FileHeader header{};
  std::memcpy(&header, file.data(), std::min(file.size(), sizeof header));
  const uint64_t got = std::min(file.size(), sizeof header);
  if (got < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    throw fail("it is not a shared library (no ELF header)");
  if (got < sizeof header)
    throw fail("the file is cut short (" + std::to_string(file_size) +
               " bytes, not even a whole ELF header)");
  if (header.e_ident[EI_CLASS] != kThisClass)
    throw fail(std::string("it is built for ") + (header.e_ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") +
               "-bit code; this host runs " + (kThisClass == ELFCLASS32 ? "32" : "64") + "-bit code");
  if (header.e_ident[EI_DATA] != kThisByteOrder) throw fail("it is built for another byte order");
  if (header.e_machine != kThisMachine)
    throw fail("it is built for " + machine_name(header.e_machine) + "; this host runs on " +
               machine_name(kThisMachine));
  if (header.e_type != ET_DYN) throw fail("it is an ELF file but not a shared library");
  if (header.e_phentsize != sizeof(SegmentHeader) || header.e_phnum == 0 ||
      !inside(header.e_phoff, uint64_t{header.e_phnum} * sizeof(SegmentHeader), file_size))
    throw fail("its segment table lies outside the file (" + std::to_string(file_size) +
               " bytes): cut short?");

  for (size_t i = 0; i < header.e_phnum; ++i) {
    SegmentHeader segment{};
    std::memcpy(&segment, file.data() + header.e_phoff + i * sizeof segment, sizeof segment);
    if (segment.p_type == PT_NULL || inside(segment.p_offset, segment.p_filesz, file_size)) continue;
    throw fail("the file is cut short: it holds " + std::to_string(file_size) +
               " bytes, and its segments reach to byte " +
               std::to_string(segment.p_offset + segment.p_filesz));
  }
  if (header.e_shnum != 0 &&
      !inside(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, file_size))
    throw fail("the file is cut short: its section table lies past its " + std::to_string(file_size) +
               " bytes");
}

}  // namespace

std::string read_checked_module(const std::string& path) {
  std::string bytes = read_module_file(path);
  check_module_bytes(bytes, path);
  return bytes;
}

std::string section_bytes(const std::string& path, std::string_view name) {
  const std::string file = read_checked_module(path);
  FileHeader header{};
  std::memcpy(&header, file.data(), sizeof header);
  if (header.e_shentsize != sizeof(SectionHeader) || header.e_shstrndx >= header.e_shnum ||
      !inside(header.e_shoff, uint64_t{header.e_shnum} * sizeof(SectionHeader), file.size()))
    return {};
  auto section = [&](size_t i) {
    SectionHeader s{};
    std::memcpy(&s, file.data() + header.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  const SectionHeader names = section(header.e_shstrndx);
  if (!inside(names.sh_offset, names.sh_size, file.size())) return {};
  const std::string_view name_table(file.data() + names.sh_offset, names.sh_size);
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const SectionHeader s = section(i);
    if (s.sh_type != SHT_PROGBITS || s.sh_name >= name_table.size()) continue;
    const std::string_view found = name_table.substr(s.sh_name, name_table.find('\0', s.sh_name) - s.sh_name);
    if (found == name && inside(s.sh_offset, s.sh_size, file.size()))
      return file.substr(s.sh_offset, s.sh_size);
  }
  return {};
}

namespace {

// Each private copy's file name holds a number never used before in this
// process: the dynamic loader knows a library by the name it was opened by
// and hands back the one it holds for a name it has seen, even when the file
// there is new.
std::atomic<uint64_t> copies_made{0};

}  // namespace

// The private folder and file of one copy, removed when it goes (a library
// opened from it stays mapped).
struct PrivateCopy {
  std::string folder;
  std::string file;
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    if (!file.empty()) ::unlink(file.c_str());
    if (!folder.empty()) ::rmdir(folder.c_str());
  }
};

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw std::system_error(errno, std::generic_category());
    bytes.remove_prefix(size_t(put));
  }
}

// Writes `bytes` to a new file in a new folder that only this user may
// enter, under the system's folder for temporary files ($TMPDIR or /tmp).
void make_copy(std::string_view bytes, const std::string& module, PrivateCopy* copy) {
  std::string folder = (std::filesystem::temp_directory_path() / "panel-module-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) throw std::system_error(errno, std::generic_category());
  copy->folder = folder;
  const std::string file = folder + "/" + module + "." + std::to_string(++copies_made) + ".so";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  copy->file = file;
  try {
    write_all(fd, bytes);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
}

// `text` with every `from` in it replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); !from.empty() && at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

PreparedModule::PreparedModule() = default;
PreparedModule::PreparedModule(PreparedModule&&) noexcept = default;
PreparedModule& PreparedModule::operator=(PreparedModule&&) noexcept = default;
PreparedModule::~PreparedModule() = default;

PreparedModule prepare_module(const std::string& path) {
  const std::string bytes = read_checked_module(path);
  PreparedModule prepared;
  prepared.path = path;
  prepared.copy = std::make_unique<PrivateCopy>();
  try {
    make_copy(bytes, std::filesystem::path(path).stem().string(), prepared.copy.get());
  } catch (const std::exception& e) {
    throw LoadError(path + ": cannot be loaded: no private copy can be made of it (" + e.what() + ")");
  }
  return prepared;
}

OpenedModule open_prepared(PreparedModule prepared) {
  const std::string& path = prepared.path;
  const PrivateCopy& copy = *prepared.copy;
  void* library = dlopen(copy.file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // The loader names the copy; the user knows the file.
    const char* error = dlerror();
    std::string reason = replaced(error != nullptr ? error : "unknown reason", copy.file, path);
    if (reason.find("failed to map segment") != std::string::npos)
      reason += " (the private copy lay in " + copy.folder +
                ", which may not allow code to be mapped: set TMPDIR to a folder that does)";
    throw LoadError(path + ": cannot be loaded: " + reason);
  }
  return {library, copy.file};
}

OpenedModule open_module_copy(const std::string& path) { return open_prepared(prepare_module(path)); }

namespace {

struct WritableSearch {
  uintptr_t address;
  size_t size;
  bool found = false;     // the object's segments hold the range
  bool writable = false;  // in a writable segment, outside the part made read-only after relocation
};

int find_segment(dl_phdr_info* info, size_t /*size*/, void* data) {
  auto& search = *static_cast<WritableSearch*>(data);
  bool loaded = false;
  bool writable = false;
  bool relro = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    const bool holds = search.address >= start && search.address - start <= segment.p_memsz &&
                       search.size <= segment.p_memsz - (search.address - start);
    if (!holds) continue;
    if (segment.p_type == PT_LOAD) {
      loaded = true;
      writable = writable || (segment.p_flags & PF_W) != 0;
    }
    if (segment.p_type == PT_GNU_RELRO) relro = true;
  }
  if (!loaded) return 0;
  search.found = true;
  search.writable = writable && !relro;
  return 1;
}

}  // namespace

void check_import_table(void* library, const std::string& path) {
  auto fail = [&](const std::string& reason) { return LoadError(path + ": not a gauge module: " + reason); };
  void* table = dlsym(library, "ImportTable");
  Dl_info info{};
  void* entry = nullptr;  // the symbol's table entry
  if (table == nullptr || dladdr1(table, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr)
    throw fail("its ImportTable cannot be found");
  const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
  if (symbol->st_size < sizeof(ImportEntry))
    throw fail("its ImportTable is " + std::to_string(symbol->st_size) + " bytes, too small for one entry");
  WritableSearch search{.address = reinterpret_cast<uintptr_t>(table), .size = sizeof(ImportEntry)};
  dl_iterate_phdr(find_segment, &search);
  if (!search.found || !search.writable)
    throw fail("its ImportTable is read-only (declared const?): the host cannot fill in its service table");
}

}  // namespace host
