/*
 * Turns the words after a command into values in the caller's variables. read_options matches each
 * word exactly against the option table and writes through its pointers, stopping with an
 * exception at the first word it cannot place, so earlier options are already stored by then.
 * Values stay plain text; whole_number converts the numeric ones.
 */
#include "cli/options.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "host/core/host.h"
#include "support/text/excerpt.h"

namespace cli {

void read_options(const std::vector<std::string>& args, std::initializer_list<Option> options,
                  const Command& command) {
  const bool listed = std::ranges::all_of(options, [&](const Option& option) {
    return std::ranges::any_of(command.options,
                               [&](const OptionHelp& help) { return help.name == option.name; });
  });
  // The equal count covers the other direction: with distinct names, a listed option missing from
  // `options` makes the sizes differ.
  if (!listed || options.size() != command.options.size())
    throw std::logic_error("panel " + std::string(command.name) + " reads other options than its help lists");
  const std::string usage = cli::usage(command);
  for (size_t i = 0; i < args.size(); ++i) {
    const Option* known = nullptr;
    for (const Option& option : options) {
      if (args[i] == option.name) known = &option;
    }
    if (known == nullptr)
      throw std::runtime_error("unknown argument \"" + host::excerpt(args[i]) + "\" (" + usage + ")");
    if (known->flag != nullptr) {
      *known->flag = true;
      continue;
    }
    // The next word is taken as the value whatever it looks like: `--out --overlay` stores
    // "--overlay".
    if (i + 1 >= args.size()) throw std::runtime_error(args[i] + " needs a value (" + usage + ")");
    if (known->values != nullptr)
      known->values->push_back(args[++i]);
    else
      *known->value = args[++i];
  }
}

int whole_number(const std::string& text, std::string_view option, int low, int high) {
  size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stol stops at the first character it cannot read: "12x" gives used 2 against size 3 and is
  // refused.
  if (used != text.size() || value < low || value > high)
    throw std::runtime_error(std::string(option) + " needs a whole number from " + std::to_string(low) +
                             " to " + std::to_string(high) + ", got \"" + host::excerpt(text) + "\"");
  return static_cast<int>(value);
}

std::string usage(const Command& command) {
  return "usage: panel " + std::string(command.name) + " " + std::string(command.args);
}

std::string default_panel() {
  return (std::filesystem::path(host::default_gauges_dir()).parent_path() / "panels" / "default.cfg")
      .string();
}

}  // namespace cli
