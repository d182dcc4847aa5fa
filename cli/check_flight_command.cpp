// `panel check-flight [FLIGHT.json]`: checks that a flight file (or, without
// one, the built-in flight) is consistent with itself over its whole length,
// and prints each relation it breaks with the time it breaks.
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/commands.h"
#include "host/aircraft/default_flight.h"
#include "host/aircraft/flight_check.h"
#include "host/flight_files/flight_reader.h"

namespace cli {

int check_flight_command(const Invocation& invocation) {
  if (invocation.args.size() > 1) throw std::runtime_error(usage(command_named("check-flight")));
  const host::flight::Flight flight =
      invocation.args.empty() ? host::flight::default_flight() : host::flight::load(invocation.args[0]);
  const std::vector<host::flight::Broken> broken = host::flight::check(flight);
  for (const host::flight::Broken& b : broken) {
    char time[32];
    std::snprintf(time, sizeof time, "%7.1f s", b.time);
    std::cout << time << "  " << b.relation << ": " << b.detail << "\n";
  }
  const std::string name = invocation.args.empty() ? "the built-in flight" : flight.name;
  char summary[64];
  if (broken.empty()) {
    std::snprintf(summary, sizeof summary, ": consistent over its %.0f s", flight.duration);
    std::cout << name << summary << "\n";
    return 0;
  }
  std::snprintf(summary, sizeof summary, ": %zu finding%s over its %.0f s", broken.size(),
                broken.size() == 1 ? "" : "s", flight.duration);
  std::cout << name << summary << "\n";
  return 1;
}

}  // namespace cli
