// The libFuzzer target for panel serve's HTTP side: each input is the raw
// bytes of one connection, sent to a live session's server on loopback and
// answered by the real request parsing and routing. The input's first byte
// picks the server: one on loopback, or one bound beyond it that wants its
// access key. In the rest, H0ST stands for the server's own address and
// K3Y for its key, so that inputs reach past the Host and key checks.
// Whatever comes in, the server answers with a status line of its own
// (never a 500) or closes; a crash or sanitizer report of its thread
// aborts the run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "host/drawing/layout.h"
#include "host/flight_files/flight_reader.h"
#include "host/live/live.h"
#include "host/live/live_server.h"
#include "host/sources/flight_source.h"

namespace {

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "panel_fuzz_http: %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

struct Served {
  std::unique_ptr<host::live::Server> server;
  std::thread thread;
  int port = 0;
};

// One session with two servers, for the whole run.
struct Panel {
  std::unique_ptr<host::live::Session> session;
  Served servers[2];

  Panel() {
    host::live::Options options;
    options.host.sound = false;
    options.layout = host::parse_layout(
        "[Window00]\nsize_mm=400,200\ngauge00=Veltrix_trimpanel, 0,0\ngauge01=Veltrix_parkbrake, 250,10\n",
        "fuzz.cfg");
    options.source = std::make_unique<host::FlightSource>(
        host::flight::parse(R"({"keyframes": [{"t": 0}, {"t": 60}]})", "fuzz"));
    session = std::make_unique<host::live::Session>(std::move(options));
    session->start();
    const char* addresses[] = {"127.0.0.1", "0.0.0.0"};
    for (int i = 0; i < 2; ++i) {
      Served& s = servers[i];
      s.server = std::make_unique<host::live::Server>(*session, host::live::default_web_dir());
      s.port = s.server->bind(addresses[i], 0);
      s.thread = std::thread([&s] { s.server->serve(); });
    }
  }
  ~Panel() {
    for (Served& s : servers) {
      s.server->stop();
      s.thread.join();
    }
    session->stop();
  }
};

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// libFuzzer's timer signal (SIGALRM every second, for -timeout) interrupts
// the calls below now and then; an interrupted call is no answer of the
// server's and is made again.

// A blocking connect that a signal interrupts goes on in the background:
// its outcome is read once the socket is writable.
bool connected(int fd, const sockaddr_in& server) {
  if (connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) return true;
  if (errno != EINTR) return false;
  pollfd p{fd, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0)
    if (errno != EINTR) return false;
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  errno = error;
  return error == 0;
}

// A connection from a loopback address of its own for each input, so that
// the limits per client address never turn the fuzzer away.
int connect_to(int port) {
  static uint32_t count = 0;
  ++count;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(0x7F000000u | (1 + count % 0xFFFFFEu));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(uint16_t(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 || !connected(fd, server))
    stop(std::string("cannot connect to the server: ") + std::strerror(errno));
  return fd;
}

// The answer's status line, or what came of it: the server half-closed
// by the client keeps the connection for its timeouts, and an input that
// is no whole request gets no answer, so a short silence ends the wait.
std::string answer_to(int fd, const std::string& request) {
  for (size_t at = 0; at < request.size();) {
    const ssize_t n = send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the server has had enough of it
    at += size_t(n);
  }
  shutdown(fd, SHUT_WR);
  std::string answer;
  while (answer.find("\r\n") == std::string::npos && answer.size() < 4096) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 10);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, size_t(n));
  }
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Panel panel;
  if (size == 0) return 0;
  const Served& served = panel.servers[data[0] % 2];
  std::string request(reinterpret_cast<const char*>(data) + 1, size - 1);
  replace_all(request, "H0ST", "127.0.0.1:" + std::to_string(served.port));
  replace_all(request, "K3Y", served.server->access_key());
  const int fd = connect_to(served.port);
  const std::string answer = answer_to(fd, request);
  close(fd);
  if (answer.find("\r\n") == std::string::npos) return 0;  // no answer (yet): nothing to judge
  if (answer.size() < 12 || answer.compare(0, 9, "HTTP/1.1 ") != 0 || !std::isdigit(uint8_t(answer[9])))
    stop("an answer that is not HTTP: " + answer.substr(0, 80));
  if (answer.compare(9, 3, "500") == 0) stop("a 500 answer to: " + request.substr(0, 200));
  return 0;
}
