// Where the panel's state comes from: the played flight with its sim model,
// the FlightGear feed, or any other source (a recording, another simulator)
// as one more implementation. The live session drives its source through
// this interface alone, at fixed points of each update:
//
//   restart   on the pilot's Restart, and once before the first update
//   advance   flight time moves on (not while paused), before write
//   write     the state into the host's tokens, before each cycle
//   answer    each key event, as the module sends it (during a click or the
//             cycle), so that what it changes is read by the same update
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/host.h"

namespace host {

// The source's state as the page's bar shows it, after each update.
struct SourceStatus {
  double time = 0;         // seconds of flight time (0 for a source without one)
  std::string phase;       // what the bar shows
  std::string connection;  // "connecting", "live" or "lost" for a linked simulator; empty without a link
};

// A named part of a played flight, from `time` on, as the page marks it.
struct SourcePhase {
  double time;
  std::string name;
};

// What the source is, for the page: its name, a line about it, and for a
// played flight its length and phases.
struct SourceInfo {
  std::string name;  // "default", a flight file's name, "FlightGear 127.0.0.1:5400"
  std::string description;
  double duration = 0;  // seconds until a played flight starts over; 0: no end
  std::vector<SourcePhase> phases;  // by time
};

class StateSource {
 public:
  virtual ~StateSource() = default;
  virtual void restart(Host& host) = 0;
  virtual void advance(Host& host, double seconds) = 0;
  virtual void write(Host& host) = 0;
  // Acts on a key event the pilot's control sent with `value`.
  virtual void answer(Host& host, uint32_t event, int32_t value) = 0;
  // The control's name of an event this source answers; null for one it
  // ignores (logged without a role).
  virtual const char* role(uint32_t event) const = 0;
  virtual SourceStatus status() const = 0;
  virtual SourceInfo info() const = 0;
  // Whether the token's value at the last write is a stand-in (a linked
  // simulator without a counterpart for it) rather than the source's own.
  virtual bool defaulted(uint32_t /*token*/) const { return false; }
};

// The host's answer to each key event, as the module sends it (during a
// click or the cycle): the source's, so that the sim model's change is read
// by the same update and the feed's write leaves at once, both at one point.
// Install it with host.set_key_event_sink(std::make_unique<SourceAnswers>(host, source)).
class SourceAnswers : public KeyEventSink {
 public:
  SourceAnswers(Host& host, StateSource& source) : host_(host), source_(source) {}
  void on_key_event(uint32_t id, int32_t value) override { source_.answer(host_, id, value); }

 private:
  Host& host_;
  StateSource& source_;
};

}  // namespace host
