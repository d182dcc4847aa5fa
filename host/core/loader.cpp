// Loading a gauge module: open the library, check its descriptor, read its
// one gauge's definition and hand the module the service table.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "host/core/element_kind.h"
#include "host/core/host.h"
#include "host/core/module_file.h"
#include "host/core/services.h"
#include "support/text/excerpt.h"

namespace host {

namespace {

// Text buffer of a string element; every format of the panel fits easily.
constexpr uint32_t kTextBufferSize = 256;

// A chain or list longer than this has no end (or loops).
constexpr size_t kMaxRecords = 100000;

// The longest result, "0xFFFFFFFF", takes 11 bytes with its terminator and fits the buffer.
std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The gauge header of a module whose descriptor is sound; LoadError otherwise.
GaugeHeader* check_module(void* library, const std::string& path) {
  auto fail = [&](const std::string& reason) { return LoadError(path + ": not a gauge module: " + reason); };
  // The checks below go from the outside in: each one makes sure of what the next one reads, so
  // their order matters.
  const auto* linkage = static_cast<const ModuleLinkage*>(dlsym(library, "Linkage"));
  if (linkage == nullptr) throw fail("it exports no Linkage");
  Dl_info info{};
  void* entry = nullptr;  // the symbol's table entry, which gives its size
  if (dladdr1(linkage, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr &&
      static_cast<const ElfW(Sym)*>(entry)->st_size < sizeof(ModuleLinkage))
    throw fail("its Linkage is " + std::to_string(static_cast<const ElfW(Sym)*>(entry)->st_size) +
               " bytes, not a module descriptor");
  // The id and version come before any pointer in the descriptor is followed, since they tell
  // whether its fields have the expected layout.
  if (linkage->module_id != kModuleId)
    throw fail("module id " + hex(linkage->module_id) + ", expected " + hex(kModuleId));
  if (linkage->version != kModuleVersion)
    throw fail("module version " + hex(linkage->version) + ", expected " + hex(kModuleVersion));
  if (linkage->gauges == nullptr || linkage->gauges[0] == nullptr) throw fail("it holds no gauge");
  // Entry 0 is known to be set, so counting starts at 1 and runs to the null that ends the list;
  // the cap stops a list without one.
  size_t count = 1;
  while (count < kMaxRecords && linkage->gauges[count] != nullptr) ++count;
  if (count != 1) throw fail("it holds " + std::to_string(count) + " gauges, expected exactly one");
  GaugeHeader* header = linkage->gauges[0];
  if (header->header_version != kGaugeHeaderVersion)
    throw fail("gauge header version " + hex(header->header_version) + ", expected " +
               hex(kGaugeHeaderVersion));
  if (header->service == nullptr) throw fail("its gauge has no service callback");
  const auto* imports = static_cast<const ImportEntry*>(dlsym(library, "ImportTable"));
  if (imports == nullptr) throw fail("it exports no ImportTable");
  // Entry 0 is the one open_module later writes the service table into, so it must be the services
  // entry.
  if (imports[0].id != kImportServicesId)
    throw fail("its ImportTable starts with entry " + hex(static_cast<uint32_t>(imports[0].id)) +
               ", expected " + hex(kImportServicesId));
  return header;
}

// Follows next[0] from the head of the element list to the null that ends it. A missing list or
// head gives an empty chain, which is allowed.
std::vector<Element*> read_chain(const GaugeHeader* header, const std::string& path) {
  std::vector<Element*> chain;
  Element* element = header->element_list != nullptr ? header->element_list[0] : nullptr;
  std::unordered_set<const Element*> seen;
  while (element != nullptr) {
    // An element met twice means a loop: in A, B, A the third step finds A in `seen`. The size
    // limit ends a chain that runs on through ever new addresses.
    if (!seen.insert(element).second || chain.size() >= kMaxRecords)
      throw LoadError(path + ": not a gauge module: its element chain does not end");
    // Looked up by number here, so an unknown kind is refused before open_module asks for the
    // element's row without a check.
    const ElementKindRow* kind = element_kind(element->kind);
    if (kind == nullptr)
      throw LoadError(path + ": not a gauge module: element " + std::to_string(chain.size() + 1) +
                      " has unknown kind " + std::to_string(element->kind));
    // Other kinds show their own source token without a callback; a string
    // has no text but what its callback writes.
    if (kind->text_callback != nullptr && kind->text_callback(*element) == nullptr)
      throw LoadError(path + ": not a gauge module: element " + std::to_string(chain.size() + 1) +
                      " is a string without a callback");
    chain.push_back(element);
    element = element->next[0];
  }
  return chain;
}

// Collects the child rectangles in list order and the first tooltip that is set. The pointers lead
// into the module's own memory, so they are valid only until its library is closed.
void read_rects(Gauge& gauge) {
  const MouseRect* rect = gauge.header->mouse_rects;
  if (rect == nullptr) return;
  for (size_t i = 0; rect[i].kind != kRectEnd; ++i) {
    if (i >= kMaxRecords)
      throw LoadError(gauge.path + ": not a gauge module: its mouse rectangle list does not end");
    if (rect[i].kind == kRectChild && rect[i].handler == nullptr)
      throw LoadError(gauge.path + ": not a gauge module: child rectangle " +
                      std::to_string(gauge.children.size() + 1) + " has no click handler");
    if (rect[i].kind == kRectChild) gauge.children.push_back(&rect[i]);
    if (rect[i].kind == kRectTooltip && gauge.tooltip == nullptr) gauge.tooltip = rect[i].tooltip;
  }
}

// "gauges/Veltrix_Attitude.so" gives "Veltrix_Attitude"; a file with another extension keeps its
// full name.
std::string module_name(const std::string& path) {
  std::filesystem::path file(path);
  return file.extension() == ".so" ? file.stem().string() : file.filename().string();
}

}  // namespace

Gauge& Host::load(const std::string& name) {
  // Checked before the name becomes part of a path.
  if (!is_module_name(name))
    throw UsageError("bad module name \"" + excerpt(name) +
                     "\": a module is named by its file name without .so");
  const std::string path = (std::filesystem::path(options_.gauges_dir) / (name + ".so")).string();
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw LoadError("unknown module \"" + name + "\": no file " +
                    path);  // anything else there is refused on reading
  return load_file(path);
}

Gauge& Host::load_file(const std::string& path) {
  const std::string name = module_name(path);
  for (const auto& loaded : gauges_) {
    // Names are compared, not paths, so two files of the same name in different folders cannot
    // both be loaded.
    if (loaded->name == name) throw UsageError("module " + name + " is loaded already");
  }
  // If preparing or opening throws, gauges_ is unchanged. The gauge is in the list before its
  // module_init runs.
  gauges_.push_back(open_module(prepare_module(path)));
  init_module(*gauges_.back());
  return *gauges_.back();
}

// Opens and checks a module and fills in the host's fields, but does not call module_init:
// load_file and reload do that through init_module once the gauge is in its final place.
std::unique_ptr<Gauge> Host::open_module(PreparedModule prepared) {
  // A copy, because `prepared` is moved away on the next line and later messages still need the
  // path.
  const std::string path = prepared.path;
  const OpenedModule opened = open_prepared(std::move(prepared));
  void* library = opened.library;
  auto gauge = std::make_unique<Gauge>();
  try {
    gauge->header = check_module(library, path);
    gauge->name = module_name(path);
    gauge->path = path;
    gauge->loaded_as = opened.loaded_as;
    gauge->library = library;
    gauge->linkage = static_cast<ModuleLinkage*>(dlsym(library, "Linkage"));
    for (Element* element : read_chain(gauge->header, path)) {
      const ElementKindRow& kind = element_kind(*element);
      gauge->elements.push_back(ElementState{.element = element,
                                             .index = int(gauge->elements.size()) + 1,
                                             .sources = kind.sources(*element),
                                             .callbacks = kind.callbacks(*element)});
    }
    read_rects(*gauge);
    // Must pass before the service table is written below, as a write to a read-only table would
    // fault.
    check_import_table(library, path);
  } catch (...) {
    // The library is closed here on any failed check, since no caller has its handle yet.
    dlclose(library);
    throw;
  }

  // The module is sound: fill in the host's fields.
  static_cast<ImportEntry*>(dlsym(library, "ImportTable"))[0].table = service_table();
  for (ElementState& state : gauge->elements) {
    Element* element = state.element;
    element->gauge = gauge->header;
    if (has_text(*element)) {
      // The element keeps a bare pointer into this buffer. Moving a vector keeps its storage, so
      // the pointer survives growth of `buffers` and the move of the Gauge in reload.
      std::vector<char>& buffer = gauge->buffers.emplace_back(kTextBufferSize, '\0');
      element->string.text = buffer.data();
      element->string.text_size = kTextBufferSize;
    }
  }
  return gauge;
}

void Host::init_module(Gauge& gauge) {
  if (gauge.linkage->module_init == nullptr) return;
  ActiveHost active(this);
  gauge.linkage->module_init();
}

// The order is fixed: module_deinit needs the code still mapped, and forget_named_of needs the
// handle before dlclose gives it up. The kill service call is left to the caller.
void Host::unload_module(Gauge& gauge) {
  {
    ActiveHost active(this);
    if (gauge.linkage->module_deinit != nullptr) gauge.linkage->module_deinit();
  }
  forget_named_of(gauge.library);
  dlclose(gauge.library);
  gauge.library = nullptr;
}

void Host::reload(Gauge& gauge, const std::function<void(Gauge&)>& accept) {
  // Reads the file again from its original path, not from the private copy that is running. A
  // failure here throws before the running gauge is touched.
  reload(gauge, prepare_module(gauge.path), accept);
}

void Host::reload(Gauge& gauge, PreparedModule prepared, const std::function<void(Gauge&)>& accept) {
  // Opened and checked first: a version that is refused leaves the running one as it was.
  std::unique_ptr<Gauge> next = open_module(std::move(prepared));
  if (accept) {
    try {
      // Sees the new version checked and filled in, but before its module_init. If it throws, the
      // new library is closed and the old one runs on.
      accept(*next);
    } catch (...) {
      dlclose(next->library);
      throw;
    }
  }
  if (running_) service(gauge, kServiceKill);
  // Told while the old gauge is still whole, before its library is closed.
  if (call_observer_ != nullptr) call_observer_->on_unload(gauge);
  unload_module(gauge);
  // In the same place of the panel, under a new identity: whatever was kept
  // for the old version (a prepared drawing) is not used for the new.
  gauge = std::move(*next);
  // Called on `gauge`, not `next`, whose contents have just been moved out. It runs even when the
  // host is not running; the install and initialise calls below do not.
  init_module(gauge);
  if (!running_) return;
  service(gauge, kServiceInstall);
  service(gauge, kServiceInitialise);
}

std::vector<Host::LoadFailure> Host::load_each(const std::vector<std::string>& names) {
  std::vector<LoadFailure> failures;
  std::unordered_set<std::string> tried;  // a panel may name thousands of modules that are not there
  // Starting with the loaded names keeps load_file from refusing them as loaded already, which
  // would be reported as a failure.
  for (const auto& gauge : gauges_) tried.insert(gauge->name);
  for (const std::string& name : names) {
    // Each name is tried once, failed or not: for A, B, A with B missing, A is loaded once and B
    // reported once.
    if (!tried.insert(name).second) continue;
    try {
      load(name);
    } catch (const std::runtime_error& error) {
      failures.push_back({name, error.what()});
    }
  }
  return failures;
}

void Host::unload_all() {
  ActiveHost active(this);
  // Last loaded, first unloaded. The entry is popped after dlclose because `gauge` refers to it
  // until then.
  while (!gauges_.empty()) {
    Gauge& gauge = *gauges_.back();
    if (gauge.linkage->module_deinit != nullptr) gauge.linkage->module_deinit();
    dlclose(gauge.library);
    gauges_.pop_back();
  }
  // The names and bindings pointed into the modules' storage.
  named_.clear();
  bindings_.clear();
}

}  // namespace host
