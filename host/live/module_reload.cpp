/*
 * Each swap_replaced call queues the gauge files that changed for the worker, then hands the
 * copies finished by now to swap_in; a file queued in this call may come back only in a later one.
 * Refusals and reloads become numbered notices, written to the log too when there is one.
 */
#include "host/live/module_reload.h"

#include <algorithm>

namespace host::live {

namespace {

constexpr size_t kNoticesKept = 20;

}  // namespace

ModuleReload::ModuleReload(Host& host, std::ostream* log, ModuleWatch::Clock::duration quiet)
    : watch_(quiet), log_(log) {
  for (const auto& gauge : host.gauges()) watch_.add(gauge->path);
}

void ModuleReload::swap_replaced(Host& host, const std::function<void(Gauge&, PreparedModule)>& swap_in) {
  for (const std::string& path : watch_.changed(ModuleWatch::Clock::now())) preparer_.prepare(path);
  for (ModulePreparer::Done& done : preparer_.take_done()) {
    // Each module is loaded once, so one gauge has the file.
    const auto& gauges = host.gauges();
    const auto gauge =
        std::find_if(gauges.begin(), gauges.end(), [&](const auto& g) { return g->path == done.path; });
    // A result whose path matches no gauge is dropped without a notice.
    if (gauge == gauges.end()) continue;
    if (!done.error.empty())
      tell_refused((*gauge)->name, done.error);
    else
      swap_in(**gauge, std::move(done.module));
  }
}

void ModuleReload::tell_reloaded(const Gauge& gauge) {
  tell(gauge.name, true, gauge.name + " reloaded from " + gauge.path);
}

void ModuleReload::tell_refused(const std::string& module, const std::string& why) {
  tell(module, false, why + "; the running " + module + " stays");
}

void ModuleReload::tell(const std::string& module, bool reloaded, const std::string& message) {
  // Numbers keep rising as old notices go: the 21st pushes out the oldest and leaves 20.
  notices_.push_back({++sequence_, module, reloaded, message});
  if (notices_.size() > kNoticesKept) notices_.erase(notices_.begin());
  if (log_ != nullptr) *log_ << "panel: " << message << std::endl;
}

}  // namespace host::live
