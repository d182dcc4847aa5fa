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
//
// The tables (flightgear_feed.cpp) say, for every token a gauge reads, which
// FlightGear property it comes from, in which unit and with which conversion,
// and for every key event which write it makes.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace host {

class Host;

namespace flightgear {

// One token and where FlightGear keeps it. `properties` holds up to three
// property paths (null after the last); a row without any has no counterpart
// in FlightGear and the token keeps `fallback`. `convert` gets the
// properties' values in order, each already a number (booleans 0 or 1), and
// returns the value in the token's unit and sign (token_table.h).
// When FlightGear lacks one of the row's properties (an aircraft without that
// system), the token also keeps `fallback`.
struct Reading {
  uint32_t token;  // what it means: token::find(token)
  std::array<const char*, 3> properties;
  const char* unit;  // FlightGear's unit and sign, then the token's, for readers of the table
  double (*convert)(const double* values);
  double fallback;
};

// Every token that a gauge reads, except the host's own: the update counter
// (token 1, counted by the feed at every update) and the avionics and
// navigation power (769, 773, the viewer's master switch).
std::span<const Reading> readings();

// What a key event does in FlightGear.
enum class Action {
  kToggle,      // property = 1 when it is 0, else 0
  kStep,        // property += step, limited to [low, high]
  kStepWrap,    // property += step, wrapping in [low, high) (degrees)
  kCopy,        // property = the value of `other`
  kSwap,        // exchange property and `other` (active and standby frequency)
  kMegahertz,   // standby frequency's whole megahertz += step, wrapping in [low, high]
  kKilohertz,   // its fraction by step kHz, wrapping within the megahertz
  kDigit,       // decimal digit `digit` (0 the units) of the property += step, wrapping in [0, high]
  kButton,      // run `script`: the aircraft's own button, as a click in FlightGear's cockpit does
  kButtonWhen,  // run `script` only when `other` reads `when` (switch on / switch off)
};

struct Command {
  uint32_t event;  // its row in the key event table names the control
  Action action;
  const char* property = nullptr;
  const char* other = nullptr;
  int digit = 0;
  // The stepping actions take the step and range of the event's row, in the
  // token's unit; `unit` is one of FlightGear's units in the token's (a
  // trim's full travel, for FlightGear's -1 … 1).
  double unit = 1;
  double when = 0;  // kButtonWhen: the value `other` reads when the button is run
  const char* script = nullptr;
  // Written in place of `property` when the aircraft lacks that one (an
  // aircraft's own handle first, FlightGear's generic control after).
  const char* or_else = nullptr;
};

// Every key event that has a counterpart in FlightGear, ordered by event.
std::span<const Command> commands();
const Command* find_command(uint32_t event);

// The properties the feed reads, in line order: every reading's properties
// and every command's property and `other`, each once. Index i of a parsed
// line is properties()[i].
const std::vector<std::string>& properties();

// One parsed line: a value per property, NaN where FlightGear lacks it.
using Line = std::vector<double>;

// Parses the JSON reply of GET /json/sim/panel-feed/line: the line's first
// field is the mirror's frame counter, then one field per property (a
// number, or "-" for a property FlightGear lacks). Anything else (not JSON,
// no string value, a wrong number of fields, a field that is no number) is
// malformed: nullopt, and the caller counts it.
std::optional<std::pair<double, Line>> parse_reply(std::string_view body);

// The token values of a line, by the readings table (tokens without a
// counterpart, or whose property FlightGear lacks, get their fallback).
std::vector<std::pair<uint32_t, double>> token_values(const Line& line);

// The Nasal program the feed gives FlightGear at connection: it (re)starts
// the timer that writes the line.
std::string mirror_script();

// What a key event makes FlightGear do, worked out from the latest line.
struct Write {
  std::string property;  // POST /json/<property> {"value": value}; empty for a script
  double value = 0;
  std::string script;  // Nasal, run through /run.cgi?value=nasal
};
// The writes for `event` (none for events without a counterpart, or when the
// property it starts from is unknown yet).
std::vector<Write> plan(uint32_t event, const Line& line);

// Binary-coded radio words, as the radio stack decodes them.
uint32_t bcd_frequency(double megahertz);      // 118.95 -> 0x1895 (the leading 1 implied)
uint32_t bcd_code(double code);                // 1200 -> 0x1200 (four digits)
uint32_t bcd_adf_main(double kilohertz);       // 1350.5 -> 0x0350 (hundreds, tens, units)
uint32_t bcd_adf_extension(double kilohertz);  // 1350.5 -> 0x0105 (thousands, tenths)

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
  // good line after which a live feed is lost.
  explicit Feed(Address address, double rate = 30, double lost_after = 2.0);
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

  // Writes the state into the host: the token values of the latest line
  // (nothing while none came yet) and the update counter (token 1) one up.
  void write(Host& host);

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
  std::atomic<bool> stopping_{false};
  // When the newest line came (steady clock ticks), kNoLineYet before the first.
  static constexpr std::chrono::steady_clock::rep kNoLineYet =
      std::numeric_limits<std::chrono::steady_clock::rep>::min();
  std::atomic<std::chrono::steady_clock::rep> line_arrived_{kNoLineYet};

  mutable std::mutex latest_mutex_;
  Line latest_;
  uint64_t sequence_ = 0;
  Counters counters_;  // under latest_mutex_

  std::mutex writes_mutex_;
  std::condition_variable writes_ready_;
  std::vector<uint32_t> pending_events_;

  double counter_ = 0;  // token 1: cycle thread only
  // The counter of the newest line (reader thread only), kept when the
  // mirror is given again and when the feed starts again: a stale line left
  // in FlightGear's tree is never taken for a new one.
  double last_counter_ = std::numeric_limits<double>::quiet_NaN();

  std::thread reader_;
  std::thread writer_;
};

}  // namespace flightgear
}  // namespace host
