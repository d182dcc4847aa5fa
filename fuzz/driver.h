// Drives gauge modules through the real host with arbitrary input bytes, the
// way a hostile simulator would: any token value (NaN, infinities, huge and
// denormal numbers, every nibble pattern of an integer token), any named
// variable value, service ids in any order, clicks on every rectangle with
// repeats, and many cycles. After every step it checks what the host can see
// of a module's behaviour. The libFuzzer target (panel_fuzz) and the
// regression test of the normal suite both run inputs through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"

namespace fuzz {

// A module broke one of the rules the host relies on; the message says which
// rule, which module and which step of the input.
struct Violation : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The key events (id and value) a module's definition can send, as its
// description lists them; empty for a module that sends none. Throws
// Violation for a module this table does not know, so that a new module
// cannot be fuzzed without saying what it may send.
using KeyEventSet = std::set<std::pair<uint32_t, int32_t>>;
const KeyEventSet& allowed_key_events(const std::string& module);

// The modules built into `gauges_dir` (every <Module>.so), sorted by name.
std::vector<std::string> built_modules(const std::string& gauges_dir);

struct DriveOptions {
  std::string gauges_dir;
  std::string sound_library;         // the build's GaugeSound library
  std::vector<std::string> modules;  // what an input may choose from (one: always that one)
  // Called with the host and its modules still loaded, after the last step
  // of an input (the fuzzer collects the modules' coverage counters here).
  std::function<void(host::Host&)> before_unload;
  // What a module may send; empty: allowed_key_events.
  std::function<const KeyEventSet&(const std::string&)> key_events;
};

// Runs one input: a fresh host loads the module the input picks (with the
// utility module of the gauges folder beside it when the input asks, so that
// named variables are shared), the input's steps run with checks after each, and the host goes,
// unloading every module; a module that stays mapped after that is a
// violation too, since the next input must start from a freshly loaded one.
// Throws Violation.
void drive(const uint8_t* data, size_t size, const DriveOptions& options);

}  // namespace fuzz
