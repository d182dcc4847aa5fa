// `panel`: the command line of the panel host.
//
//   panel [--gauges DIR] COMMAND ARGS...
//
// Modules are found in DIR, by default ../gauges beside the executable.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "cli/commands.h"
#include "host/core/host.h"
#include "support/text/excerpt.h"

namespace {

void print_usage(std::ostream& out) {
  out << "usage: panel [--gauges DIR] COMMAND ARGS...\n\ncommands:\n";
  size_t width = 12;
  for (const cli::Command& command : cli::kCommands)
    width = std::max(width, command.name.size() + 1 + command.args.size());
  auto row = [&](std::string left, std::string_view summary) {
    left.resize(width, ' ');
    out << "  " << left << "  " << summary << "\n";
  };
  for (const cli::Command& command : cli::kCommands)
    row(std::string(command.name) + " " + std::string(command.args), command.summary);
  out << "\noptions:\n";
  row("--gauges DIR", "where the <Module>.so files are (default: " + host::default_gauges_dir() + ")");
}

}  // namespace

int main(int argc, char** argv) {
  cli::Invocation invocation;
  std::string command;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        print_usage(std::cout);
        return 0;
      }
      if (arg == "--gauges") {
        if (i + 1 >= argc) throw std::runtime_error("--gauges needs a folder");
        invocation.gauges_dir = argv[++i];
      } else if (arg.starts_with("--gauges=")) {
        invocation.gauges_dir = arg.substr(9);
      } else if (command.empty()) {
        command = arg;
      } else {
        invocation.args.push_back(arg);
      }
    }
    if (command.empty()) {
      print_usage(std::cerr);
      return 2;
    }
    if (invocation.gauges_dir.empty()) invocation.gauges_dir = host::default_gauges_dir();
    for (const cli::Command& known : cli::kCommands) {
      if (known.name == command) return known.run(invocation);
    }
    throw std::runtime_error("unknown command \"" + host::excerpt(command) + "\" (try panel --help)");
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "panel: " << error.what() << "\n";
    return 1;
  }
}
