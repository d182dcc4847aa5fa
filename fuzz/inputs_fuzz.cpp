// The libFuzzer target for the files the host reads: the input's first byte
// picks scenario text, a panel layout, a bitmap file, a module's bitmap list
// or a flight, and the rest is that file. Whatever it holds, the reader either
// accepts it or refuses it with its own error of one short line; anything
// else (another exception, a message of several lines or thousands of
// characters, a sanitizer report) aborts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/flight_files/flight_reader.h"
#include "host/flight_files/player.h"
#include "host/scenario/scenario.h"
#include "support/bitmaps/bmp.h"

namespace {

std::string temp_file;  // the bitmap and list readers take a path

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "panel_fuzz_inputs: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

void check_message(const char* what, const std::string& message) {
  if (message.find('\n') != std::string::npos || message.size() > 600)
    stop(std::string(what) + " refused its input with more than one short line: " + message.substr(0, 600));
}

void read_file(uint8_t kind, const std::string& text) {
  switch (kind % 5) {
    case 0: {
      // No modules to load: the whole scenario is read and checked before
      // its modules load, and a step of a million cycles stays quick.
      host::HostOptions options{.gauges_dir = "/nonexistent", .sound = false};
      std::ostringstream out;
      host::run_scenario(text, options, out);
      break;
    }
    case 1: host::parse_layout(text, "fuzz.cfg"); break;
    case 2:
    case 3: {
      std::ofstream(temp_file, std::ios::binary | std::ios::trunc) << text;
      if (kind % 5 == 2) {
        art::read_bmp(temp_file);
      } else {
        art::read_bitmap_list(temp_file);
      }
      break;
    }
    case 4: {
      // A flight that reads is played for a while, through its loop.
      host::flight::Player player(host::flight::parse(text, "fuzz.flight.json"));
      host::Host host({.gauges_dir = "/nonexistent", .sound = false});
      player.restart(host);
      const double step = player.flight().duration / 7;
      for (int i = 0; i < 20; ++i) {
        player.advance(host, step);
        player.write(host);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  temp_file = "/tmp/panel_fuzz_inputs_" + std::to_string(getpid());
  std::atexit([] { std::remove(temp_file.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    read_file(data[0], text);
  } catch (const host::UsageError& error) {
    check_message("the scenario runner", error.what());
  } catch (const host::LoadError& error) {
    check_message("the scenario runner", error.what());
  } catch (const host::LayoutError& error) {
    check_message("the layout reader", error.what());
  } catch (const art::BmpError& error) {
    check_message("the bitmap reader", error.what());
  } catch (const host::flight::FlightError& error) {
    check_message("the flight reader", error.what());
  } catch (const std::exception& error) {
    stop(std::string("an error of no known kind: ") + error.what());
  }
  return 0;
}
