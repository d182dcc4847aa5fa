// Checks of a module file before and after the dynamic loader opens it: the
// loader maps a file's segments as its headers say, so a file cut short
// faults inside the loader (SIGBUS) instead of failing; and a module whose
// ImportTable lies in read-only memory would fault at the host's write.
#include "module_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host.h"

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

}  // namespace

void check_module_file(const std::string& path) {
  auto fail = [&](const std::string& reason) { return LoadError(path + ": cannot be loaded: " + reason); };
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw fail("the file cannot be read");
  const auto file_size = static_cast<uint64_t>(file.tellg());
  file.seekg(0);

  FileHeader header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  const auto got = static_cast<uint64_t>(file.gcount());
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

  std::vector<SegmentHeader> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  file.read(reinterpret_cast<char*>(segments.data()),
            static_cast<std::streamsize>(segments.size() * sizeof(SegmentHeader)));
  if (!file) throw fail("its segment table cannot be read");
  for (const SegmentHeader& segment : segments) {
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

std::string section_bytes(const std::string& path, std::string_view name) {
  check_module_file(path);
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FileHeader header{};
  if (file.size() < sizeof header) return {};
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
