// The server's own part: libmicrohttpd's callbacks, which read each request
// and hand it to the access checks, the accounting of connections and
// streams and the routes, the event streams suspended until an update, and
// the keeper thread that wakes them and holds the deadlines.
#include "host/live/live_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "host/core/host.h"
#include "host/live/access.h"
#include "host/live/connections.h"
#include "host/live/event_stream.h"
#include "host/live/live.h"
#include "host/live/routes.h"
#include "host/live/server_limits.h"

namespace host::live {

namespace {

std::string numeric_address(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address == nullptr) return text;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

// Enough open files for every connection the server may hold.
void allow_enough_files() {
  rlimit files{};
  const rlim_t wanted = kConnectionLimit + kSpareConnections + 256;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
    files.rlim_cur = std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

size_t unescape_for_library(void*, MHD_Connection*, char* text) { return unescape(text); }

std::string client_address(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return numeric_address(info != nullptr ? info->client_addr : nullptr);
}

// The address the connection came to, numeric; empty when unknown.
std::string local_address(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (info == nullptr || getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    return "";
  return numeric_address(reinterpret_cast<sockaddr*>(&local));
}

const char* header_value(MHD_Connection* connection, const char* name) {
  return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

std::string header(MHD_Connection* connection, const char* name) {
  const char* value = header_value(connection, name);
  return value != nullptr ? value : "";
}

const char* argument(MHD_Connection* connection, const char* name) {
  return MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, name);
}

// How many headers named `name` the request has.
int header_count(MHD_Connection* connection, const char* name) {
  struct Count {
    const char* name;
    int found = 0;
  } count{name};
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* closure, MHD_ValueKind, const char* key, const char*) {
        auto& c = *static_cast<Count*>(closure);
        if (key != nullptr && strcasecmp(key, c.name) == 0) ++c.found;
        return MHD_YES;
      },
      &count);
  return count.found;
}

bool has_long_header(MHD_Connection* connection) {
  bool long_header = false;
  MHD_get_connection_values_n(
      connection, MHD_HEADER_KIND,
      [](void* flag, MHD_ValueKind, const char*, size_t key_size, const char*, size_t value_size) {
        if (key_size + value_size > kLineLimit) *static_cast<bool*>(flag) = true;
        return MHD_YES;
      },
      &long_header);
  return long_header;
}

MHD_Result queue(MHD_Connection* connection, int status, MHD_Response* response) {
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  // No page may frame the panel: another site's page could lay its own
  // over it and have the pilot's clicks land on the panel's buttons. The
  // policy is one of its own, so that any other an answer carries holds too.
  MHD_add_response_header(response, "X-Frame-Options", "DENY");
  MHD_add_response_header(response, "Content-Security-Policy", "frame-ancestors 'none'");
  const MHD_Result queued = MHD_queue_response(connection, unsigned(status), response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result send_answer(MHD_Connection* connection, const Answer& a) {
  MHD_Response* response =
      MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(response, "Content-Type", a.type.c_str());
  MHD_add_response_header(response, "Cache-Control", a.cache);
  return queue(connection, a.status, response);
}

Connections::Connection* connection_of(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info != nullptr ? static_cast<Connections::Connection*>(info->socket_context) : nullptr;
}

}  // namespace

struct Server::Impl {
  // One event stream, from its first message to its end.
  struct Stream {
    Impl* server = nullptr;
    MHD_Connection* connection = nullptr;
    EventStream page;
    Connections::Seat seat;
  };
  // One request while it is read: its body so far, and how often its
  // answer has been waited for.
  struct Request {
    std::string body;
    size_t received = 0;
    int tries = 0;
  };

  Session& session;
  const Clock& clock;
  Routes routes;
  Access access;
  Connections connections;
  int listen_fd = -1;
  int port = 0;
  std::string address;
  MHD_Daemon* daemon = nullptr;
  std::atomic<bool> stopping{false};

  std::mutex mutex;  // guards what follows
  std::condition_variable stopped;
  std::condition_variable connected;     // a first connection came in (the keeper rests while there is none)
  std::vector<MHD_Connection*> waiting;  // suspended until the next update

  Impl(Session& s, std::string web_dir, const Clock& c)
      : session(s), clock(c), routes(s, std::move(web_dir)), connections(clock) {}

  // --- Waiting for an update ----------------------------------------------------

  // Resumes what waits for an update. Every connection in `waiting` was
  // suspended under the lock and only this resumes it, so the library is
  // called without the lock held (it calls back into code that takes it).
  void wake_waiting() {
    std::vector<MHD_Connection*> woken;
    {
      std::lock_guard lock(mutex);
      woken.swap(waiting);
    }
    for (MHD_Connection* connection : woken) MHD_resume_connection(connection);
  }

  // Suspends `connection` until the next update; false when stopping.
  bool wait_for_update(MHD_Connection* connection) {
    std::lock_guard lock(mutex);
    if (stopping) return false;
    waiting.push_back(connection);
    MHD_suspend_connection(connection);
    return true;
  }

  // The keeper thread: wakes what waits for an update, and cuts the
  // connections past their deadlines. With no connection open nothing can
  // wait or be late, and it rests until one comes instead of waking at
  // every update.
  void keep() {
    uint64_t frame = 0;
    while (!stopping) {
      {
        std::unique_lock lock(mutex);
        connected.wait(lock, [this] { return stopping || connections.any_open(); });
      }
      frame = session.wait_for_frame(frame, 200)->frame;
      wake_waiting();
      connections.sweep();
    }
  }

  // --- The event stream ---------------------------------------------------------

  // The library asks for more of a stream once the page has taken what it
  // was given; with nothing new the stream waits, suspended, for the next
  // update.
  static ssize_t read_stream(void* closure, uint64_t, char* buffer, size_t size) {
    Stream& stream = *static_cast<Stream*>(closure);
    Impl& server = *stream.server;
    if (stream.seat.dropped) return MHD_CONTENT_READER_END_WITH_ERROR;  // closes the connection
    EventStream& page = stream.page;
    if (page.sent == page.pending.size()) {
      if (server.stopping) return MHD_CONTENT_READER_END_OF_STREAM;
      if (!next_message(page, *server.session.snapshot(), server.clock.now())) {
        if (!server.wait_for_update(stream.connection)) return MHD_CONTENT_READER_END_OF_STREAM;
        return 0;
      }
    }
    return ssize_t(take_message(page, buffer, size));
  }

  static void end_stream(void* closure) {
    std::unique_ptr<Stream> stream(static_cast<Stream*>(closure));
    stream->server->session.forget(stream->page.view);
    stream->server->connections.leave_seat(stream->seat);
  }

  MHD_Result open_stream(MHD_Connection* connection, Connections::Connection* account) {
    int window = 0;
    const char* asked = argument(connection, "window");
    if (asked != nullptr && !whole_number(asked, 0, int(session.windows().size()) - 1, &window))
      return send_answer(connection, error_answer(404, "no such window"));
    // The scale the page shows the window at (Session::watch); without one, the page takes the scale drawn.
    double scale = 0;
    const char* scale_text = argument(connection, "scale");
    if (scale_text != nullptr && !positive_number(scale_text, &scale))
      return send_answer(connection, error_answer(400, "the scale must be a number above 0"));
    auto stream = std::make_unique<Stream>();
    stream->server = this;
    stream->connection = connection;
    stream->seat.fd = account->fd;
    stream->seat.address = client_address(connection);
    stream->page.places = session.windows()[size_t(window)].places;
    stream->page.versions.assign(session.places().size(), 0);
    stream->page.last_sent = clock.now();
    if (!connections.take_seat(stream->seat, account))
      return send_answer(connection, error_answer(503, "too many viewers are connected"));
    stream->page.view = session.watch(window, scale);
    // The key events the page has, when it opens its stream again.
    uint64_t known = 0;
    const char* since = argument(connection, "since");
    if (since != nullptr && sequence_number(since, &known))
      continue_events(stream->page, *session.snapshot(), known);
    // A small send buffer of fixed size (the kernel would grow it to
    // megabytes), so that a page that reads nothing blocks the stream soon.
    if (account->fd >= 0)
      setsockopt(account->fd, SOL_SOCKET, SO_SNDBUF, &kStreamSendBuffer, sizeof kStreamSendBuffer);
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kStalledStreamSeconds);
    MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, read_stream,
                                                               stream.release(), end_stream);
    MHD_add_response_header(response, "Content-Type", "application/octet-stream");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "X-Accel-Buffering", "no");
    return queue(connection, 200, response);
  }

  // --- Requests -------------------------------------------------------------------

  std::optional<Answer> refused(MHD_Connection* connection, const std::string& path) {
    AccessRequest request;
    request.host = header(connection, "Host");
    request.path = path;
    request.local_address = local_address(connection);
    request.site = header_value(connection, "Sec-Fetch-Site");
    request.origin = header_value(connection, "Origin");
    request.key = header_value(connection, "X-Panel-Key");
    if (request.key == nullptr) request.key = argument(connection, "key");
    const std::optional<Refusal> refusal = access.check(request);
    if (!refusal) return std::nullopt;
    return error_answer(refusal->status, refusal->message);
  }

  // The headers are in: refuses what needs no body to refuse, and opens a stream.
  MHD_Result on_headers(MHD_Connection* connection, const char* method, const std::string& path) {
    // One Host only: the library and the check below would each read one of them.
    if (header_count(connection, "Host") > 1)
      return send_answer(connection, error_answer(400, "a request has one Host header"));
    if (auto refusal = refused(connection, path)) return send_answer(connection, *refusal);
    if (path.size() > kLineLimit) return send_answer(connection, error_answer(414, "the path is too long"));
    if (has_long_header(connection))
      return send_answer(connection, error_answer(400, "a header is too long"));
    const char* length = header_value(connection, "Content-Length");
    if (length != nullptr && std::strtoull(length, nullptr, 10) > kBodyLimit)
      return send_answer(connection, error_answer(413, "the body is too long"));
    if (std::strcmp(method, "GET") == 0 && path == "/api/stream")
      return open_stream(connection, connection_of(connection));
    return MHD_YES;
  }

  // The whole request is in: its route's answer, or a wait for the next update.
  MHD_Result on_whole_request(MHD_Connection* connection, const char* method, const std::string& path,
                              Request& request) {
    RouteRequest asked;
    asked.method = method;
    asked.path = path;
    asked.content_type = header(connection, "Content-Type");
    asked.body = std::move(request.body);
    asked.argument = [connection](const char* name) { return argument(connection, name); };
    Reply reply = routes.answer(asked);
    request.body = std::move(asked.body);
    if (reply.wait && request.tries++ < kInspectTries && wait_for_update(connection)) return MHD_YES;
    return send_answer(connection, reply.answer);
  }

  static MHD_Result on_request(void* closure, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char* upload, size_t* upload_size, void** context) {
    Impl& server = *static_cast<Impl*>(closure);
    auto* request = static_cast<Request*>(*context);
    const std::string path = url;
    if (request == nullptr) {
      *context = new Request;
      return server.on_headers(connection, method, path);
    }
    if (*upload_size != 0) {
      // However the body comes (with a length or in chunks), no more than
      // the limit is kept. The library answers only once the body is in:
      // a little more is read and dropped for the 413, and a flood ends the
      // connection.
      // What frames the body counts too: the library skips chunk extensions
      // without handing them on, and a body of one-byte chunks each with a
      // long extension would otherwise be read until the deadline.
      request->received += *upload_size;
      const Connections::Connection* account = connection_of(connection);
      if (request->received > kBodyLimit + kDroppedBodyLimit ||
          (account != nullptr && Connections::past_request_bytes(*account)))
        return MHD_NO;
      if (request->received <= kBodyLimit) request->body.append(upload, *upload_size);
      *upload_size = 0;
      return MHD_YES;
    }
    if (request->received > kBodyLimit)
      return send_answer(connection, error_answer(413, "the body is too long"));
    return server.on_whole_request(connection, method, path, *request);
  }

  static void on_completed(void* closure, MHD_Connection* connection, void** context,
                           MHD_RequestTerminationCode) {
    Impl& server = *static_cast<Impl*>(closure);
    delete static_cast<Request*>(*context);
    *context = nullptr;
    if (Connections::Connection* account = connection_of(connection))
      server.connections.next_request(account);
  }

  static void on_connection(void* closure, MHD_Connection* connection, void** context,
                            MHD_ConnectionNotificationCode code) {
    Impl& server = *static_cast<Impl*>(closure);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      *context = server.connections.open(info != nullptr ? info->connect_fd : -1, client_address(connection));
      std::lock_guard lock(server.mutex);  // so that the keeper, about to rest, hears of it
      server.connected.notify_one();
    } else {
      server.connections.closed(static_cast<Connections::Connection*>(*context));
    }
  }
};

Server::Server(Session& session, std::string web_dir, const Clock& clock)
    : impl_(std::make_unique<Impl>(session, std::move(web_dir), clock)) {}

Server::~Server() {
  stop();
  if (impl_->listen_fd >= 0) close(impl_->listen_fd);  // bound but never served
}

int Server::bind(const std::string& address, int port) {
  if (port < 0 || port > 65535) throw std::runtime_error("the port must be 0 to 65535");
  const std::string where = address + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    throw std::runtime_error("cannot listen on " + where + " (not an address of this machine)");
  int fd = -1;
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    const int on = 1;
    if (fd >= 0 && (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                    ::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 1024) != 0)) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0)
    throw std::runtime_error("cannot listen on " + where + " (in use, or not an address of this machine)");
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  impl_->listen_fd = fd;
  impl_->address = numeric_address(reinterpret_cast<sockaddr*>(&bound));
  impl_->port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // Off loopback the buttons need a key: anyone on the network could press them.
  impl_->access.bind(impl_->port, is_loopback(impl_->address) ? "" : random_key());
  return impl_->port;
}

void Server::allow_host(const std::string& name) { impl_->access.allow(name); }

void Server::set_bindings(std::vector<Binding> bindings) { impl_->routes.set_bindings(std::move(bindings)); }

const std::string& Server::access_key() const { return impl_->access.key(); }

std::string Server::url() const {
  // A wildcard bind takes every address of the machine; loopback is one
  // that answers whatever the network.
  std::string host = impl_->address.starts_with("::ffff:") ? impl_->address.substr(7) : impl_->address;
  if (host == "0.0.0.0") host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(impl_->port) + "/" +
         (access_key().empty() ? "" : "?key=" + access_key());
}

void Server::serve() {
  Impl& s = *impl_;
  if (s.listen_fd < 0 || s.stopping) return;
  allow_enough_files();
  const bool six = s.address.find(':') != std::string::npos;
  s.daemon = MHD_start_daemon(
      MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | (six ? MHD_USE_IPv6 : 0), 0, nullptr,
      nullptr, &Impl::on_request, &s, MHD_OPTION_LISTEN_SOCKET, s.listen_fd, MHD_OPTION_CONNECTION_LIMIT,
      kConnectionLimit + kSpareConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerAddress,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
      MHD_OPTION_NOTIFY_COMPLETED, &Impl::on_completed, &s, MHD_OPTION_NOTIFY_CONNECTION,
      &Impl::on_connection, &s, MHD_OPTION_UNESCAPE_CALLBACK, &unescape_for_library, nullptr, MHD_OPTION_END);
  if (s.daemon == nullptr) throw std::runtime_error("cannot start the HTTP server");
  s.listen_fd = -1;  // the library's now: it closes it when it stops
  std::thread keeper([&s] { s.keep(); });
  {
    std::unique_lock lock(s.mutex);
    s.stopped.wait(lock, [&s] { return s.stopping.load(); });
  }
  keeper.join();
  s.wake_waiting();  // to end: the streams and the inspector's requests
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
}

void Server::stop() {
  std::lock_guard lock(impl_->mutex);
  impl_->stopping = true;
  impl_->stopped.notify_all();
  impl_->connected.notify_all();
}

std::string default_web_dir() {
  if (const char* dir = std::getenv("PANEL_WEB_DIR"); dir != nullptr && *dir != '\0') return dir;
  return (std::filesystem::path(default_gauges_dir()).parent_path() / "web").string();
}

}  // namespace host::live
