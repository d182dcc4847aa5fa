// `panel`: the command line of the panel host.
//
//   panel [--gauges DIR] COMMAND ARGS...
//
// Modules are found in DIR, by default ../gauges beside the executable.
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/commands.h"
#include "host/core/host.h"
#include "support/text/excerpt.h"

// Walks the words once, then runs the matching entry of kCommands and returns its status. A
// missing command gives status 2; an exception from parsing or from the command becomes a message
// and status 1.
int main(int argc, char** argv) {
  cli::Invocation invocation;
  std::string command;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        cli::print_help(std::cout, host::default_gauges_dir());
        return 0;
      }
      if (arg == "--gauges") {
        if (i + 1 >= argc) throw std::runtime_error("--gauges needs a folder");
        invocation.gauges_dir = argv[++i];
      } else if (arg.starts_with("--gauges=")) {
        // Skips the 9 characters of "--gauges="; an empty rest selects the default folder below.
        invocation.gauges_dir = arg.substr(9);
      } else if (command.empty()) {
        command = arg;
      } else {
        // Only words not taken above get here, so --help and --gauges are caught even after the
        // command name.
        invocation.args.push_back(arg);
      }
    }
    if (command.empty()) {
      cli::print_help(std::cerr, host::default_gauges_dir());
      return 2;
    }
    if (invocation.gauges_dir.empty()) invocation.gauges_dir = host::default_gauges_dir();
    for (const cli::Command& known : cli::kCommands) {
      if (known.name == command) return known.run(invocation);
    }
    throw std::runtime_error("unknown command \"" + host::excerpt(command) + "\" (try panel --help)");
  } catch (const std::exception& error) {
    // Puts output already written ahead of the error line.
    std::cout.flush();
    std::cerr << "panel: " << error.what() << "\n";
    return 1;
  }
}
