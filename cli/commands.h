// The subcommands of the `panel` command line. Each one lives in its own
// file; to add one, declare its function here and add a row to kCommands.
#pragma once

#include <iosfwd>
#include <span>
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

// One option of a command, for the help text: its name, the value it takes
// (empty for a flag) and what it does. The command reads exactly these
// (read_options refuses to read one its row does not list).
struct OptionHelp {
  std::string_view name;
  std::string_view value;
  std::string_view summary;
};

inline constexpr OptionHelp kRenderOptions[] = {
    {"--panel", "FILE",
     "the panel layout to draw (default: the panels/default.cfg that comes with the program)"},
    {"--window", "N", "draw window N of the layout, counted from 0 (default: 0)"},
    {"--gauge", "MODULE", "draw this one gauge instead of the panel"},
    {"--scenario", "FILE", "run this scenario's steps first and draw what its last cycle left"},
    {"--scale", "S", "draw at S times the layout size, from 1/16 (0.0625) to 16 (default: 1)"},
    {"--overlay", "", "draw each gauge's definition over it: element boxes, pivots, click rectangles"},
    {"--out", "FILE.png", "where to write the picture (required)"},
};
inline constexpr OptionHelp kBenchOptions[] = {
    {"--panel", "FILE",
     "the panel layout to time (default: the panels/default.cfg that comes with the program)"},
    {"--frames", "N", "frames per figure, from 1 to 100000 (default: 200)"},
    {"--screen", "",
     "also measure a real panel serve with one page in headless Chromium at 1920 x 1080 and 3840 x 2160"},
    {"--json", "", "print the figures as JSON instead of a table"},
};
inline constexpr OptionHelp kServeOptions[] = {
    {"--panel", "FILE",
     "the panel layout to show (default: the panels/default.cfg that comes with the program)"},
    {"--flight", "FILE", "play this flight file (default: the built-in flight)"},
    {"--feed", "flightgear[:HOST:PORT]", "follow a running FlightGear instead of a flight"},
    {"--record", "FILE", "write what the panel is fed, update by update, to a flight file"},
    {"--bind", "ADDRESS", "the address to listen on (default: 127.0.0.1)"},
    {"--port", "N", "the port to listen on, 0 for any free one (default: 8080)"},
    {"--rate", "N", "updates a second, from 1 to 100 (default: 18)"},
    {"--allow-host", "NAME", "another Host name the page may be reached by (may be given again)"},
    {"--watch", "", "swap in a module whose file is replaced in the gauges folder"},
    {"--bindings", "FILE", "the keys, buttons and axes of encoders and button boxes (a bindings file)"},
};

struct Command {
  std::string_view name;
  std::string_view args;  // the usage line after the name
  std::string_view summary;
  std::span<const OptionHelp> options;
  int (*run)(const Invocation&);
};

inline constexpr Command kCommands[] = {
    {"run", "SCENARIO.json", "run a scenario headlessly and print its dumps", {}, run_command},
    {"describe", "MODULE", "print a module's static definition as JSON", {}, describe_command},
    {"render",
     "[--panel FILE [--window N] | --gauge MODULE] [--scenario FILE] [--scale S] [--overlay] --out FILE.png",
     "draw the panel or one gauge as a PNG", kRenderOptions, render_command},
    {"bench", "[--panel FILE] [--frames N] [--screen] [--json]", "time the per-frame work against floors",
     kBenchOptions, bench_command},
    {"serve",
     "[--panel FILE] [--flight FILE | --feed flightgear[:HOST:PORT]] [--record FILE] [--bind 127.0.0.1] "
     "[--port 8080] [--rate 18] [--allow-host NAME]... [--watch] [--bindings FILE]",
     "show the live panel in the browser", kServeOptions, serve_command},
    {"check-flight",
     "[FLIGHT.json]",
     "check that a flight (default: the built-in one) agrees with itself",
     {},
     check_flight_command},
};

// The command named `name`, found when the program is compiled.
consteval const Command& command_named(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return command;
  }
  throw "no such command";
}

// "usage: panel NAME ARGS", the line every error of the command ends with.
std::string usage(const Command& command);

// The help text: every command with its usage line and summary, and every
// option of every command, one line each.
void print_help(std::ostream& out, const std::string& default_gauges_dir);

}  // namespace cli
