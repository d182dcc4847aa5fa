// Scenario files: headless, deterministic runs of a set of modules.
//
//   {"modules": ["Veltrix_parkbrake"], "sound": true, "sim": false,
//    "steps": [{"set": {"323": 25001}}, {"cycle": 1}, {"dump": "pulled"}]}
//
// Steps: set (token values), named (named variables), cycle (N cycles),
// click (a child rectangle by 1-based index, with repeats), click_at (the hit
// test in gauge pixels), service (one raw service call), dump (one JSON
// line of what the last cycle left) and fly (seconds of the scenario's
// "flight", a flight file played update by update at "rate" a second, or
// "end"; played by the flight source that plays it on the page, which with
// "sim": true answers the key events as the page does). With
// "expect_events" the key events the gauges send must be the flight's, in
// order, all of them up to where the scenario flies.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "host/core/host.h"

namespace host {

// The largest scenario file read (a regular file, or a stream read so far).
constexpr uint64_t kScenarioFileLimit = uint64_t{16} << 20;

// Runs the scenario in `json_text`, writing one line per dump to `out`. The
// options give the gauges folder and the sound library; the scenario's
// "sound" and "sim" replace theirs. The whole scenario is checked before the
// first step runs; bad input (a key given twice in one object among it)
// throws UsageError or LoadError with a one-line message.
void run_scenario(const std::string& json_text, const HostOptions& options, std::ostream& out);

// Runs a scenario as run_scenario does, but keeps the host: `before_start`
// is called once the host exists, to load further modules (a panel's) ahead
// of the scenario's own (which are then loaded only if still missing); the
// host is returned after the last step, started and not killed, so that what
// the last cycle left can be drawn.
std::unique_ptr<Host> run_scenario_kept(const std::string& json_text, const HostOptions& options,
                                        const std::function<void(Host&)>& before_start, std::ostream& out);

// The same for a scenario file; messages start with the file's name.
void run_scenario_file(const std::string& path, const HostOptions& options, std::ostream& out);
std::unique_ptr<Host> run_scenario_file_kept(const std::string& path, const HostOptions& options,
                                             const std::function<void(Host&)>& before_start,
                                             std::ostream& out);

}  // namespace host
