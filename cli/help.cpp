/*
 * Builds the help text from kCommands in two passes, one to measure the option column and one to
 * print, so a new table row needs no change here.
 */
#include <algorithm>
#include <ostream>

#include "cli/commands.h"

namespace cli {

void print_help(std::ostream& out, const std::string& default_gauges_dir) {
  out << "usage: panel [--gauges DIR] COMMAND ARGS...\n";
  // Shared by all commands so their summaries line up; "--feed flightgear[:HOST:PORT]" sets it to
  // 6 + 1 + 22 = 29.
  size_t width = 0;
  for (const Command& command : kCommands) {
    for (const OptionHelp& option : command.options)
      width = std::max(width, option.name.size() + 1 + option.value.size());
  }
  auto row = [&](std::string left, std::string_view summary) {
    // resize() would cut a longer text, and "--gauges DIR" was not measured above.
    left.resize(std::max(width, left.size()), ' ');
    out << "    " << left << "  " << summary << "\n";
  };
  for (const Command& command : kCommands) {
    out << "\npanel " << command.name << " " << command.args << "\n  " << command.summary << "\n";
    for (const OptionHelp& option : command.options)
      row(std::string(option.name) + " " + std::string(option.value), option.summary);
  }
  out << "\nbefore the command:\n";
  row("--gauges DIR", "where the <Module>.so files are (default: " + default_gauges_dir + ")");
}

}  // namespace cli
