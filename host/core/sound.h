// The host's handling of the GaugeSound library, inside the host library.
#pragma once

#include <string>

namespace host {

class Host;

// Called as a host goes, after its modules are unloaded: stops counting into
// its words and, when it is the last host, drops every reference left so
// that the next host starts with the library unloaded.
void unload_sound_library(const std::string& path, const Host* host, bool last_host);

}  // namespace host
