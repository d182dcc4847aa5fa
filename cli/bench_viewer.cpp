// The viewer's figures for `panel bench`: what producing one frame of the
// live panel costs (the cycle, the changed layers drawn and encoded), and
// what a browser's event stream receives on loopback at 30 updates a second
// with the CPU the serving process uses for it.
#include "cli/bench_viewer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/median.h"
#include "host/aircraft/default_flight.h"
#include "host/live/live.h"
#include "host/live/live_server.h"
#include "host/live/picture_frames.h"
#include "host/sources/flight_source.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A page's picture stream, read on its own thread: counts the frames
// (picture_frames.h; the idle ones left out) and the bytes from the first
// one on. Asked as HTTP/1.0, the body comes as it is sent, not in chunks.
class StreamReader {
 public:
  StreamReader(int port, double scale) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) throw std::runtime_error("bench: cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(socket_);
      throw std::runtime_error("bench: cannot reach the viewer on loopback");
    }
    char scale_text[32] = "";
    if (scale > 0) std::snprintf(scale_text, sizeof scale_text, "&scale=%.17g", scale);
    const std::string request = std::string("GET /api/stream?window=0") + scale_text +
                                " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      ::close(socket_);
      throw std::runtime_error("bench: cannot ask the viewer for its stream");
    }
    thread_ = std::thread([this] { read(); });
  }
  ~StreamReader() {
    ::shutdown(socket_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(socket_);
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  uint64_t frames() const { return frames_; }
  uint64_t bytes() const { return bytes_; }
  double cpu_seconds() const { return cpu_nanoseconds_ / 1e9; }

 private:
  void read() {
    const double cpu_start = thread_cpu_seconds();
    std::vector<char> buffer(1 << 16);
    std::string unread;  // received and not yet read as frames
    bool in_body = false;
    for (;;) {
      const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
      if (got <= 0) break;
      bytes_ += static_cast<uint64_t>(got);
      unread.append(buffer.data(), static_cast<size_t>(got));
      if (!in_body) {
        const size_t end = unread.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        unread.erase(0, end + 4);
        in_body = true;
      }
      host::live::Frame frame;
      size_t at = 0, used = 0;
      while (host::live::read_frame(std::string_view(unread).substr(at), &frame, &used)) {
        if (!frame.head.empty()) ++frames_;
        at += used;
      }
      unread.erase(0, at);
      cpu_nanoseconds_ = static_cast<uint64_t>((thread_cpu_seconds() - cpu_start) * 1e9);
    }
  }

  int socket_ = -1;
  std::thread thread_;
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint64_t> bytes_{0};
  std::atomic<uint64_t> cpu_nanoseconds_{0};
};

}  // namespace

double page_scale(const host::PanelWindow& window, ViewerScreen screen) {
  if (screen.width == 0 || window.width <= 0 || window.height <= 0) return 0;
  return std::min(double(screen.width) / window.width,
                  double(screen.height - kViewerBarHeight) / window.height);
}

ViewerFigures time_viewer(const std::string& gauges_dir, const host::Layout& layout, int frames,
                          ViewerScreen screen) {
  ViewerFigures figures;
  figures.screen = screen;
  const double scale = page_scale(layout.windows.front(), screen);
  host::live::Options options;
  options.host.gauges_dir = gauges_dir;
  options.layout = layout;
  options.source =
      std::make_unique<host::FlightSource>(host::flight::default_flight(), host::flight::default_path());
  options.rate = ViewerFigures::kRate;
  host::live::Session session(std::move(options));
  // The page's view of the window while the frames are stepped here; the
  // stream below asks for the same.
  const uint64_t view = session.watch(0, scale);
  const auto& windows = session.windows();
  figures.scale = scale > 0 ? host::live::drawn_scale(windows[0].pixels, scale) : 1;

  // The flight flown fast to its lift-off (each update then moves it on by
  // 64 / 30 seconds), then at its own pace.
  session.speed(64);
  while (session.snapshot() == nullptr || session.snapshot()->source.time < kViewerFlightStart)
    session.step();
  session.speed(1);
  session.step();
  // One frame on this thread: the cycle, then the layers that changed drawn
  // and encoded.
  std::vector<double> steps;
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point start = Clock::now();
    session.step();
    steps.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  figures.frame_seconds = median(steps);

  // The live session at its rate, served on loopback to one stream.
  host::live::Server server(session, host::live::default_web_dir());
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.serve(); });
  session.start();
  {
    StreamReader reader(port, scale);
    // Measured from the first frame received, for long enough to hold many.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (reader.frames() == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::clamp(frames / ViewerFigures::kRate, 1.0, 30.0);
    const uint64_t frames_before = reader.frames(), bytes_before = reader.bytes();
    const double reader_cpu_before = reader.cpu_seconds();
    const double cpu_before = process_cpu_seconds();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = process_cpu_seconds() - cpu_before - (reader.cpu_seconds() - reader_cpu_before);
    figures.seconds = wall;
    figures.fps = static_cast<double>(reader.frames() - frames_before) / wall;
    figures.cpu_share = std::max(0.0, cpu) / wall;
    figures.bytes_per_second = static_cast<double>(reader.bytes() - bytes_before) / wall;
    figures.measured = true;
    server.stop();
  }
  serving.join();
  session.stop();
  session.forget(view);
  return figures;
}

}  // namespace cli
