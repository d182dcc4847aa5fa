// What the module tests share: a host holding the gauge under test (and the
// modules it works with, loaded in their order), with the few ways every test
// drives it (tokens set, a cycle run) and reads it (an element, its text,
// what shows). Each module's test derives its fixture from GaugeTest and
// adds only what is its own: the tokens it powers up with, the helpers of
// its elements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"

namespace gauge_test {

using Tokens = std::vector<std::pair<uint32_t, double>>;

// The avionics powered: what most gauges need to show anything.
inline const Tokens kAvionicsOn = {{host::token::kAvionicsPower, 1}};

// The modules a test loads: the gauge under test, after `before` and before
// `after`. `sound` false makes the GaugeSound library unavailable. `on_start`
// holds the tokens the fixture sets once the host has started (most often
// the avionics power a gauge needs to show anything).
struct Modules {
  const char* gauge;
  bool sound = true;
  std::vector<std::string> before = {};
  std::vector<std::string> after = {};
  Tokens on_start = {};
};

// How the host finds the modules of this build.
inline host::HostOptions module_options(bool sound = true) {
  return {.gauges_dir = GAUGES_DIR, .sound = sound};
}

// A host with the modules loaded, not yet started.
class GaugeHost {
 public:
  explicit GaugeHost(const Modules& modules) : host(module_options(modules.sound)), gauge(load(modules)) {}

  // Sets the tokens, in order.
  void set(std::initializer_list<std::pair<uint32_t, double>> tokens) { set_each(tokens); }
  template <typename Pairs>
  void set(const Pairs& tokens) {
    set_each(tokens);
  }
  // Sets the tokens and runs one cycle.
  void show(std::initializer_list<std::pair<uint32_t, double>> tokens) {
    set_each(tokens);
    host.cycle();
  }
  template <typename Pairs>
  void show(const Pairs& tokens) {
    set_each(tokens);
    host.cycle();
  }

  // The gauge's element at 1-based chain position `i`, and its text.
  host::ElementState& element(int i) { return gauge.elements.at(i - 1); }
  const std::string& text(int i) { return element(i).text; }
  bool shown(int i) { return !element(i).hidden(); }
  // The chain positions of the elements not hidden now.
  std::set<int> shown() {
    std::set<int> drawn;
    for (const host::ElementState& e : gauge.elements)
      if (!e.hidden()) drawn.insert(e.index);
    return drawn;
  }

  host::Host host;
  host::Gauge& gauge;

 private:
  host::Gauge& load(const Modules& modules) {
    for (const std::string& name : modules.before) host.load(name);
    host::Gauge& loaded = host.load(modules.gauge);
    for (const std::string& name : modules.after) host.load(name);
    return loaded;
  }
  template <typename Pairs>
  void set_each(const Pairs& tokens) {
    for (const auto& [token, value] : tokens) host.set_token(token, value);
  }
};

// The fixture: the host started before each test, then the modules'
// `on_start` tokens set.
class GaugeTest : public ::testing::Test, public GaugeHost {
 protected:
  explicit GaugeTest(const Modules& modules) : GaugeHost(modules), on_start_(modules.on_start) {}
  explicit GaugeTest(const char* gauge) : GaugeTest(Modules{.gauge = gauge}) {}

  void SetUp() override {
    host.start();
    set(on_start_);
  }

 private:
  Tokens on_start_;
};

}  // namespace gauge_test
