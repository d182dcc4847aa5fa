// `panel serve`: the live panel in the browser.
//
//   panel serve [--panel FILE] [--flight FILE | --feed flightgear[:HOST:PORT]] [--record FILE]
//               [--bind ADDRESS] [--port N] [--rate N] [--allow-host NAME]... [--watch] [--bindings FILE]
//
// Loads the panel's modules, flies the built-in default flight (or a flight
// file, or the state of a running FlightGear: --feed) at the update rate and
// serves the page; prints the URL to open. It
// listens on the loopback address unless --bind says otherwise, and runs
// until interrupted (Ctrl-C). Beyond loopback the URL carries the access key
// the page needs, printed this once; --allow-host names another Host the
// page may be reached by. --record writes what the panel is fed, update by
// update, to a flight file that --flight flies again. With --watch a module
// file replaced in the gauges folder (a gauge rebuilt) is swapped in while
// the panel flies, and a file that is refused is told on the page and on
// standard error. --bindings gives the page a file of bindings of keys and
// gamepad controls to knobs, clicks and key events (bindings.h).
#include <pthread.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "host/aircraft/default_flight.h"
#include "host/drawing/layout.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/recorder.h"
#include "host/flightgear/feed_source.h"
#include "host/live/bindings.h"
#include "host/live/live.h"
#include "host/live/live_server.h"
#include "host/sources/flight_source.h"

namespace cli {
namespace {

constexpr const Command& kCommand = command_named("serve");

}  // namespace

int serve_command(const Invocation& invocation) {
  std::string panel_file, flight_file, feed, record_file, bindings_file, address = "127.0.0.1",
                                                                         port_text = "8080", rate_text = "18";
  std::vector<std::string> allowed_hosts;
  bool watch = false;
  read_options(invocation.args,
               {{"--panel", &panel_file},
                {"--flight", &flight_file},
                {"--feed", &feed},
                {"--record", &record_file},
                {"--bindings", &bindings_file},
                {"--bind", &address},
                {"--port", &port_text},
                {"--rate", &rate_text},
                {.name = "--allow-host", .values = &allowed_hosts},
                {.name = "--watch", .flag = &watch}},
               kCommand);
  const int port = whole_number(port_text, "--port", 0, 65535);
  const int rate = whole_number(rate_text, "--rate", 1, 100);
  if (panel_file.empty()) panel_file = default_panel();
  // Read before anything starts, so that a fault in it is told at once.
  std::vector<host::live::Binding> bindings;
  if (!bindings_file.empty()) bindings = host::live::read_bindings(bindings_file);

  host::live::Options options;
  options.host.gauges_dir = invocation.gauges_dir;
  options.layout = host::read_layout(panel_file);
  options.rate = rate;
  options.watch = watch;
  options.log = &std::cerr;
  // The source of state: a running FlightGear, or a flight played with the sim model.
  std::shared_ptr<host::flightgear::Feed> live_feed;
  std::string source;
  double sea_level_pressure = host::flight::Flight{}.sea_level_pressure;  // what a recording reads 74 against
  if (!feed.empty()) {
    if (!flight_file.empty())
      throw std::runtime_error("--flight and --feed cannot go together (" + usage(kCommand) + ")");
    live_feed = std::make_shared<host::flightgear::Feed>(host::flightgear::parse_feed(feed));
    options.source = std::make_unique<host::FeedSource>(live_feed);
    source =
        "fed by FlightGear at " + live_feed->address().host + ":" + std::to_string(live_feed->address().port);
  } else {
    // The built-in flight comes with the path its aircraft flies; a flight file without one.
    const bool built_in = flight_file.empty();
    host::flight::Flight flight = built_in ? host::flight::default_flight() : host::flight::load(flight_file);
    source = flight.name + " flight";
    sea_level_pressure = flight.sea_level_pressure;
    options.source = std::make_unique<host::FlightSource>(
        std::move(flight), built_in ? host::flight::default_path() : std::vector<host::flight::Position>{});
  }
  if (!record_file.empty()) {
    options.recorder = std::make_unique<host::flight::Recorder>(
        record_file,
        host::flight::Recorder::Settings{.description = "Recorded by panel serve (" + source + ")",
                                         .sea_level_pressure = sea_level_pressure});
  }

  // Ctrl-C and termination are taken by one thread, which stops the server;
  // every other thread is started with them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  host::live::Session session(std::move(options));
  for (const std::string& line : session.problems()) std::cerr << "panel: " << line << "\n";
  host::live::Server server(session, host::live::default_web_dir());
  server.bind(address, port);
  for (const std::string& name : allowed_hosts) server.allow_host(name);
  server.set_bindings(std::move(bindings));
  if (live_feed) live_feed->start();  // its threads too keep the stop signals blocked
  session.start();

  const bool loopback = server.access_key().empty();
  std::cout << "Serving the panel (" << source << ") at " << server.url() << "\n";
  if (!loopback) std::cout << "Listening on " << address << ": other machines can reach this panel.\n";
  if (!record_file.empty())
    std::cout << "Recording what the panel is fed to " << record_file
              << " (written every few seconds and at the end).\n";
  if (watch)
    std::cout << "Watching the modules in " << invocation.gauges_dir
              << ": a module rebuilt there is swapped in while the panel flies.\n";
  std::cout << "Press Ctrl-C to stop." << std::endl;

  // It sleeps until a signal comes: a server that stops on its own, or
  // fails to start, sends it one, so that it is joined either way and the
  // failure reaches the user as one line.
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });
  const auto wake_stopper = [&stopper] {
    pthread_kill(stopper.native_handle(), SIGINT);  // (stopped by a signal: it has ended already)
    stopper.join();
  };
  try {
    server.serve();
  } catch (...) {
    wake_stopper();
    throw;
  }
  wake_stopper();
  session.stop();
  if (live_feed) live_feed->stop();
  std::cout << "Stopped." << std::endl;
  return 0;
}

}  // namespace cli
