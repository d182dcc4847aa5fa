// The host's service table and the host its entries act on.
#pragma once

#include "abi/gauge_abi.h"

namespace host {

class Host;

// The one service table written into every module's ImportTable. Its
// entries are plain C functions that act on the active host.
HostServices* service_table();

// Makes `host` the one the service table acts on for the scope of a call
// into a module, and restores the previous one afterwards.
class ActiveHost {
 public:
  explicit ActiveHost(Host* host);
  ~ActiveHost();
  ActiveHost(const ActiveHost&) = delete;
  ActiveHost& operator=(const ActiveHost&) = delete;

 private:
  Host* previous_;
};

}  // namespace host
