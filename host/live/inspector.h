// The inspector's reports: for each module a page asked about recently, its
// elements as the last cycle left them, the module variables it refreshed,
// the key events it sent and the named variables, as JSON text. Made on the
// cycle thread after each update, handed to the pages' threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "host/core/host.h"
#include "host/live/call_records.h"
#include "host/sources/state_source.h"

namespace host::live {

class Inspector {
 public:
  // For a session of `rate` updates per second.
  explicit Inspector(double rate) : rate_(rate) {}

  // What the host is told to report its calls to (Host::set_call_observer);
  // the inspector must outlive that host.
  ModuleCallObserver& call_observer() { return call_records_; }

  // Any thread: the latest report of `module` (empty until one is made), and
  // reports of it kept coming for a few seconds past update `frame`.
  std::string report(const std::string& module, uint64_t frame);
  // Cycle thread: the reports of the modules asked for recently, as `host`
  // stands after update `frame`, the key events' roles as `source` knows them.
  void write(Host& host, const StateSource& source, uint64_t frame);

 private:
  const double rate_;
  CallRecords call_records_;  // cycle thread only
  std::mutex mutex_;          // guards what follows
  std::map<std::string, std::string> reports_;
  std::map<std::string, uint64_t> wanted_until_;  // module -> frame
};

}  // namespace host::live
