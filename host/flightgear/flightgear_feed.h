// The live feed from a running FlightGear: the simulator state comes from
// FlightGear's property tree instead of a scripted flight, and the key events
// the gauges send become the property writes (or cockpit button presses) that
// the pilot's action makes in FlightGear.
//
// Transport: FlightGear's HTTP interface alone (fgfs --httpd=PORT). At
// connection the feed hands FlightGear a small Nasal timer that joins every
// property the panel reads into one line of tab-separated numbers at every
// FlightGear frame (/sim/panel-feed/line); the feed's network thread reads
// that one property over a kept-alive connection as fast as FlightGear
// answers, at most `rate` times a second, and writes with
// POST /json/<path> {"value": v} or runs the aircraft's own button functions
// through /run.cgi. The cycle thread only takes the latest values, under a
// small lock, and hands events over; it never waits for the network. Every
// reply is bounded in size and in time (kReplyLimits), whatever FlightGear
// sends, and the feed's state follows the clock: no new line for
// `lost_after` seconds is lost, whatever the network threads are waiting on.
// Every time the feed keeps (the state, the reply deadline, the pauses
// between reads and before a new connection) is read from one Clock, the
// steady clock unless a test hands in its own.
//
// The tables (flightgear_tables.h) say, for every token a gauge reads, which
// FlightGear property it comes from, in which unit and with which conversion,
// and for every key event which write it makes; the protocol
// (flightgear_protocol.h) reads the line and plans the writes; this file's
// Feed runs the threads. FeedSource (feed_source.h) makes it the panel's
// source of state.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/core/clock.h"
#include "host/flightgear/flightgear_protocol.h"
#include "host/flightgear/flightgear_tables.h"

namespace host::flightgear {

enum class State { kConnecting, kLive, kLost };
const char* state_name(State state);  // "connecting", "live", "lost"

struct Address {
  std::string host = "127.0.0.1";
  int port = 5400;
};
// "flightgear", "flightgear:HOST:PORT"; throws std::runtime_error with a one-line message.
Address parse_feed(const std::string& text);

// What the feed takes of one reply from FlightGear at most. A reply beyond
// them (a body or headers that do not end, a reply that drips) is cut off,
// its connection closed and the request counted as a failure; a line of
// FlightGear's is about 2 KB and comes within milliseconds.
struct ReplyLimits {
  size_t header_bytes;                 // status line and headers together
  size_t body_bytes;                   // with a length or chunked
  std::chrono::milliseconds deadline;  // the whole exchange, from connecting to the last byte
};
inline constexpr ReplyLimits kReplyLimits{size_t{16} * 1024, size_t{64} * 1024,
                                          std::chrono::milliseconds(2000)};

struct Counters {
  uint64_t replies = 0;    // good lines taken
  uint64_t malformed = 0;  // replies counted and dropped
  uint64_t failures = 0;   // requests that got no answer, or one beyond kReplyLimits
  uint64_t writes = 0;     // writes FlightGear accepted
  uint64_t write_failures = 0;
};

// The feed: a network thread that keeps the latest line, and a writer
// thread that carries out the key events' writes. The cycle thread calls
// latest() and send(); neither waits for the network. stop() returns within
// a fraction of a second whatever FlightGear does: a request under way is
// abandoned.
class Feed {
 public:
  // `rate`: reads per second at most. `lost_after`: seconds without a new
  // good line after which a live feed is lost. `clock` outlives the feed.
  explicit Feed(Address address, double rate = 30, double lost_after = 2.0,
                const Clock& clock = steady_clock());
  ~Feed();
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  void start();
  void stop();

  // Connecting until the first good line; then live while the newest line
  // is younger than `lost_after`, else lost. Read from the clock, so a
  // reader stuck in a reply cannot keep the feed live.
  State state() const;
  Counters counters() const;
  const Address& address() const { return address_; }

  // The latest good line and its number (0 while none came yet; counts up
  // with every new line).
  std::pair<uint64_t, Line> latest() const;

  // Hands a key event over: its writes go to FlightGear on the writer
  // thread. Returns the control's name, or null for an event without a
  // counterpart (the caller logs it).
  const char* send(uint32_t event, int32_t value);

 private:
  void read_loop();
  void write_loop();

  Address address_;
  double rate_;
  double lost_after_;
  const Clock& clock_;
  std::atomic<bool> stopping_{false};
  // When the newest line came (ticks of clock_), kNoLineYet before the first.
  static constexpr Clock::duration::rep kNoLineYet = std::numeric_limits<Clock::duration::rep>::min();
  std::atomic<Clock::duration::rep> line_arrived_{kNoLineYet};

  mutable std::mutex latest_mutex_;
  Line latest_;
  uint64_t sequence_ = 0;
  Counters counters_;  // under latest_mutex_

  std::mutex writes_mutex_;
  std::condition_variable writes_ready_;
  std::vector<uint32_t> pending_events_;

  // The counter of the newest line (reader thread only), kept when the
  // mirror is given again and when the feed starts again: a stale line left
  // in FlightGear's tree is never taken for a new one.
  double last_counter_ = std::numeric_limits<double>::quiet_NaN();

  std::thread reader_;
  std::thread writer_;
};

}  // namespace host::flightgear
