// The subcommands of the `panel` command line. Each one lives in its own
// file; to add one, declare its function here and add a row to kCommands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What every command gets: the gauges folder (from --gauges or the default
// beside the executable) and its own arguments after the command name.
struct Invocation {
  std::string gauges_dir;
  std::vector<std::string> args;
};

// Each returns the exit status; bad input throws (std::runtime_error) with a
// one-line message, which main prints to standard error.
int run_command(const Invocation& invocation);
int describe_command(const Invocation& invocation);
int render_command(const Invocation& invocation);
int bench_command(const Invocation& invocation);
int serve_command(const Invocation& invocation);
int check_flight_command(const Invocation& invocation);

struct Command {
  std::string_view name;
  std::string_view args;     // for the help text
  std::string_view summary;  // likewise
  int (*run)(const Invocation&);
};

inline constexpr Command kCommands[] = {
    {"run", "SCENARIO.json", "run a scenario headlessly and print its dumps", run_command},
    {"describe", "MODULE", "print a module's static definition as JSON", describe_command},
    {"render", "[--panel F|--gauge M] [--overlay] --out F.png", "draw the panel or one gauge as a PNG",
     render_command},
    {"bench", "[--panel F] [--frames N] [--json]", "time the per-frame work against floors", bench_command},
    {"serve", "[--panel F] [--flight F] [--bind A] [--port N] [--watch]",
     "show the live panel in the browser", serve_command},
    {"check-flight", "[FLIGHT.json]", "check that a flight (default: the built-in one) agrees with itself",
     check_flight_command},
};

}  // namespace cli
