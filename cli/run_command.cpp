// `panel run SCENARIO.json`: runs a scenario and prints its dump lines.
#include <iostream>
#include <stdexcept>

#include "cli/commands.h"
#include "host/scenario/scenario.h"

namespace cli {

int run_command(const Invocation& invocation) {
  if (invocation.args.size() != 1) throw std::runtime_error(usage(command_named("run")));
  host::HostOptions options;
  options.gauges_dir = invocation.gauges_dir;
  host::run_scenario_file(invocation.args[0], options, std::cout);
  return 0;
}

}  // namespace cli
