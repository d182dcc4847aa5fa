// `panel serve` under attack: a server of its own in a child process on a
// free loopback port, the attacks sent from other loopback addresses
// (127.0.0.0/8 all reaches this machine) so that the limits per client
// address show, and the server's memory read from /proc while they run.
//
// The bounds held here (and in docs/http.md):
//   a 20 MB chunked body, one million headers: the server grows by less than 16 MiB
//   1,000 idle + 100 slow connections + 24 stalled streams: a new page (its file,
//     script, panel and first stream message) loads within a second, the server
//     grows by less than 64 MiB, and every one of them is dropped within 16 s
//     (of a server in this process, on a clock the test moves on)
//   a gauge placed at 9000 x 9000, 30000 x 30000 or 40000 x 100: left out, the
//     server's peak less than 16 MiB above a panel of the gauge at its own size
//   a gauge placed at the panel's limit (4096 x 4096, 16 Mi pixels, 64 MiB)
//     streamed to a page: the server's peak less than 288 MiB above that panel
// (twice the memory under AddressSanitizer, below)
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/aircraft/default_flight.h"
#include "host/core/layout_file.h"
#include "host/live/live.h"
#include "host/live/live_server.h"
#include "host/sources/flight_source.h"
#include "tests/host_test_support.h"
#include "tests/test_clock.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PANEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PANEL_ASAN 1
#endif
#endif

// Under AddressSanitizer every allocation carries red zones and the shadow
// grows with the heap (the quarantine is kept small, below): the same
// server takes up to half as much again, so the bounds are twice as wide.
// Under ThreadSanitizer the memory in use has shadow four times its size,
// and more for the synchronisation it tracks: the same server has measured
// from two to three and a half times as much on a loaded machine, so the
// bounds are five times as wide.
#if defined(__SANITIZE_THREAD__)
#define PANEL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PANEL_TSAN 1
#endif
#endif
#ifdef PANEL_ASAN
constexpr double kMemoryFactor = 2;
#elif defined(PANEL_TSAN)
constexpr double kMemoryFactor = 5;
#else
constexpr double kMemoryFactor = 1;
#endif
// ThreadSanitizer also slows the server: a page takes up to three times as long.
#ifdef PANEL_TSAN
constexpr double kTimeFactor = 3;
#else
constexpr double kTimeFactor = 1;
#endif

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A `panel serve` in a child process; stopped as Ctrl-C would stop it.
// `files`: when not 0, the most files it may have open.
class ServeProcess {
 public:
  explicit ServeProcess(const std::vector<std::string>& extra = {}, rlim_t files = 0) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      const rlimit limit{files, files};
      if (files != 0) setrlimit(RLIMIT_NOFILE, &limit);
#ifdef PANEL_ASAN
      // A small quarantine, so that freed memory held back for the checks
      // does not count as the server's own.
      const char* options = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", (std::string("quarantine_size_mb=16:") + (options ? options : "")).c_str(), 1);
#endif
      std::vector<std::string> args = {PANEL_BINARY, "serve", "--port", "0"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      argv.reserve(args.size() + 1);
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(PANEL_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    output_fd_ = out[0];
    // The URL line: http://ADDRESS:PORT/ and the key, if any.
    const std::regex url(R"(http://(\[[0-9a-f:]+\]|[^ :/]+):(\d+)/(\?key=([0-9a-f]+))?)");
    const Clock::time_point give_up = Clock::now() + seconds(30);
    std::smatch match;
    while (Clock::now() < give_up && !std::regex_search(output_, match, url)) {
      pollfd p{output_fd_, POLLIN, 0};
      if (poll(&p, 1, 200) > 0) {
        char buffer[512];
        const ssize_t n = read(output_fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, size_t(n));
      }
    }
    if (std::regex_search(output_, match, url)) {
      host_ = match[1];
      port_ = std::stoi(match[2]);
      key_ = match[4];
    }
  }
  ~ServeProcess() { stop(); }
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Stops the server and returns all it printed.
  const std::string& stop() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      char buffer[512];
      for (ssize_t n; (n = read(output_fd_, buffer, sizeof buffer)) > 0;) output_.append(buffer, size_t(n));
      waitpid(pid_, &status_, 0);
      close(output_fd_);
      pid_ = -1;
    }
    return output_;
  }
  // How it ended (waitpid's status), once stopped.
  int status() const { return status_; }

  const std::string& host() const { return host_; }  // as the printed URL has it
  int port() const { return port_; }
  const std::string& key() const { return key_; }

  // Whether the server printed `text` (so far, or within `patience`).
  bool printed(const std::string& text, Clock::duration patience) {
    const Clock::time_point give_up = Clock::now() + patience;
    while (output_.find(text) == std::string::npos && Clock::now() < give_up) {
      pollfd p{output_fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(output_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, size_t(n));
    }
    return output_.find(text) != std::string::npos;
  }
  // Whether the server ended within `patience` of a Ctrl-C (killed if not).
  bool stops_on_ctrl_c(Clock::duration patience) {
    kill(pid_, SIGINT);
    const Clock::time_point give_up = Clock::now() + patience;
    while (Clock::now() < give_up) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        close(output_fd_);
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    kill(pid_, SIGKILL);
    stop();
    return false;
  }

  // The resident memory now, and at its peak since reset_peak(), in KiB.
  long resident_kib() const { return status_field("VmRSS:"); }
  long peak_kib() const { return status_field("VmHWM:"); }
  void reset_peak() const { std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5"; }

 private:
  long status_field(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with(name)) return std::stol(line.substr(name.size()));
    }
    return -1;
  }

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string host_;
  int port_ = 0;
  int status_ = 0;
  std::string key_;
  std::string output_;
};

// A connection to the server from loopback address `from`, or -1.
int connect_from(const std::string& from, int port, int receive_buffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(uint16_t(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// Reads until `done` says the answer is whole, the server closes, or the
// time is up.
std::string read_until(int fd, Clock::time_point until, const std::function<bool(const std::string&)>& done) {
  std::string answer;
  while (!done(answer) && Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    if (poll(&p, 1, int(std::max<long>(left, 1))) <= 0) continue;
    char buffer[16384];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, size_t(n));
  }
  return answer;
}

// A whole answer to GET `path`: its status line and body.
struct Got {
  std::string status;
  std::string body;
};

Got get(int port, const std::string& path, const std::string& from = "127.0.0.1", int timeout_ms = 5000) {
  const int fd = connect_from(from, port);
  if (fd < 0) return {};
  send_all(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                   "\r\nConnection: close\r\n\r\n");
  const std::string answer = read_until(fd, Clock::now() + milliseconds(timeout_ms), [](const std::string&) {
    return false;  // until the server closes
  });
  close(fd);
  const size_t head = answer.find("\r\n\r\n");
  return {answer.substr(0, answer.find("\r\n")), head == std::string::npos ? "" : answer.substr(head + 4)};
}

// POSTs the JSON `body` to `path` from 127.0.0.1; the status line.
std::string post(int port, const std::string& path, const std::string& body) {
  const int fd = connect_from("127.0.0.1", port);
  if (fd < 0) return {};
  send_all(fd, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                   "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
  const std::string answer =
      read_until(fd, Clock::now() + seconds(5), [](const std::string&) { return false; });
  close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

// The flight's time the server tells; -1 when it tells none.
double flight_time(int port) {
  const nlohmann::json state = nlohmann::json::parse(get(port, "/api/state").body, nullptr, false);
  return state.is_object() && state["time"].is_number() ? state["time"].get<double>() : -1;
}

std::string request_head(const std::string& target, int port) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// What the picture stream's answer received so far holds (its body in
// chunks, as HTTP/1.1 sends what has no length): the heads of its whole
// frames that carry something, and their pictures' bytes.
struct StreamSeen {
  std::vector<nlohmann::json> heads;
  size_t picture_bytes = 0;
};
StreamSeen stream_seen(const std::string& answer) {
  StreamSeen seen;
  size_t at = answer.find("\r\n\r\n");
  if (at == std::string::npos) return seen;
  std::string body;
  for (at += 4;;) {
    const size_t line = answer.find("\r\n", at);
    if (line == std::string::npos) break;
    const size_t size = std::strtoul(answer.substr(at, line - at).c_str(), nullptr, 16);
    body.append(answer, line + 2, size);  // a chunk still coming in, in part
    if (size == 0 || line + 2 + size + 2 > answer.size()) break;
    at = line + 2 + size + 2;
  }
  auto length = [&](size_t from) {
    uint32_t n = 0;
    for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(body[from + i]);
    return size_t(n);
  };
  for (size_t frame = 0; body.size() - frame >= 8;) {
    const size_t head = length(frame), pictures = length(frame + 4);
    if (body.size() - frame - 8 < head + pictures) break;
    if (head > 0) {
      seen.heads.push_back(nlohmann::json::parse(body.substr(frame + 8, head)));
      seen.picture_bytes += pictures;
    }
    frame += 8 + head + pictures;
  }
  return seen;
}

// Whether the server has closed `fd`, or does within `patience_ms`: what it
// sent before (still coming in while it is read) is read and dropped, for a
// second at most.
bool closed_by_server(int fd, int patience_ms = 0) {
  const Clock::time_point until = Clock::now() + seconds(1);
  char buffer[65536];
  for (int wait_ms = patience_ms; Clock::now() < until; wait_ms = 20) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;  // open, with nothing more to say
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;  // still sending: open
}

// Whether the server has shut `fd` (or does within `wait_ms`), without
// reading what it sent before.
bool hung_up(int fd, int wait_ms = 0) {
  pollfd p{fd, POLLRDHUP, 0};
  return poll(&p, 1, wait_ms) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Sends `request` from 127.0.0.1 and returns the answer's head (status line
// and headers), or what came before the server closed.
std::string answer_head(int port, const std::string& request) {
  const int fd = connect_from("127.0.0.1", port);
  if (fd < 0) return {};
  send_all(fd, request);
  std::string answer = read_until(fd, Clock::now() + seconds(5), [](const std::string& text) {
    return text.find("\r\n\r\n") != std::string::npos;
  });
  close(fd);
  return answer.substr(0, answer.find("\r\n\r\n"));
}

void allow_many_files() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

class ServeLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    allow_many_files();
    ASSERT_GT(server_.port(), 0) << server_.stop();
    ASSERT_EQ(get(server_.port(), "/api/state").status, "HTTP/1.1 200 OK");
  }

  // The server's growth at its peak while `attack` runs, in MiB.
  double peak_growth_mib(const std::function<void()>& attack) {
    const long before = server_.resident_kib();
    server_.reset_peak();
    attack();
    return double(server_.peak_kib() - before) / 1024;
  }

  ServeProcess server_;
};

TEST_F(ServeLimits, HugeBodiesAndHeaderFloodsKeepTheServerSmall) {
  const int port = server_.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Attack {
    const char* name;
    std::string head;   // sent first
    std::string piece;  // then this again and again
    size_t total;       // up to this many bytes, or until the server closes
  };
  std::string chunk = "10000\r\n" + std::string(0x10000, '[') + "\r\n";
  std::string headers;
  for (int i = 0; i < 1000; ++i) headers += "X-" + std::to_string(i) + ": v\r\n";
  // One byte of body a chunk, each chunk with a long extension (which the
  // library skips without handing it on).
  std::string extended;
  for (int i = 0; i < 8; ++i) extended += "1;" + std::string(8000, 'e') + "\r\n[\r\n";
  const Attack attacks[] = {
      {"a 20 MB chunked body",
       "POST /api/control HTTP/1.1\r\n" + host +
           "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
       chunk, size_t{20} << 20},
      {"one million headers", "GET /api/state HTTP/1.1\r\n" + host, headers, headers.size() * 1000},
      {"20 MB of chunk extensions",
       "POST /api/control HTTP/1.1\r\n" + host +
           "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
       extended, size_t{20} << 20},
  };
  for (const Attack& attack : attacks) {
    size_t sent = 0;
    const double growth = peak_growth_mib([&] {
      const int fd = connect_from("127.0.0.2", port);
      ASSERT_GE(fd, 0);
      const Clock::time_point until = Clock::now() + seconds(20);
      bool open = send_all(fd, attack.head);
      while (open && sent < attack.total && Clock::now() < until) {
        open = send_all(fd, attack.piece);
        sent += attack.piece.size();
      }
      close(fd);
    });
    EXPECT_LT(sent, attack.total) << attack.name << ": the server read it all";
    EXPECT_LT(growth, 16 * kMemoryFactor) << attack.name;
    EXPECT_EQ(get(port, "/api/state").status, "HTTP/1.1 200 OK") << attack.name;
    std::printf("%s: cut off after %.1f MB; the server grew by %.1f MiB at most\n", attack.name,
                double(sent) / 1e6, growth);
  }
}

// The crowd of the deadline tests, each address holding what its limits
// let it (64 connections and 8 streams): 1,000 idle connections, 100 slow
// ones and 24 pages that ask for the stream and never read it.
struct Crowd {
  std::vector<int> idle, slow, stalled;
};

void open_crowd(int port, Crowd* crowd) {
  auto address = [](int group, size_t i, size_t per) {
    return "127.0." + std::to_string(group) + "." + std::to_string(1 + i / per);
  };
  for (size_t i = 0; i < 1000; ++i) crowd->idle.push_back(connect_from(address(1, i, 50), port));
  for (size_t i = 0; i < 100; ++i) crowd->slow.push_back(connect_from(address(2, i, 25), port));
  for (size_t i = 0; i < 24; ++i) {
    crowd->stalled.push_back(connect_from(address(3, i, 8), port, 4096));
    send_all(crowd->stalled.back(), request_head("/api/stream?window=0", port));
  }
  for (const std::vector<int>* group : {&crowd->idle, &crowd->slow, &crowd->stalled})
    ASSERT_EQ(std::count(group->begin(), group->end(), -1), 0);
}

TEST_F(ServeLimits, ANewPageLoadsWhileIdleSlowAndStalledClientsHoldTheirPlaces) {
  const int port = server_.port();
  Crowd crowd;
  std::vector<int>& idle = crowd.idle;
  std::vector<int>& slow = crowd.slow;
  std::vector<int>& stalled = crowd.stalled;
  const double growth = peak_growth_mib([&] {
    open_crowd(port, &crowd);
    if (::testing::Test::HasFatalFailure()) return;
    // The slow ones send a byte of a request every two seconds.
    const std::string request = request_head("/api/state", port);
    for (int fd : slow) send_all(fd, request.substr(0, 1));
    std::this_thread::sleep_for(milliseconds(500));

    // A new page: its file, its script, the panel, and the stream's first message.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(get(port, "/").status, "HTTP/1.1 200 OK");
    EXPECT_EQ(get(port, "/static/viewer.js").status, "HTTP/1.1 200 OK");
    EXPECT_NE(get(port, "/api/panel").body.find("\"windows\""), std::string::npos);
    const int stream = connect_from("127.0.0.1", port);
    send_all(stream, request_head("/api/stream?window=0", port));
    const std::string first = read_until(
        stream, start + seconds(5), [](const std::string& text) { return !stream_seen(text).heads.empty(); });
    const double load_seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(stream);
    EXPECT_EQ(first.substr(0, 12), "HTTP/1.1 200");
    EXPECT_LT(load_seconds, 1.0 * kTimeFactor);
    std::printf("a new page loaded in %.3f s beside 1000 idle, 100 slow and 24 stalled clients\n",
                load_seconds);
    // An address past its limits is turned away; other addresses are not.
    EXPECT_EQ(get(port, "/api/stream?window=0", "127.0.3.1", 500).status, "HTTP/1.1 503 Service Unavailable");
    std::vector<int> extra;
    extra.reserve(14);
    for (int i = 0; i < 14; ++i) extra.push_back(connect_from("127.0.1.1", port));  // 64 in all
    const int over = connect_from("127.0.1.1", port);
    EXPECT_TRUE(closed_by_server(over, 2000));
    close(over);
    for (int fd : extra) close(fd);
  });
  EXPECT_LT(growth, 64 * kMemoryFactor);
  std::printf("the server grew by %.1f MiB at most\n", growth);

  for (const std::vector<int>* group : {&idle, &slow, &stalled}) {
    for (int fd : *group) close(fd);
  }
}

using host_test::TestClock;  // the server's clock, moved on by the test: a deadline passes at once

// The default panel and flight served in this process on a test clock.
class ClockedServer {
 public:
  ClockedServer() {
    host::live::Options options;
    options.host = host_test::options(false);
    options.layout = host::read_layout(PANEL_BUILD_DIR "/panels/default.cfg");
    options.source = std::make_unique<host::FlightSource>(host::flight::default_flight());
    session_ = std::make_unique<host::live::Session>(std::move(options));
    server_ = std::make_unique<host::live::Server>(*session_, WEB_DIR, clock_);
    port_ = server_->bind("127.0.0.1", 0);
    session_->start();
    thread_ = std::thread([this] { server_->serve(); });
  }
  ~ClockedServer() {
    server_->stop();
    thread_.join();
    session_->stop();
  }
  ClockedServer(const ClockedServer&) = delete;
  ClockedServer& operator=(const ClockedServer&) = delete;

  int port() const { return port_; }
  TestClock& clock() { return clock_; }
  // Waits until the server has looked at its connections since now: it
  // does at each update, so two updates on.
  void next_look() {
    for (int i = 0; i < 2; ++i) session_->wait_for_frame(session_->snapshot()->frame, 1000);
  }

 private:
  TestClock clock_;
  std::unique_ptr<host::live::Session> session_;
  std::unique_ptr<host::live::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

// The status line of the answer to a stream asked for from `from`; the
// stream, if any, closed at once.
std::string stream_status(int port, const std::string& from) {
  const int fd = connect_from(from, port);
  send_all(fd, request_head("/api/stream?window=0", port));
  const std::string head = read_until(fd, Clock::now() + seconds(5), [](const std::string& text) {
    return text.find("\r\n") != std::string::npos;
  });
  close(fd);
  return head.substr(0, head.find("\r\n"));
}

// Within the deadlines every idle, slow and stalled client is dropped,
// however it behaves: the idle and the slow by the request's deadline (they
// are seen to be closed), the stalled streams once nothing more goes out to
// them (their address may stream again: reading them to see would unstall
// them). The deadlines pass on the server's clock, which the test moves on.
TEST(ServeDeadlines, IdleSlowAndStalledClientsAreDroppedWithinTheDeadlines) {
  allow_many_files();
  ClockedServer server;
  const int port = server.port();
  ASSERT_EQ(get(port, "/api/state").status, "HTTP/1.1 200 OK");
  Crowd crowd;
  std::vector<int>& idle = crowd.idle;
  std::vector<int>& slow = crowd.slow;
  std::vector<int>& stalled = crowd.stalled;
  ASSERT_NO_FATAL_FAILURE(open_crowd(port, &crowd));
  // Every stalled stream holds its place, and has its first message coming
  // in (more than the answer's head), before the clock moves on.
  for (int a = 1; a <= 3; ++a)
    ASSERT_EQ(stream_status(port, "127.0.3." + std::to_string(a)), "HTTP/1.1 503 Service Unavailable") << a;
  const auto unread = [](int fd) {
    int bytes = 0;
    return ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
  };
  const Clock::time_point coming = Clock::now() + seconds(20);
  while (Clock::now() < coming &&
         !std::all_of(stalled.begin(), stalled.end(), [&](int fd) { return unread(fd) > 1024; }))
    server.next_look();
  for (int fd : stalled) ASSERT_GT(unread(fd), 1024);

  const std::string request = request_head("/api/state", port);
  const auto all_closed = [](const std::vector<int>& group) {
    return std::all_of(group.begin(), group.end(), [](int fd) { return closed_by_server(fd); });
  };
  const auto dropped = [&] {
    return all_closed(idle) && all_closed(slow) && stream_status(port, "127.0.3.1") == "HTTP/1.1 200 OK";
  };
  const host::Clock::time_point until = server.clock().now() + seconds(16);
  for (size_t byte = 1; !dropped() && server.clock().now() < until; ++byte) {
    server.clock().advance(seconds(2));
    for (int fd : slow) send_all(fd, request.substr(byte % (request.size() - 4), 1));
    server.next_look();
  }
  // A stream cut is given up by the library's thread, soon after; well
  // before the library's own timeouts, on the real clock, could drop any.
  const Clock::time_point patience = Clock::now() + seconds(3);
  while (!dropped() && Clock::now() < patience) server.next_look();
  EXPECT_TRUE(all_closed(idle));
  EXPECT_TRUE(all_closed(slow));
  EXPECT_EQ(stream_status(port, "127.0.3.1"), "HTTP/1.1 200 OK")
      << "the stalled streams still hold their address's places";
  for (const std::vector<int>* group : {&idle, &slow, &stalled}) {
    for (int fd : *group) close(fd);
  }
}

// What a browser says of where a request comes from: another site's page
// (a frame, a form, a script; a page of another port of this machine is
// the same site, not this origin) gets nothing from the API, streams
// included, while the panel's own pages and programs that say neither do.
// No answer may be framed.
TEST_F(ServeLimits, AnotherSitesPageGetsNothingFromTheApiAndNoAnswerMayBeFramed) {
  const int port = server_.port();
  const std::string own = "127.0.0.1:" + std::to_string(port);
  const std::string pause = R"({"action": "pause"})";
  const std::string post_pause =
      "POST /api/control HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(pause.size()) + "\r\n";
  struct Case {
    std::string head;     // the request line and any headers but Host
    std::string host;     // its Host
    std::string headers;  // what the browser says
    const char* status;
  };
  const std::vector<Case> cases = {
      {"GET /api/state HTTP/1.1\r\n", own, "", "HTTP/1.1 200"},
      {"GET /api/state HTTP/1.1\r\n", own, "Sec-Fetch-Site: same-origin\r\n", "HTTP/1.1 200"},
      {"GET /api/state HTTP/1.1\r\n", own, "Sec-Fetch-Site: none\r\n", "HTTP/1.1 200"},
      {"GET /api/state HTTP/1.1\r\n", own, "Sec-Fetch-Site: cross-site\r\n", "HTTP/1.1 403"},
      {"GET /api/state HTTP/1.1\r\n", own, "Sec-Fetch-Site: same-site\r\n", "HTTP/1.1 403"},
      {"GET /api/state HTTP/1.1\r\n", own, "Sec-Fetch-Site: CROSS-SITE\r\n", "HTTP/1.1 403"},
      {"GET /api/stream?window=0 HTTP/1.1\r\n", own, "Sec-Fetch-Site: cross-site\r\n", "HTTP/1.1 403"},
      {"GET /api/stream?window=0 HTTP/1.1\r\n", own, "Sec-Fetch-Site: same-site\r\n", "HTTP/1.1 403"},
      {"GET /api/stream?window=0 HTTP/1.1\r\n", own,
       "Origin: http://localhost:" + std::to_string(port) + "\r\n", "HTTP/1.1 403"},
      {"GET /api/stream?window=0 HTTP/1.1\r\n", own, "Sec-Fetch-Site: same-origin\r\n", "HTTP/1.1 200"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: http://" + own + "\r\n", "HTTP/1.1 200"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: HTTP://" + own + "\r\n", "HTTP/1.1 200"},
      {"GET /api/panel HTTP/1.1\r\n", "localhost:" + std::to_string(port),
       "Origin: http://localhost:" + std::to_string(port) + "\r\n", "HTTP/1.1 200"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: null\r\n", "HTTP/1.1 403"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: https://" + own + "\r\n", "HTTP/1.1 403"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: http://" + own + ".rebound.example\r\n", "HTTP/1.1 403"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: http://127.0.0.1:1\r\n", "HTTP/1.1 403"},
      {"GET /api/panel HTTP/1.1\r\n", own, "Origin: http://" + own + "\r\nSec-Fetch-Site: cross-site\r\n",
       "HTTP/1.1 403"},
      // The page files may be fetched from anywhere: they cannot be framed.
      {"GET / HTTP/1.1\r\n", own, "Sec-Fetch-Site: cross-site\r\n", "HTTP/1.1 200"},
      {"GET /static/viewer.js HTTP/1.1\r\n", own, "Origin: null\r\n", "HTTP/1.1 200"},
      {"GET /static/no_such.js HTTP/1.1\r\n", own, "", "HTTP/1.1 404"},
      // Nor can another site's page press a button, by form or by script.
      {post_pause, own, "Sec-Fetch-Site: cross-site\r\n", "HTTP/1.1 403"},
      {post_pause, own, "Sec-Fetch-Site: same-site\r\nOrigin: http://127.0.0.1:1\r\n", "HTTP/1.1 403"},
      {post_pause, own, "Origin: http://evil.example\r\n", "HTTP/1.1 403"},
      // One Host, whichever comes first.
      {"GET /api/state HTTP/1.1\r\n", own + "\r\nHost: rebound.example", "", "HTTP/1.1 400"},
      {"GET /api/state HTTP/1.1\r\n", "rebound.example\r\nHost: " + own, "", "HTTP/1.1 400"},
      {"GET /api/state HTTP/1.1\r\n", own + "\r\nhost: " + own, "", "HTTP/1.1 400"},
  };
  for (const Case& c : cases) {
    const bool post = c.head.starts_with("POST");
    const std::string head = answer_head(port, c.head + "Host: " + c.host + "\r\n" + c.headers +
                                                   "Connection: close\r\n\r\n" + (post ? pause : ""));
    const std::string what = c.head.substr(0, c.head.find(" HTTP")) + " " + c.headers;
    EXPECT_EQ(head.substr(0, 12), c.status) << what << head;
    EXPECT_NE(head.find("\r\nX-Frame-Options: DENY"), std::string::npos) << what << head;
    EXPECT_NE(head.find("\r\nContent-Security-Policy: frame-ancestors 'none'"), std::string::npos) << what;
  }
  const nlohmann::json state = nlohmann::json::parse(get(port, "/api/state").body, nullptr, false);
  ASSERT_TRUE(state.is_object());
  EXPECT_EQ(state["paused"], false) << "a refused post paused the flight";
}

// With every stream taken, a new viewer gets in: the oldest stream of the
// address that holds the most goes, until no address holds two more than the
// newcomer's. Then it is turned away (and its page tries again later). The
// panel is one small gauge, so that the streams, which read nothing here,
// are far from filling their send buffers (and being dropped for it).
TEST(ServeStreams, AllStreamsTakenMakeRoomForANewViewer) {
  allow_many_files();
  const std::filesystem::path cfg =
      std::filesystem::temp_directory_path() / ("serve_streams_" + std::to_string(getpid()) + ".cfg");
  std::ofstream(cfg) << "[Window00]\ngauge00=Veltrix_parkbrake, 0,0\n";
  ServeProcess server({"--panel", cfg.string()});
  std::filesystem::remove(cfg);
  ASSERT_GT(server.port(), 0) << server.stop();
  const int port = server.port();
  // Opens a stream from `from`; its socket once the answer's head is in.
  auto open_stream = [&](const std::string& from, std::string* status) {
    const int fd = connect_from(from, port);
    send_all(fd, request_head("/api/stream?window=0", port));
    const std::string head = read_until(fd, Clock::now() + seconds(10), [](const std::string& text) {
      return text.find("\r\n\r\n") != std::string::npos;
    });
    *status = head.substr(0, 12);
    return fd;
  };
  std::string status;
  std::vector<std::vector<int>> held(8);  // 8 addresses, 8 streams each: all 64
  for (int a = 0; a < 8; ++a) {
    for (int i = 0; i < 8; ++i) {
      held[size_t(a)].push_back(open_stream("127.0.5." + std::to_string(a + 1), &status));
      ASSERT_EQ(status, "HTTP/1.1 200") << "stream " << i << " of address " << a;
    }
  }
  // The first newcomer takes the place of the oldest stream of all.
  std::vector<int> newcomers = {open_stream("127.0.0.1", &status)};
  EXPECT_EQ(status, "HTTP/1.1 200");
  EXPECT_TRUE(hung_up(held[0][0], 5000));
  EXPECT_FALSE(hung_up(held[0][1]));
  // 55 more from addresses of their own, until every address holds one.
  for (int n = 0; n < 55; ++n) {
    newcomers.push_back(open_stream("127.0.6." + std::to_string(n + 1), &status));
    EXPECT_EQ(status, "HTTP/1.1 200") << "newcomer " << n;
  }
  // Each of the 8 keeps its newest; nothing more gives way.
  for (int a = 0; a < 8; ++a) {
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(hung_up(held[size_t(a)][size_t(i)], i < 7 ? 5000 : 0), i < 7)
          << "stream " << i << " of " << a;
  }
  const int refused = open_stream("127.0.7.1", &status);
  EXPECT_EQ(status, "HTTP/1.1 503");
  for (int fd : newcomers) EXPECT_FALSE(hung_up(fd));
  close(refused);
  for (int fd : newcomers) close(fd);
  for (const std::vector<int>& fds : held) {
    for (int fd : fds) close(fd);
  }
}

// With every connection taken, a new client gets in in place of the oldest
// connection of the address that holds the most; a newcomer of that address
// itself is the one turned away.
TEST_F(ServeLimits, AllConnectionsTakenMakeRoomForANewClient) {
  const int port = server_.port();
  const std::string request = request_head("/api/state", port);
  // 2,000 from 32 addresses (63 for the first 16, 62 for the others), each
  // answered once so that the server holds them all.
  // Connects from `from` and is answered once on the connection, so that the
  // server holds it; its socket, or -1.
  auto answered = [&](const std::string& from) {
    const int fd = connect_from(from, port);
    send_all(fd, request);
    const std::string answer = read_until(fd, Clock::now() + seconds(2), [](const std::string& text) {
      return text.find("\r\n\r\n") != std::string::npos && text.back() == '}';  // the state, whole
    });
    if (answer.substr(0, 12) == "HTTP/1.1 200") return fd;
    close(fd);
    return -1;
  };
  std::vector<int> held;
  held.reserve(2000);
  for (size_t i = 0; i < 2000; ++i) {
    held.push_back(answered("127.0.8." + std::to_string(1 + i % 32)));
    ASSERT_GE(held.back(), 0) << i;
  }
  const int newcomer = answered("127.0.9.1");
  EXPECT_GE(newcomer, 0);
  EXPECT_TRUE(hung_up(held[0], 2000)) << "the oldest of an address of 63";
  // All are taken again; one more of an address of 63 is the one to go.
  EXPECT_EQ(get(port, "/api/state", "127.0.8.2").status, "");
  EXPECT_FALSE(hung_up(newcomer));
  for (size_t i = 1; i < 2000; ++i) ASSERT_FALSE(hung_up(held[i])) << i;
  close(newcomer);
  for (int fd : held) close(fd);
}

TEST(ServeAccess, BeyondLoopbackTheKeyIsPrintedOnceAndNeeded) {
  ServeProcess server({"--bind", "0.0.0.0", "--allow-host", "cockpit.local"});
  ASSERT_GT(server.port(), 0) << server.stop();
  const std::string key = server.key();
  ASSERT_EQ(key.size(), 48u) << server.stop();
  const int port = server.port();
  EXPECT_EQ(get(port, "/api/state").status, "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(get(port, "/api/state?key=" + key).status, "HTTP/1.1 200 OK");
  // The allowed name, with the key.
  const int fd = connect_from("127.0.0.1", port);
  send_all(fd, "GET /api/state HTTP/1.1\r\nHost: cockpit.local:" + std::to_string(port) +
                   "\r\nX-Panel-Key: " + key + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(read_until(fd, Clock::now() + seconds(5), [](const std::string&) { return false; }).substr(0, 12),
            "HTTP/1.1 200");
  close(fd);
  const std::string output = server.stop();
  EXPECT_NE(output.find("/?key=" + key + "\n"), std::string::npos) << output;
  EXPECT_EQ(output.find(key), output.rfind(key)) << output;  // once
}

// Bound to every IPv6 address, the URL printed is one that answers (there,
// the loopback address), key and all.
TEST(ServeAccess, AWildcardBindPrintsAnAddressThatAnswers) {
  ServeProcess server({"--bind", "::"});
  ASSERT_GT(server.port(), 0) << server.stop();
  EXPECT_EQ(server.host(), "[::1]");
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(uint16_t(server.port()));
  address.sin6_addr = in6addr_loopback;
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  send_all(fd, "GET /api/state?key=" + server.key() + " HTTP/1.1\r\nHost: " + server.host() + ":" +
                   std::to_string(server.port()) + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(read_until(fd, Clock::now() + seconds(5), [](const std::string&) { return false; }).substr(0, 12),
            "HTTP/1.1 200")
      << server.stop();
  close(fd);
}

// The peak memory of a `panel serve` of the panel `lines` (one window), in
// MiB, after `visit` has run against it; what it printed in `output`.
double serve_peak_mib(const std::string& lines, std::string* output,
                      const std::function<void(int port)>& visit = nullptr) {
  const std::filesystem::path cfg =
      std::filesystem::temp_directory_path() / ("serve_limits_" + std::to_string(getpid()) + ".cfg");
  std::ofstream(cfg) << "[Window00]\n" << lines;
  ServeProcess server({"--panel", cfg.string()});
  std::filesystem::remove(cfg);
  if (server.port() == 0) {
    *output = server.stop();
    ADD_FAILURE() << lines << ": the server did not start: " << *output;
    return 0;
  }
  if (visit) visit(server.port());
  const double peak = double(server.peak_kib()) / 1024;
  *output = server.stop();
  return peak;
}

// A gauge placed too large is left out, said on standard error and marked on
// the page, and takes nothing to speak of; one at the panel's limit is
// drawn, encoded and sent within the stated bound.
TEST(ServePictures, TheServersMemoryStaysWithinThePanelLimit) {
  std::string output;
  const double baseline = serve_peak_mib("gauge00=Veltrix_parkbrake, 0,0\n", &output);
  const struct {
    const char* size;
    const char* message;
  } too_large[] = {
      {"9000,9000", "the picture would be 9000x9000 pixels; at most 32767 a side"},
      {"30000,30000", "the picture would be 30000x30000 pixels; at most 32767 a side"},
      {"40000,100", "the picture would be 40000x100 pixels; at most 32767 a side"},
      {"4097,4096", "the picture would be 4097x4096 pixels; at most 32767 a side and 16777216 pixels in all"},
  };
  for (const auto& c : too_large) {
    std::string problem;
    const double peak = serve_peak_mib(
        "size_mm=400,200\ngauge00=Veltrix_parkbrake, 0,0, " + std::string(c.size) + "\n", &output,
        [&](int port) {
          const nlohmann::json panel = nlohmann::json::parse(get(port, "/api/panel").body, nullptr, false);
          if (panel.is_object()) problem = panel["windows"][0]["layers"][0].value("problem", "");
        });
    EXPECT_NE(output.find(":3: Veltrix_parkbrake left out: " + std::string(c.message)), std::string::npos)
        << c.size << ": " << output;
    EXPECT_EQ(output.find("libpng"), std::string::npos) << c.size << ": " << output;
    EXPECT_NE(problem.find(c.message), std::string::npos) << c.size << ": the page says " << problem;
    EXPECT_LT(peak - baseline, 16 * kMemoryFactor) << c.size;
    std::printf("a gauge placed at %s: left out, the server's peak %.1f MiB above the panel's own\n", c.size,
                peak - baseline);
  }

  size_t sent = 0;
  nlohmann::json layer;
  const double peak = serve_peak_mib("gauge00=Veltrix_parkbrake, 0,0, 4096,4096\n", &output, [&](int port) {
    const int stream = connect_from("127.0.0.1", port);
    send_all(stream, request_head("/api/stream?window=0&scale=1", port));
    const StreamSeen seen =
        stream_seen(read_until(stream, Clock::now() + seconds(60),
                               [](const std::string& text) { return stream_seen(text).picture_bytes > 0; }));
    for (const nlohmann::json& head : seen.heads) {
      if (!head["layers"].empty()) layer = head["layers"][0];
    }
    sent = seen.picture_bytes;
    close(stream);
  });
  ASSERT_TRUE(layer.is_object()) << "the whole picture streamed: " << output;
  EXPECT_GE(layer["width"].get<int>(), 4096);
  EXPECT_GE(layer["height"].get<int>(), 4096);
  EXPECT_GT(sent, size_t{0});
  EXPECT_EQ(output.find("left out"), std::string::npos) << output;
  EXPECT_LT(peak - baseline, 288 * kMemoryFactor);
  std::printf("a gauge at the limit streamed (%.1f MB): the server's peak %.1f MiB above the panel's own\n",
              double(sent) / 1e6, peak - baseline);
}

// `panel serve --record` stopped as Ctrl-C stops it leaves a whole flight
// file that the reader takes, as long as the panel flew, the .part gone.
TEST(ServeRecord, CtrlCLeavesAWholeRecording) {
  const std::string file = ::testing::TempDir() + "ctrl_c_" + std::to_string(getpid()) + ".flight.json";
  std::string printed;
  {
    ServeProcess serve({"--record", file});
    ASSERT_GT(serve.port(), 0) << serve.stop();
    // A second of flight and more, flown fast.
    post(serve.port(), "/api/control", R"({"speed": 16})");
    const Clock::time_point give_up = Clock::now() + seconds(20);
    while (flight_time(serve.port()) < 1.5 && Clock::now() < give_up)
      std::this_thread::sleep_for(milliseconds(20));
    printed = serve.stop();
  }
  EXPECT_NE(printed.find("Recording what the panel is fed to " + file), std::string::npos) << printed;
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  std::ifstream in(file);
  const nlohmann::json flight = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(flight.is_object()) << file;
  EXPECT_GE(flight["duration"].get<double>(), 1.0);
  EXPECT_GE(flight["keyframes"].size(), 1u);
  EXPECT_EQ(flight["description"], "Recorded by panel serve (default flight)");
  // The command's own reader takes it.
  const std::string run = std::string(PANEL_BINARY) + " check-flight " + file + " 2>&1";
  FILE* pipe = popen(run.c_str(), "r");
  std::string said;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
  if (pipe != nullptr) pclose(pipe);
  EXPECT_NE(said.find(file + ": consistent over its"), std::string::npos) << said;
  std::filesystem::remove(file);
}

// `panel serve --watch` with a FIFO put in a module's place: the file is
// refused without waiting for a writer, the panel flies on, and Ctrl-C
// still stops the server.
// With too few files for its HTTP server to start (the listening socket
// already made), `panel serve` says so in one line and fails; the thread
// that waits for Ctrl-C is woken and joined, not left to abort the program.
TEST(ServeStart, TooFewFilesToStartTheServerIsOneLineAndAFailingStatus) {
#if defined(PANEL_ASAN) || defined(PANEL_TSAN)
  GTEST_SKIP() << "the sanitizers' runtime opens files of its own";
#endif
  bool told = false;
  for (rlim_t files = 3; files <= 12; ++files) {
    ServeProcess serve({}, files);
    const std::string output = serve.stop();
    ASSERT_TRUE(WIFEXITED(serve.status())) << files << " files: " << output;
    if (output.find("panel: cannot start the HTTP server\n") != std::string::npos) {
      told = true;
      EXPECT_EQ(WEXITSTATUS(serve.status()), 1) << files << " files";
    }
  }
  EXPECT_TRUE(told) << "no limit let the panel listen but not start its server";
}

TEST(ServeWatch, AFifoInAModulesPlaceLeavesThePanelFlyingAndCtrlCStops) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / ("serve_watch_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(fs::path(GAUGES_DIR) / "Veltrix_parkbrake.so", folder / "Veltrix_parkbrake.so");
  fs::copy(fs::path(GAUGES_DIR) / "Veltrix_parkbrake", folder / "Veltrix_parkbrake",
           fs::copy_options::recursive);
  std::ofstream(folder / "watched.cfg") << "[Window00]\nsize_mm=100,100\ngauge00=Veltrix_parkbrake, 0,0\n";
  ServeProcess serve({"--gauges", folder.string(), "--panel", (folder / "watched.cfg").string(), "--watch"});
  ASSERT_GT(serve.port(), 0) << serve.stop();
  auto frame = [&] {
    const Got state = get(serve.port(), "/api/state");
    const nlohmann::json parsed = nlohmann::json::parse(state.body, nullptr, false);
    return parsed.is_object() ? parsed.value("frame", int64_t{-1}) : int64_t{-1};
  };
  fs::remove(folder / "Veltrix_parkbrake.so");
  ASSERT_EQ(mkfifo((folder / "Veltrix_parkbrake.so").c_str(), 0600), 0);
  EXPECT_TRUE(serve.printed("Veltrix_parkbrake.so: cannot be loaded: it is not a regular file", seconds(20)))
      << serve.stop();
  const int64_t after_refusal = frame();
  ASSERT_GE(after_refusal, 0);
  const Clock::time_point give_up = Clock::now() + seconds(20);
  while (frame() <= after_refusal && Clock::now() < give_up) std::this_thread::sleep_for(milliseconds(50));
  EXPECT_GT(frame(), after_refusal) << "the cycle runs on";
  EXPECT_TRUE(serve.stops_on_ctrl_c(seconds(20)));
  fs::remove_all(folder);
}

}  // namespace
