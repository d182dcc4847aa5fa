// `panel describe MODULE`: prints a module's static definition as JSON.
// MODULE is a module name in the gauges folder, or a path to a module file.
#include <iostream>
#include <stdexcept>

#include "cli/commands.h"
#include "host/core/host.h"

namespace cli {

int describe_command(const Invocation& invocation) {
  if (invocation.args.size() != 1) throw std::runtime_error(usage(command_named("describe")));
  const std::string& module = invocation.args[0];
  host::HostOptions options;
  options.gauges_dir = invocation.gauges_dir;
  options.sound = false;
  host::Host host(options);
  host::Gauge& gauge = module.find('/') != std::string::npos ? host.load_file(module) : host.load(module);
  std::cout << host::describe(gauge) << "\n";
  return 0;
}

}  // namespace cli
