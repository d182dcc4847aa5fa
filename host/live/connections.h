// The server's account of its connections and event streams: how many each
// client address holds and all of them together, who gives way when all
// are taken, and the deadlines. A request must be whole, answer and all,
// within kRequestDeadline of its first byte (the next request on the same
// connection starts the clock again), and may send no more than
// kRequestBytes; a stream has no deadline, but one to which nothing more
// could be written for kStalledStreamSeconds (its page reads nothing, its
// send buffer is full) is cut. A connection is cut by shutting
// its socket: the library sees it and closes it. Thread-safe; the times are
// the clock's handed in.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/core/clock.h"

namespace host::live {

class Connections {
 public:
  // One connection, from its start to its end.
  struct Connection {
    int fd = -1;
    std::string address;           // the client's, numeric
    uint64_t order = 0;            // when it was opened, among all connections
    Clock::time_point deadline;           // of the request it is in
    uint64_t received_before = 0;  // bytes the connection had sent when its request began
    bool closing = false;          // cut, or given up: no longer counted
    // An event stream's: what had been written to it at the last look (sent,
    // or waiting in its send buffer), and when that last grew.
    bool streaming = false;
    uint64_t written = 0;
    Clock::time_point progress;
  };
  // An event stream's place among the streams.
  struct Seat {
    int fd = -1;
    std::string address;
    uint64_t order = 0;                // when it was taken, among all streams
    std::atomic<bool> dropped{false};  // given up for a newer viewer's (its place already free)
  };

  explicit Connections(const Clock& clock = steady_clock());
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // A connection opened on socket `fd` from `address`; past the limit, one
  // is cut to make room (maybe this one). Lives until closed().
  Connection* open(int fd, std::string address);
  void closed(Connection* connection);
  // Its next request begins: the deadline and the bytes sent count again.
  void next_request(Connection* connection);
  // Whether the request on `connection` has sent more than any request may.
  static bool past_request_bytes(const Connection& connection);

  // Takes a place for an event stream on `connection`, making room among
  // the streams if it must; false when its address holds all it may, or
  // none may give way. The stream has no deadline from then on.
  bool take_seat(Seat& seat, Connection* connection);
  // Gives the place up when the stream ends (nothing to do if it was dropped).
  void leave_seat(Seat& seat);

  // Cuts the connections past their deadline or their bytes, and the streams
  // whose page has stopped taking what is sent.
  void sweep();

  int streams() const;
  // Whether any connection is open (closing ones count until closed()).
  bool any_open() const;

 private:
  void cut(Connection* connection);
  void make_room_for(Connection* newcomer);
  bool make_room_for_stream(const std::string& address);
  void release(Seat& seat);

  const Clock& clock_;
  mutable std::mutex mutex_;                                     // guards what follows
  std::map<uint64_t, std::unique_ptr<Connection>> connections_;  // by order, the oldest first
  std::map<std::string, unsigned> connections_of_;               // client address -> connections not closing
  unsigned held_connections_ = 0;                                // connections not closing
  uint64_t opened_ = 0;                    // connections and streams so far, for their order
  std::map<uint64_t, Seat*> seats_;        // by order, the oldest first
  std::map<std::string, int> streams_of_;  // client address -> event streams
  int streams_ = 0;
};

}  // namespace host::live
