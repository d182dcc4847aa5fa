// Replacing a module while the panel flies (panel serve --watch): a module
// file replaced in the gauges folder is noticed (ModuleWatch), read and
// copied on the preparer's thread (ModulePreparer) and handed to the cycle
// thread ready to swap in; each swap, or refusal, is told to the pages and
// to the log.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/core/module_file.h"
#include "host/live/module_preparer.h"
#include "host/live/module_watch.h"

namespace host::live {

// A module file swapped in while the panel runs, or refused.
struct ReloadNotice {
  uint64_t sequence;  // 1, 2, 3 … over the session
  std::string module;
  bool reloaded;        // false: the new file was refused and the module that ran runs on
  std::string message;  // one line: what was reloaded, or why the file was refused
};

// Cycle thread only (the preparer reads the files on a thread of its own).
class ModuleReload {
 public:
  // Watches the files of the modules `host` has loaded, each reported once
  // it held still for `quiet`; tells to `log` too, when given.
  ModuleReload(Host& host, std::ostream* log, ModuleWatch::Clock::duration quiet = ModuleWatch::kQuiet);

  // Hands each module of `host` whose file was replaced, and is prepared
  // since the last call, to `swap_in`, in the order they were noticed; a
  // file that was refused is told instead.
  void swap_replaced(Host& host, const std::function<void(Gauge&, PreparedModule)>& swap_in);

  // Tells the pages (notices) and the log that `gauge` was swapped in, or
  // that a new file of `module` was refused and why.
  void tell_reloaded(const Gauge& gauge);
  void tell_refused(const std::string& module, const std::string& why);
  // The most recent notices, oldest first.
  const std::vector<ReloadNotice>& notices() const { return notices_; }

 private:
  void tell(const std::string& module, bool reloaded, const std::string& message);

  ModuleWatch watch_;
  ModulePreparer preparer_;
  std::ostream* log_;
  uint64_t sequence_ = 0;
  std::vector<ReloadNotice> notices_;
};

}  // namespace host::live
