// Reading a command's options: `--name VALUE` and `--flag`, each error one
// line that ends with the command's usage.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace cli {

// An option the command knows: one that takes a value writes it to `value`
// (or adds it to `values`, for an option that may be given again), a flag
// sets `flag`.
struct Option {
  std::string_view name;
  std::string* value = nullptr;
  bool* flag = nullptr;
  std::vector<std::string>* values = nullptr;
};

// Reads `args` for `command`; throws std::runtime_error for an option without
// its value or an argument the command does not know. `options` must be the
// options the command's help lists, no more and no fewer (std::logic_error
// otherwise, before any argument is read), so the help cannot leave one out.
void read_options(const std::vector<std::string>& args, std::initializer_list<Option> options,
                  const Command& command);

// `text` as a whole number from `low` to `high`, or a one-line error naming
// the option.
int whole_number(const std::string& text, std::string_view option, int low, int high);

// The panel layout a command uses when none is given: the one that comes
// with the program, panels/default.cfg beside its own gauges folder,
// wherever --gauges finds the modules.
std::string default_panel();

}  // namespace cli
