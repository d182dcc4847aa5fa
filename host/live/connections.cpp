#include "host/live/connections.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <optional>

#include "host/live/server_limits.h"

namespace host::live {

namespace {

std::optional<tcp_info> tcp_info_of(int fd, size_t needed) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || length < needed)
    return std::nullopt;
  return info;
}

// What the connection `fd` has sent so far, as the kernel counts it.
uint64_t bytes_received(int fd) {
  const auto info = tcp_info_of(fd, offsetof(tcp_info, tcpi_bytes_received) + sizeof(uint64_t));
  return info ? info->tcpi_bytes_received : 0;
}

// What has been written to `fd` so far: what the other end has taken
// (acknowledged), and what waits in the send buffer. It stops growing once
// the send buffer is full, when a page reads nothing. None where the kernel
// does not say.
std::optional<uint64_t> bytes_written(int fd) {
  const auto info = tcp_info_of(fd, offsetof(tcp_info, tcpi_bytes_acked) + sizeof(uint64_t));
  int queued = 0;
  if (!info || ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
  return info->tcpi_bytes_acked + uint64_t(queued);
}

// Ends the connection `fd` at once, what it has not sent yet dropped (a page
// that reads nothing would otherwise never see the end), and wakes the
// library to close it.
void hang_up(int fd) {
  const linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  shutdown(fd, SHUT_RDWR);
}

}  // namespace

Connections::Connections(const Clock& clock) : clock_(clock) {}

// Each connection is tracked from its start, so that a request's deadline
// holds however slowly its bytes come.
Connections::Connection* Connections::open(int fd, std::string address) {
  std::lock_guard lock(mutex_);
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  connection->address = std::move(address);
  connection->order = ++opened_;
  connection->deadline = clock_.now() + kRequestDeadline;
  Connection* opened = connection.get();
  connections_[opened->order] = std::move(connection);
  ++connections_of_[opened->address];
  if (++held_connections_ > kConnectionLimit) make_room_for(opened);
  return opened;
}

void Connections::closed(Connection* connection) {
  std::lock_guard lock(mutex_);
  if (!connection->closing) {
    --held_connections_;
    if (--connections_of_[connection->address] == 0) connections_of_.erase(connection->address);
  }
  connections_.erase(connection->order);
}

void Connections::next_request(Connection* connection) {
  std::lock_guard lock(mutex_);
  connection->deadline = clock_.now() + kRequestDeadline;
  connection->received_before = bytes_received(connection->fd);
  connection->streaming = false;
}

bool Connections::past_request_bytes(const Connection& connection) {
  const uint64_t now = bytes_received(connection.fd);
  return now > connection.received_before && now - connection.received_before > kRequestBytes;
}

// Under the lock.
void Connections::cut(Connection* connection) {
  if (connection->closing) return;
  connection->closing = true;
  --held_connections_;
  if (--connections_of_[connection->address] == 0) connections_of_.erase(connection->address);
  if (connection->fd >= 0) hang_up(connection->fd);
}

// Past the connections' limit a new one is not simply turned away: as for
// the streams (make_room_for_stream), the oldest connection of the address
// that holds the most goes, if that address holds at least two more than
// the newcomer's; otherwise the newcomer does (under the lock).
void Connections::make_room_for(Connection* newcomer) {
  unsigned most = 0;
  for (const auto& [holder, count] : connections_of_) most = std::max(most, count);
  if (most >= connections_of_[newcomer->address] + 1) {
    for (const auto& [order, oldest] : connections_) {
      if (oldest.get() != newcomer && !oldest->closing && connections_of_[oldest->address] == most) {
        cut(oldest.get());
        return;
      }
    }
  }
  cut(newcomer);
}

bool Connections::take_seat(Seat& seat, Connection* connection) {
  std::lock_guard lock(mutex_);
  const auto own = streams_of_.find(seat.address);
  if ((own != streams_of_.end() && own->second >= kStreamsPerAddress) ||
      (streams_ >= kStreamLimit && !make_room_for_stream(seat.address)))
    return false;
  ++streams_;
  ++streams_of_[seat.address];
  seat.order = ++opened_;
  seats_[seat.order] = &seat;
  // A stream has no end: the request deadline stops here, and a page that
  // stops reading is dropped once nothing more can be written to it for a while.
  connection->deadline = Clock::time_point::max();
  connection->streaming = true;
  connection->written = bytes_written(connection->fd).value_or(0);
  connection->progress = clock_.now();
  return true;
}

void Connections::leave_seat(Seat& seat) {
  std::lock_guard lock(mutex_);
  if (!seat.dropped) release(seat);
}

// Under the lock.
void Connections::release(Seat& seat) {
  seats_.erase(seat.order);
  --streams_;
  if (--streams_of_[seat.address] == 0) streams_of_.erase(seat.address);
}

// When every stream is taken, a new viewer is not simply turned away: the
// oldest stream of the address that holds the most goes, as long as that
// address holds at least two more than the newcomer's, so that a newcomer
// never takes the place of one no better off than itself (under the lock;
// false when none may go). Its page sees the stream end and opens it again.
bool Connections::make_room_for_stream(const std::string& address) {
  int most = 0;
  for (const auto& [holder, count] : streams_of_) most = std::max(most, count);
  const auto own = streams_of_.find(address);
  if (most < (own != streams_of_.end() ? own->second : 0) + 2) return false;
  for (const auto& [order, held] : seats_) {
    if (streams_of_[held->address] != most) continue;
    Seat* oldest = held;     // its entry goes with its place
    oldest->dropped = true;  // it ends at its next turn; the library closes it then
    release(*oldest);
    if (oldest->fd >= 0) hang_up(oldest->fd);
    return true;
  }
  return false;
}

void Connections::sweep() {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = clock_.now();
  for (const auto& [order, connection] : connections_) {
    Connection* c = connection.get();
    if (c->closing) continue;
    if (!c->streaming) {
      if (c->deadline < now || past_request_bytes(*c)) cut(c);
      continue;
    }
    // Where the kernel does not say what was written, the library's own
    // timeout of a connection with nothing sent still ends a stalled stream.
    const std::optional<uint64_t> written = bytes_written(c->fd);
    if (!written || *written != c->written) {
      c->written = written.value_or(c->written);
      c->progress = now;
    } else if (now - c->progress >= std::chrono::seconds(kStalledStreamSeconds)) {
      cut(c);
    }
  }
}

bool Connections::any_open() const {
  std::lock_guard lock(mutex_);
  return !connections_.empty();
}

int Connections::streams() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

}  // namespace host::live
