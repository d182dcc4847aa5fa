#include "host/live/live_server.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <microhttpd.h>
#include <netdb.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "host/core/element_kind.h"
#include "host/core/host.h"
#include "host/core/key_event_table.h"
#include "host/drawing/overlay.h"
#include "host/live/bindings.h"
#include "host/live/live.h"
#include "host/live/picture_frames.h"
#include "support/json/json_text.h"

namespace host::live {

namespace {

using nlohmann::json;

using Clock = std::chrono::steady_clock;

// What one client, or all of them, may hold. One thread serves every
// connection from an epoll loop, so an idle or slow client costs a little
// memory, never a thread; these bound that memory and the time it is held.
constexpr size_t kBodyLimit = size_t{16} * 1024;             // a POST body, however it is sent
constexpr size_t kDroppedBodyLimit = size_t{1} << 20;        // read past that limit to answer 413
constexpr size_t kLineLimit = size_t{8} * 1024;              // the path, and each header line
constexpr size_t kConnectionMemory = size_t{32} * 1024;      // request line and headers, all of them
constexpr unsigned kConnectionLimit = 2000;                  // open connections in all
constexpr unsigned kSpareConnections = 64;                   // taken past it while one is made room for
constexpr unsigned kConnectionsPerAddress = 64;              // open connections of one client address
constexpr int kStreamLimit = 64;                             // event streams in all
constexpr int kStreamsPerAddress = 8;                        // event streams of one client address
constexpr unsigned kIdleSeconds = 10;                        // a connection with nothing sent or read
constexpr unsigned kStalledStreamSeconds = 5;                // a stream whose page reads nothing
constexpr int kStreamSendBuffer = 64 * 1024;                 // what the kernel holds of a stream unsent
constexpr size_t kStreamBlock = size_t{16} * 1024;           // what a stream hands the library at a time
constexpr auto kRequestDeadline = std::chrono::seconds(10);  // a whole request and its answer
constexpr auto kIdleComment = std::chrono::seconds(1);       // a stream with no news says so this often
constexpr int kInspectTries = 20;                            // updates an inspector report is waited for
constexpr size_t kStaticFileLimit = size_t{4} * 1024 * 1024;
// What a request may send in all, whatever it is: its headers, its body and
// what is dropped of it, and the framing around the body (chunk sizes, and
// the extensions the library skips without handing them on).
constexpr uint64_t kRequestBytes = kConnectionMemory + kBodyLimit + kDroppedBodyLimit + uint64_t{64} * 1024;

// Appends `bytes` in base64 to `out`, in place: a gauge's picture may be
// as large as the panel, and is not copied once more to be sent.
void append_base64(const std::string& bytes, std::string& out) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n =
        uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += digits[n >> 6 & 63];
    out += digits[n & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += '=';
  }
}

// An answer as the routes make it; one function turns it into the library's.
struct Answer {
  int status = 200;
  std::string body;
  std::string type = "application/json";
  const char* cache = "no-store";
};

Answer error_answer(int status, const std::string& message) {
  return {status, "{\"error\": " + json_string(message) + "}\n", "application/json", "no-store"};
}

Answer json_answer(std::string text) { return {200, std::move(text), "application/json", "no-store"}; }

// A page file name: one plain name with an extension, nothing that could
// climb out of the web folder or name a hidden file.
bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  if (name.find("..") != std::string::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

const char* content_type(const std::string& name) {
  const std::string ext = std::filesystem::path(name).extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".ico") return "image/x-icon";
  return "application/octet-stream";
}

// The state of the source's link ("feed" on the page), null without one.
std::string connection_json(const Snapshot& s) {
  return s.source.connection.empty() ? "null" : json_string(s.source.connection);
}

std::string state_json(const Snapshot& s) {
  return "{\"frame\": " + std::to_string(s.frame) + ", \"time\": " + json_number(s.source.time) +
         ", \"phase\": " + json_string(s.source.phase) + ", \"paused\": " + (s.paused ? "true" : "false") +
         ", \"power\": " + (s.power ? "true" : "false") + ", \"speed\": " + json_number(s.speed) +
         ", \"feed\": " + connection_json(s) + ", \"layout\": " + std::to_string(s.layout) +
         ", \"audio\": " + audio::heard_json(s.audio) + "}";
}

// GET /api/tokens: what the panel is fed, as of the last update.
std::string tokens_json(const Snapshot& s) {
  std::string out = "{\"feed\": " + connection_json(s) + ", \"tokens\": {";
  bool first = true;
  for (const auto& [token, value] : s.tokens) {
    out += (first ? "\"" : ", \"") + std::to_string(token) + "\": " + json_number(value);
    first = false;
  }
  return out + "}}";
}

std::string event_json(const EventRecord& e) {
  return "{\"seq\": " + std::to_string(e.sequence) + ", \"id\": " + std::to_string(e.id) +
         ", \"value\": " + std::to_string(e.value) + ", \"time\": " + json_number(e.flight_time) +
         ", \"role\": " + json_string(e.role) + "}";
}

std::string notice_json(const ReloadNotice& n) {
  return "{\"seq\": " + std::to_string(n.sequence) + ", \"module\": " + json_string(n.module) +
         ", \"reloaded\": " + (n.reloaded ? "true" : "false") + ", \"message\": " + json_string(n.message) +
         "}";
}

// What a rectangle's definition says, for the overlay's hover: its number,
// cursor and flags by name, and its event where the definition names one.
std::string rect_definition(size_t index, const RectInfo& rect) {
  const key_event::Meaning* event = rect.event != 0 ? key_event::find(rect.event) : nullptr;
  return "\"i\": " + std::to_string(index + 1) +
         ", \"cursor_name\": " + json_string(cursor_name(rect.cursor)) +
         ", \"flags\": " + std::to_string(rect.flags) +
         ", \"flags_name\": " + json_string(mouse_flags_name(rect.flags)) +
         ", \"event\": " + std::to_string(rect.event) +
         ", \"event_control\": " + json_string(event != nullptr ? event->control : "");
}

std::string colour_json(art::Rgb c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
  return json_string(hex);
}

// The overlay's colours, for the page's legend: each element kind's, then the rectangles'.
std::string overlay_legend_json() {
  std::string out = "[";
  for (const ElementKindRow& row : kElementKinds)
    out += "{\"name\": " + json_string(row.name) + ", \"colour\": " + colour_json(overlay_colour(row.kind)) +
           "}, ";
  return out + "{\"name\": \"click rectangle\", \"colour\": " + colour_json(kOverlayRectColour) + "}]";
}

std::string overlay_json(int layer, const OverlayPicture& overlay) {
  std::string out =
      "{\"id\": " + std::to_string(layer) + ", \"version\": " + std::to_string(overlay.version) +
      ", \"scale\": " + json_number(overlay.scale) + ", \"left\": " + std::to_string(overlay.left) +
      ", \"top\": " + std::to_string(overlay.top) + ", \"png\": \"";
  append_base64(overlay.png, out);
  return out + "\"}";
}

// A layer's knobs: the numbers of their halves among the layer's "rects"
// (1-based, as in `panel describe`) and the axis the halves lie along.
std::string knobs_json(const std::vector<Knob>& knobs) {
  std::string out = "[";
  for (const Knob& k : knobs) {
    out += (out.size() > 1 ? ", " : "") + std::string("{\"decrease\": ") + std::to_string(k.decrease) +
           ", \"increase\": " + std::to_string(k.increase) +
           ", \"axis\": " + (k.axis == KnobAxis::kX ? "\"x\"" : "\"y\"") + "}";
  }
  return out + "]";
}

std::string panel_json(const Session& session) {
  // The layout's version first: a gauge reloaded after it is read again by the page.
  std::string out = "{\"rate\": " + json_number(session.rate()) +
                    ", \"layout\": " + std::to_string(session.layout_version()) + ", \"windows\": [";
  for (const WindowInfo& w : session.windows()) {
    if (w.index) out += ", ";
    out += "{\"index\": " + std::to_string(w.index) + ", \"title\": " + json_string(w.title) +
           ", \"width\": " + std::to_string(w.width) + ", \"height\": " + std::to_string(w.height) +
           ", \"background\": [" + std::to_string(w.background[0]) + ", " + std::to_string(w.background[1]) +
           ", " + std::to_string(w.background[2]) + "], \"address\": " + json_string(w.address);
    if (w.gauge >= 0)
      out += ", \"gauge\": {\"module\": " + json_string(session.place(w.gauge).module) +
             ", \"window\": " + std::to_string(w.from_window) + ", \"copy\": " + std::to_string(w.copy) + "}";
    out += ", \"layers\": [";
    for (size_t i = 0; i < w.places.size(); ++i) {
      const PlacedGauge l = session.place(w.places[i]);
      out += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(l.id) +
             ", \"module\": " + json_string(l.module) + ", \"x\": " + std::to_string(l.x) +
             ", \"y\": " + std::to_string(l.y) + ", \"width\": " + std::to_string(l.width) +
             ", \"height\": " + std::to_string(l.height) + ", \"tooltip\": " + json_string(l.tooltip) +
             ", \"problem\": " + json_string(l.problem) + ", \"rects\": [";
      for (size_t r = 0; r < l.rects.size(); ++r) {
        const RectInfo& rect = l.rects[r];
        out += (r ? ", " : "") + std::string("{\"x\": ") + std::to_string(rect.x) +
               ", \"y\": " + std::to_string(rect.y) + ", \"width\": " + std::to_string(rect.width) +
               ", \"height\": " + std::to_string(rect.height) +
               ", \"cursor\": " + std::to_string(rect.cursor) +
               ", \"repeat\": " + ((rect.flags & kMouseRepeat) ? "true" : "false") + ", " +
               rect_definition(r, rect) + "}";
      }
      out += "], \"knobs\": " + knobs_json(l.knobs) + "}";
    }
    out += "]}";
  }
  const SourceInfo& f = session.source_info();
  out += "], \"flight\": {\"name\": " + json_string(f.name) +
         ", \"description\": " + json_string(f.description) + ", \"duration\": " + json_number(f.duration) +
         ", \"phases\": [";
  for (size_t i = 0; i < f.phases.size(); ++i)
    out += (i ? ", " : "") + std::string("{\"time\": ") + json_number(f.phases[i].time) +
           ", \"name\": " + json_string(f.phases[i].name) + "}";
  out += "]}, \"overlay_legend\": " + overlay_legend_json() + ", \"problems\": [";
  for (size_t i = 0; i < session.problems().size(); ++i)
    out += (i ? ", " : "") + json_string(session.problems()[i]);
  return out + "]}";
}

// Reads a JSON object body; the error to answer when it is not one. The body must say it is
// JSON: a page of another site cannot send that type without asking first
// (a preflight this server never grants), so only this panel's own pages
// and programs that mean to can press its buttons.
std::optional<Answer> read_body(const std::string& type, const std::string& text, json* body) {
  if (type.substr(0, type.find(';')) != "application/json")
    return error_answer(415, "the body must be sent as application/json");
  try {
    *body = json::parse(text);
  } catch (const json::exception&) {
    return error_answer(400, "the body must be a JSON object");
  }
  if (!body->is_object()) return error_answer(400, "the body must be a JSON object");
  return std::nullopt;
}

bool whole_number(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  const int value = std::stoi(text);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

// A decoded %00 would cut the path or a parameter short where the library
// hands it on as a C string ("viewer.css%00.png" read as "viewer.css"); it
// becomes a byte that no name or number here may hold.
size_t unescape(void*, MHD_Connection*, char* text) {
  auto digit = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in, ++out) {
    int high = 0, low = 0;
    if (*in == '%' && (high = digit(in[1])) >= 0 && (low = digit(in[2])) >= 0) {
      *out = high == 0 && low == 0 ? '\x7f' : char(high * 16 + low);
      in += 2;
    } else {
      *out = *in;
    }
  }
  *out = '\0';
  return size_t(out - text);
}

std::string numeric_address(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address == nullptr) return text;
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  return text;
}

bool is_loopback(const std::string& address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.") ||
         address == "localhost";
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The Host values a browser sends for `address` (numeric) and `port`: the
// address itself, and on loopback its other names too.
std::vector<std::string> own_hosts(const std::string& address, int port) {
  std::vector<std::string> names;
  if (is_loopback(address)) names = {"localhost", "127.0.0.1", "[::1]"};
  std::string own = address.starts_with("::ffff:") ? address.substr(7) : address;
  names.push_back(own.find(':') != std::string::npos ? "[" + own + "]" : own);
  std::vector<std::string> hosts;
  for (const std::string& name : names) {
    hosts.push_back(name + ":" + std::to_string(port));
    if (port == 80) hosts.push_back(name);  // a browser leaves the default port out
  }
  return hosts;
}

// A fresh key from the system's random source, as hex.
std::string random_key() {
  unsigned char bytes[24];
  for (size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) throw std::runtime_error("cannot read the system's random source");
    if (n > 0) got += size_t(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += digits[b >> 4];
    key += digits[b & 15];
  }
  return key;
}

// Compares in a time that depends only on the lengths, so that answers
// cannot be timed to guess the key a character at a time.
bool same_key(const std::string& given, const std::string& key) {
  unsigned char differ = given.size() == key.size() ? 0 : 1;
  for (size_t i = 0; i < key.size(); ++i) differ |= uint8_t(key[i] ^ (i < given.size() ? given[i] : 0));
  return differ == 0;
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

// A finite number above 0, written as a number and nothing else.
bool positive_number(const std::string& text, double* out) {
  if (text.empty() || text.size() > 32) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || !(value > 0)) return false;
  *out = value;
  return true;
}

}  // namespace

struct Server::Impl {
  // One event stream: what its page has, and the rest of a message the
  // library has not yet taken.
  struct Stream {
    Impl* server = nullptr;
    MHD_Connection* connection = nullptr;
    int fd = -1;
    std::string address;
    uint64_t order = 0;                // when it was opened, among all streams
    std::atomic<bool> dropped{false};  // made room for a newer viewer's (Impl::make_room_for_stream)
    std::vector<int> places;  // the window's placed gauges
    std::vector<uint64_t> versions;
    uint64_t frame = 0;
    uint64_t last_event = 0;
    uint64_t last_notice = 0;
    uint64_t view = 0;  // the page's view of its window (Session::watch)
    bool first = true;
    Clock::time_point last_sent = Clock::now();
    std::string pending;
    size_t sent = 0;
  };
  // One request while it is read: its body so far, and how often its
  // answer has been waited for.
  struct Request {
    std::string body;
    size_t received = 0;
    int tries = 0;
  };
  // One connection, for the deadline of the request it is in, what that
  // request has sent, and its place among its address's connections.
  struct Tracked {
    int fd = -1;
    std::string address;
    uint64_t order = 0;  // when it was opened, among all connections
    Clock::time_point deadline;
    uint64_t received_before = 0;  // bytes the connection had sent when its request began
    bool closing = false;
  };

  Session& session;
  std::string web_dir;
  int listen_fd = -1;
  int port = 0;
  std::string address;
  std::string key;                   // empty: none needed (loopback)
  std::vector<std::string> allowed;  // names given by allow_host
  std::vector<Binding> bindings;     // set before serving, read-only after
  MHD_Daemon* daemon = nullptr;
  std::atomic<bool> stopping{false};

  std::mutex mutex;  // guards what follows
  std::condition_variable stopped;
  std::condition_variable connected;     // a first connection came in (the keeper rests while there is none)
  std::vector<MHD_Connection*> waiting;  // suspended until the next update
  std::map<uint64_t, Tracked*> connections;        // by order, the oldest first
  std::map<std::string, unsigned> connections_of;  // client address -> connections not closing
  unsigned held_connections = 0;                   // connections not closing
  uint64_t opened = 0;                             // connections and streams so far, for their order
  std::map<uint64_t, Stream*> open_streams;        // by order, the oldest first
  std::map<std::string, int> streams_of;           // client address -> event streams
  int streams = 0;

  Impl(Session& s, std::string dir) : session(s), web_dir(std::move(dir)) {}

  // --- Page files and the API ---------------------------------------------------

  Answer file(const std::string& name) {
    namespace fs = std::filesystem;
    if (!is_plain_file_name(name)) return error_answer(404, "no such page file");
    std::error_code error;
    const fs::path root = fs::weakly_canonical(web_dir, error);
    const fs::path path = fs::weakly_canonical(root / name, error);
    // The file must be a regular file directly inside the web folder.
    if (error || path.parent_path() != root || !fs::is_regular_file(path, error) ||
        fs::file_size(path, error) > kStaticFileLimit)
      return error_answer(404, "no such page file");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return {200, text.str(), content_type(name), "no-cache"};
  }

  Answer mouse(const std::string& type, const std::string& text) {
    json body;
    if (auto refused = read_body(type, text, &body)) return *refused;
    static const std::map<std::string, MouseAction> actions = {
        {"press", MouseAction::kPress}, {"hold", MouseAction::kHold}, {"release", MouseAction::kRelease}};
    const auto action = body.contains("action") && body["action"].is_string()
                            ? actions.find(body["action"].get<std::string>())
                            : actions.end();
    const bool numbers = body.contains("window") && body["window"].is_number_integer() &&
                         body.contains("x") && body["x"].is_number() && body.contains("y") &&
                         body["y"].is_number();
    if (action == actions.end() || !numbers)
      return error_answer(400,
                          "a mouse event is {\"window\": N, \"x\": X, \"y\": Y, \"action\": "
                          "\"press\"|\"hold\"|\"release\", \"pointer\": N}");
    const int pointer = body.contains("pointer") && body["pointer"].is_number_integer()
                            ? int(std::clamp<int64_t>(body["pointer"].get<int64_t>(), INT32_MIN, INT32_MAX))
                            : 0;
    const int64_t window = body["window"].get<int64_t>();
    if (window < 0 || window > 1000 ||
        !session.mouse(int(window), body["x"].get<double>(), body["y"].get<double>(), action->second,
                       pointer))
      return error_answer(404, "no such window");
    return json_answer("{\"ok\": true}");
  }

  // POST /api/event {"binding": N}: the key event of binding N (numbered
  // from 1) of the bindings file; no other event can be sent this way.
  Answer key_event(const std::string& type, const std::string& text) {
    json body;
    if (auto refused = read_body(type, text, &body)) return *refused;
    const json& n = body.contains("binding") ? body["binding"] : json();
    if (!n.is_number_unsigned() || n.get<uint64_t>() < 1 || n.get<uint64_t>() > bindings.size() ||
        bindings[n.get<uint64_t>() - 1].action != Binding::Action::kEvent)
      return error_answer(404, "no such key event binding");
    const Binding& b = bindings[n.get<uint64_t>() - 1];
    session.key_event(b.event, b.value);
    return json_answer("{\"ok\": true}");
  }

  Answer control(const std::string& type, const std::string& text) {
    json body;
    if (auto refused = read_body(type, text, &body)) return *refused;
    bool done = false;
    if (body.contains("action") && body["action"].is_string()) {
      const std::string action = body["action"].get<std::string>();
      if (action == "pause")
        session.pause(true);
      else if (action == "resume")
        session.pause(false);
      else if (action == "restart")
        session.restart();
      else
        return error_answer(400, "actions are \"pause\", \"resume\" and \"restart\"");
      done = true;
    }
    if (body.contains("power")) {
      if (!body["power"].is_boolean()) return error_answer(400, "\"power\" must be true or false");
      session.power(body["power"].get<bool>());
      done = true;
    }
    if (body.contains("speed")) {
      if (!body["speed"].is_number() || !session.speed(body["speed"].get<double>()))
        return error_answer(400, "\"speed\" must be a number from 0.1 to 64");
      done = true;
    }
    if (!done) return error_answer(400, "give \"action\", \"power\" or \"speed\"");
    return json_answer("{\"ok\": true}");
  }

  // --- The event stream ---------------------------------------------------------

  // The next frame for `stream` from `snap` (picture_frames.h): the state,
  // the key events and notices since, and the pictures that changed since
  // it was last sent.
  static std::string frame_message(Stream& stream, const Snapshot& snap) {
    std::string head = "\"state\": " + state_json(snap) + ", \"events\": [";
    append_since(head, snap.events, stream.first, &stream.last_event, event_json);
    head += "], \"notices\": [";
    append_since(head, snap.notices, stream.first, &stream.last_notice, notice_json);
    head += "]";
    stream.first = false;
    return picture_frame(head, snap.pictures, stream.places, &stream.versions);
  }

  // Appends the records of `recent` (oldest first, numbered on) after number
  // `*last`, each as `json` writes it, and moves `*last` on. A new page
  // (`first`) sees only what comes from now on.
  template <typename Record>
  static void append_since(std::string& message, const std::vector<Record>& recent, bool first,
                           uint64_t* last, std::string (*json)(const Record&)) {
    bool any = false;
    for (const Record& r : recent) {
      if (first || r.sequence <= *last) continue;
      message += (any ? ", " : "") + json(r);
      any = true;
    }
    if (!recent.empty()) *last = recent.back().sequence;
  }

  // The library asks for more of a stream once the page has taken what it
  // was given; with nothing new the stream waits, suspended, for the next
  // update.
  static ssize_t read_stream(void* closure, uint64_t, char* buffer, size_t size) {
    Stream& stream = *static_cast<Stream*>(closure);
    Impl& server = *stream.server;
    if (stream.dropped) return MHD_CONTENT_READER_END_WITH_ERROR;  // closes the connection
    if (stream.sent == stream.pending.size()) {
      stream.pending.clear();
      stream.sent = 0;
      if (server.stopping) return MHD_CONTENT_READER_END_OF_STREAM;
      const auto snap = server.session.snapshot();
      // The first message waits for an update that drew the window for this page.
      if (snap->frame != stream.frame && snap->views >= stream.view) {
        stream.frame = snap->frame;
        stream.pending = frame_message(stream, *snap);
      } else if (Clock::now() - stream.last_sent >= kIdleComment) {
        stream.pending = idle_frame();  // keeps the connection alive
      } else {
        if (!server.wait_for_update(stream.connection)) return MHD_CONTENT_READER_END_OF_STREAM;
        return 0;
      }
      stream.last_sent = Clock::now();
    }
    const size_t n = std::min(size, stream.pending.size() - stream.sent);
    stream.pending.copy(buffer, n, stream.sent);
    stream.sent += n;
    return ssize_t(n);
  }

  static void end_stream(void* closure) {
    std::unique_ptr<Stream> stream(static_cast<Stream*>(closure));
    stream->server->session.forget(stream->view);
    std::lock_guard lock(stream->server->mutex);
    if (!stream->dropped) stream->server->release_stream(*stream);
  }

  // Gives up the place `stream` held among the streams (under the lock).
  void release_stream(Stream& stream) {
    open_streams.erase(stream.order);
    --streams;
    if (--streams_of[stream.address] == 0) streams_of.erase(stream.address);
  }

  // When every stream is taken, a new viewer is not simply turned away: the
  // oldest stream of the address that holds the most goes, as long as that
  // address holds at least two more than the newcomer's, so that a newcomer
  // never takes the place of one no better off than itself (under the lock;
  // false when none may go). Its page sees the stream end and opens it again.
  bool make_room_for_stream(const std::string& address) {
    int most = 0;
    for (const auto& [holder, count] : streams_of) most = std::max(most, count);
    const auto own = streams_of.find(address);
    if (most < (own != streams_of.end() ? own->second : 0) + 2) return false;
    for (const auto& [order, held] : open_streams) {
      if (streams_of[held->address] != most) continue;
      Stream* oldest = held;   // its entry goes with its place
      oldest->dropped = true;  // it ends at its next turn; the library closes it then
      release_stream(*oldest);
      hang_up(oldest->fd);
      return true;
    }
    return false;
  }

  // Ends the connection `fd` at once, what it has not sent yet dropped (a page
  // that reads nothing would otherwise never see the end), and wakes the
  // library to close it.
  static void hang_up(int fd) {
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    shutdown(fd, SHUT_RDWR);
  }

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

  MHD_Result stream(MHD_Connection* connection, Tracked* tracked) {
    int window = 0;
    const char* asked = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "window");
    if (asked != nullptr && !whole_number(asked, 0, int(session.windows().size()) - 1, &window))
      return answer(connection, error_answer(404, "no such window"));
    // The scale the page shows the window at (Session::watch); without one, the page takes the scale drawn.
    double scale = 0;
    const char* scale_text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "scale");
    if (scale_text != nullptr && !positive_number(scale_text, &scale))
      return answer(connection, error_answer(400, "the scale must be a number above 0"));
    auto stream = std::make_unique<Stream>();
    stream->server = this;
    stream->connection = connection;
    stream->fd = tracked->fd;
    stream->address = client_address(connection);
    stream->places = session.windows()[size_t(window)].places;
    stream->versions.assign(session.places().size(), 0);
    {
      std::lock_guard lock(mutex);
      const auto own = streams_of.find(stream->address);
      if ((own != streams_of.end() && own->second >= kStreamsPerAddress) ||
          (streams >= kStreamLimit && !make_room_for_stream(stream->address)))
        return answer(connection, error_answer(503, "too many viewers are connected"));
      ++streams;
      ++streams_of[stream->address];
      stream->order = ++opened;
      open_streams[stream->order] = stream.get();
      // A stream has no end: the request deadline stops here, and a page
      // that stops reading is dropped once nothing has gone out for a while.
      tracked->deadline = Clock::time_point::max();
    }
    stream->view = session.watch(window, scale);
    // A small send buffer of fixed size (the kernel would grow it to
    // megabytes), so that a page that reads nothing blocks the stream soon.
    if (tracked->fd >= 0)
      setsockopt(tracked->fd, SOL_SOCKET, SO_SNDBUF, &kStreamSendBuffer, sizeof kStreamSendBuffer);
    MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, kStalledStreamSeconds);
    MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, read_stream,
                                                               stream.release(), end_stream);
    MHD_add_response_header(response, "Content-Type", "application/octet-stream");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "X-Accel-Buffering", "no");
    return queue(connection, 200, response);
  }

  // --- Requests -------------------------------------------------------------------

  static std::string client_address(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return numeric_address(info != nullptr ? info->client_addr : nullptr);
  }

  static std::string header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value != nullptr ? value : "";
  }

  // How many headers named `name` the request has.
  static int header_count(MHD_Connection* connection, const char* name) {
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

  static MHD_Result queue(MHD_Connection* connection, int status, MHD_Response* response) {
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

  static MHD_Result answer(MHD_Connection* connection, const Answer& a) {
    MHD_Response* response = MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, "Content-Type", a.type.c_str());
    MHD_add_response_header(response, "Cache-Control", a.cache);
    return queue(connection, a.status, response);
  }

  // Whether a browser says the request comes from another site's page (a
  // frame, a form, a script of it), which may not use the API even on
  // loopback, where no key is asked for. Sec-Fetch-Site is "same-origin"
  // for the panel's own pages and "none" for an address the user typed; a
  // "same-site" page is never this one (a page of another port of this
  // machine is the same site). Origin, when sent, must be the panel's own
  // (`host` is the request's Host, already known to be this server).
  // Requests that say neither (programs, not browsers) are not refused.
  static bool from_another_site(MHD_Connection* connection, const std::string& host) {
    const char* site = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Sec-Fetch-Site");
    if (site != nullptr && std::strcmp(site, "same-origin") != 0 && std::strcmp(site, "none") != 0)
      return true;
    const char* origin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin");
    return origin != nullptr && lower(origin) != "http://" + host;
  }

  // Whether the request may be served: its Host names this server (a page
  // of a name made to point here is refused), and off loopback it carries
  // the key. Page files need no key, so that a page without it can say how
  // to get in.
  std::optional<Answer> refused(MHD_Connection* connection, const std::string& path) {
    const std::string host = lower(header(connection, "Host"));
    bool known = std::any_of(allowed.begin(), allowed.end(), [&](const std::string& name) {
      return host == name || host == name + ":" + std::to_string(port);
    });
    if (!known) {
      // The address the connection came to, so that a wildcard bind takes
      // each of this machine's addresses.
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      sockaddr_storage local{};
      socklen_t length = sizeof local;
      if (info != nullptr &&
          getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        const std::vector<std::string> own =
            own_hosts(numeric_address(reinterpret_cast<sockaddr*>(&local)), port);
        known = std::find(own.begin(), own.end(), host) != own.end();
      }
    }
    if (!known) return error_answer(403, "this panel answers only to its own address (see --allow-host)");
    if (!path.starts_with("/api/")) return std::nullopt;
    if (from_another_site(connection, host))
      return error_answer(403, "this panel answers only its own pages, not another site's");
    if (key.empty()) return std::nullopt;
    const char* given = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Panel-Key");
    if (given == nullptr) given = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "key");
    if (given == nullptr || !same_key(given, key))
      return error_answer(403,
                          "this panel needs its key: open the address panel serve printed, with its ?key=");
    return std::nullopt;
  }

  // The window of placed gauge `module` alone that a /gauge/ page asks for
  // (window=N: the one placed in layout window N; copy=K: its Kth placement
  // there), the first that fits; -1 when none does.
  int gauge_window(MHD_Connection* connection, const std::string& module) {
    int from_window = -1, copy = 0;
    const char* window_text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "window");
    const char* copy_text = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "copy");
    if (!is_module_name(module) ||
        (window_text != nullptr &&
         !whole_number(window_text, 0, session.layout_windows() - 1, &from_window)) ||
        (copy_text != nullptr && !whole_number(copy_text, 1, 1000, &copy)))
      return -1;
    for (const WindowInfo& w : session.windows()) {
      if (w.gauge < 0 || session.place(w.gauge).module != module) continue;
      if ((from_window < 0 || w.from_window == from_window) && (copy == 0 || w.copy == copy)) return w.index;
    }
    return -1;
  }

  // The answer to a whole request, or none when it waits for an update.
  std::optional<Answer> route(MHD_Connection* connection, const std::string& method, const std::string& path,
                              Request& request) {
    if (method == "POST") {
      const std::string type = header(connection, "Content-Type");
      if (path == "/api/mouse") return mouse(type, request.body);
      if (path == "/api/control") return control(type, request.body);
      if (path == "/api/event") return key_event(type, request.body);
      return error_answer(404, "no such page");
    }
    if (method != "GET" && method != "HEAD") return error_answer(404, "no such page");
    if (path == "/") return file("index.html");
    if (path.starts_with("/window/")) {
      int window = 0;
      if (!whole_number(path.substr(8), 0, session.layout_windows() - 1, &window))
        return error_answer(404, "no such window");
      return file("index.html");
    }
    if (path.starts_with("/gauge/")) {
      if (gauge_window(connection, path.substr(7)) < 0)
        return error_answer(404, "no such gauge on the panel");
      return file("index.html");
    }
    if (path.starts_with("/static/")) return file(path.substr(8));
    if (path == "/api/panel") return json_answer(panel_json(session));
    if (path == "/api/tokens") return json_answer(tokens_json(*session.snapshot()));
    if (path == "/api/state") return json_answer(state_json(*session.snapshot()));
    if (path == "/api/bindings") return json_answer(bindings_json(bindings));
    if (path == "/api/inspect") {
      const char* asked = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "module");
      const std::string module = asked != nullptr ? asked : "";
      if (!is_module_name(module) || !session.has_module(module))
        return error_answer(404, "no such module on the panel");
      std::string report = session.inspect(module);
      if (!report.empty()) return json_answer(std::move(report));
      // The first report comes with one of the next updates.
      if (request.tries++ < kInspectTries && wait_for_update(connection)) return std::nullopt;
      return error_answer(503, "the report is not ready yet");
    }
    if (path == "/api/overlay") {
      const char* asked = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "layer");
      int layer = 0;
      // The place as it stands: a reload on the cycle thread may change it.
      if (asked == nullptr || !whole_number(asked, 0, int(session.places().size()) - 1, &layer) ||
          !session.place(layer).problem.empty())
        return error_answer(404, "no such layer on the panel");
      if (const auto overlay = session.overlay(layer)) return json_answer(overlay_json(layer, *overlay));
      // The overlays are drawn at one of the next updates, once asked for.
      if (request.tries++ < kInspectTries && wait_for_update(connection)) return std::nullopt;
      return error_answer(503, "the overlay is not ready yet");
    }
    return error_answer(404, "no such page");
  }

  static Tracked* tracked_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<Tracked*>(info->socket_context) : nullptr;
  }

  static MHD_Result on_request(void* closure, MHD_Connection* connection, const char* url, const char* method,
                               const char*, const char* upload, size_t* upload_size, void** context) {
    Impl& server = *static_cast<Impl*>(closure);
    auto* request = static_cast<Request*>(*context);
    const std::string path = url;
    if (request == nullptr) {
      // The headers are in: refuse what needs no body to refuse.
      *context = request = new Request;
      // One Host only: the library and the check below would each read one of them.
      if (header_count(connection, "Host") > 1)
        return answer(connection, error_answer(400, "a request has one Host header"));
      if (auto refusal = server.refused(connection, path)) return answer(connection, *refusal);
      if (path.size() > kLineLimit) return answer(connection, error_answer(414, "the path is too long"));
      bool long_header = false;
      MHD_get_connection_values_n(
          connection, MHD_HEADER_KIND,
          [](void* flag, MHD_ValueKind, const char*, size_t key_size, const char*, size_t value_size) {
            if (key_size + value_size > kLineLimit) *static_cast<bool*>(flag) = true;
            return MHD_YES;
          },
          &long_header);
      if (long_header) return answer(connection, error_answer(400, "a header is too long"));
      const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
      if (length != nullptr && std::strtoull(length, nullptr, 10) > kBodyLimit)
        return answer(connection, error_answer(413, "the body is too long"));
      if (std::strcmp(method, "GET") == 0 && path == "/api/stream") {
        return server.stream(connection, tracked_of(connection));
      }
      return MHD_YES;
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
      const Tracked* tracked = tracked_of(connection);
      if (request->received > kBodyLimit + kDroppedBodyLimit ||
          (tracked != nullptr && past_request_bytes(*tracked)))
        return MHD_NO;
      if (request->received <= kBodyLimit) request->body.append(upload, *upload_size);
      *upload_size = 0;
      return MHD_YES;
    }
    if (request->received > kBodyLimit) return answer(connection, error_answer(413, "the body is too long"));
    std::optional<Answer> a = server.route(connection, method, path, *request);
    return a ? answer(connection, *a) : MHD_YES;
  }

  static void on_completed(void* closure, MHD_Connection* connection, void** context,
                           MHD_RequestTerminationCode) {
    Impl& server = *static_cast<Impl*>(closure);
    delete static_cast<Request*>(*context);
    *context = nullptr;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    std::lock_guard lock(server.mutex);
    if (info != nullptr && info->socket_context != nullptr) {
      auto* tracked = static_cast<Tracked*>(info->socket_context);
      tracked->deadline = Clock::now() + kRequestDeadline;
      tracked->received_before = bytes_received(tracked->fd);
    }
  }

  // What the connection `fd` has sent so far, as the kernel counts it.
  static uint64_t bytes_received(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
      return 0;
    return info.tcpi_bytes_received;
  }

  // Whether the request on `tracked` has sent more than any request may (kRequestBytes).
  static bool past_request_bytes(const Tracked& tracked) {
    const uint64_t now = bytes_received(tracked.fd);
    return now > tracked.received_before && now - tracked.received_before > kRequestBytes;
  }

  // Cuts `tracked` (under the lock): the library sees its socket shut and closes it.
  void cut(Tracked* tracked) {
    if (tracked->closing) return;
    tracked->closing = true;
    --held_connections;
    if (--connections_of[tracked->address] == 0) connections_of.erase(tracked->address);
    if (tracked->fd >= 0) hang_up(tracked->fd);
  }

  // Past the connections' limit a new one is not simply turned away: as for
  // the streams (make_room_for_stream), the oldest connection of the address
  // that holds the most goes, if that address holds at least two more than
  // the newcomer's; otherwise the newcomer does (under the lock).
  void make_room_for(Tracked* newcomer) {
    unsigned most = 0;
    for (const auto& [holder, count] : connections_of) most = std::max(most, count);
    if (most >= connections_of[newcomer->address] + 1) {
      for (const auto& [order, oldest] : connections) {
        if (oldest != newcomer && !oldest->closing && connections_of[oldest->address] == most) {
          cut(oldest);
          return;
        }
      }
    }
    cut(newcomer);
  }

  // Each connection is tracked from its start, so that a request's deadline
  // holds however slowly its bytes come; the next request on the same
  // connection starts the clock again.
  static void on_connection(void* closure, MHD_Connection* connection, void** context,
                            MHD_ConnectionNotificationCode code) {
    Impl& server = *static_cast<Impl*>(closure);
    std::lock_guard lock(server.mutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* tracked = new Tracked;
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      tracked->fd = info != nullptr ? info->connect_fd : -1;
      tracked->address = client_address(connection);
      tracked->order = ++server.opened;
      tracked->deadline = Clock::now() + kRequestDeadline;
      server.connections[tracked->order] = tracked;
      ++server.connections_of[tracked->address];
      if (++server.held_connections > kConnectionLimit) server.make_room_for(tracked);
      *context = tracked;
      server.connected.notify_one();
    } else {
      auto* tracked = static_cast<Tracked*>(*context);
      if (!tracked->closing) {
        --server.held_connections;
        if (--server.connections_of[tracked->address] == 0) server.connections_of.erase(tracked->address);
      }
      server.connections.erase(tracked->order);
      delete tracked;
    }
  }

  // The keeper thread: wakes what waits for an update, and cuts the
  // connections whose request is past its deadline (the library sees the
  // socket shut and closes it). With no connection open nothing can wait or
  // be late, and it sleeps until one comes instead of waking at every update.
  void keep() {
    uint64_t frame = 0;
    while (!stopping) {
      {
        std::unique_lock lock(mutex);
        connected.wait(lock, [this] { return stopping || !connections.empty(); });
      }
      frame = session.wait_for_frame(frame, 200)->frame;
      wake_waiting();
      std::lock_guard lock(mutex);
      const Clock::time_point now = Clock::now();
      for (const auto& [order, tracked] : connections) {
        if (tracked->closing || tracked->fd < 0) continue;
        // A stream (no deadline) sends nothing once it has asked.
        const bool streaming = tracked->deadline == Clock::time_point::max();
        if (tracked->deadline < now || (!streaming && past_request_bytes(*tracked))) cut(tracked);
      }
    }
  }
};

Server::Server(Session& session, std::string web_dir)
    : impl_(std::make_unique<Impl>(session, std::move(web_dir))) {}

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
  if (!is_loopback(impl_->address)) impl_->key = random_key();
  return impl_->port;
}

void Server::allow_host(const std::string& name) { impl_->allowed.push_back(lower(name)); }

void Server::set_bindings(std::vector<Binding> bindings) { impl_->bindings = std::move(bindings); }

const std::string& Server::access_key() const { return impl_->key; }

std::string Server::url() const {
  // A wildcard bind takes every address of the machine; loopback is one
  // that answers whatever the network.
  std::string host = impl_->address.starts_with("::ffff:") ? impl_->address.substr(7) : impl_->address;
  if (host == "0.0.0.0") host = "127.0.0.1";
  if (host == "::") host = "::1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(impl_->port) + "/" +
         (impl_->key.empty() ? "" : "?key=" + impl_->key);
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
      &Impl::on_connection, &s, MHD_OPTION_UNESCAPE_CALLBACK, &unescape, nullptr, MHD_OPTION_END);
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
