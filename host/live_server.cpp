/*
 * Serves a running flight panel to browsers over HTTP: the page files, JSON descriptions of the
 * panel and its state, and a live event stream of layer pictures. Handlers run on pool threads and
 * share one Session, which does the panel work; the code here checks input, calls the Session and
 * turns its answers into JSON. A stream keeps its own record of what its viewer has, so a message
 * carries just the layers and events that are new to it. Routes are set up at construction, then
 * bind must come before serve, which blocks until stop is called. Stopping raises a flag that the
 * stream and inspect loops watch, so their threads can finish.
 */
#include "live_server.h"

#include <httplib.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host.h"
#include "json_text.h"
#include "live.h"

namespace host::live {

namespace {

using nlohmann::json;

// Bodies here are small control objects; the library refuses a longer one before a handler parses
// it.
constexpr size_t kBodyLimit = size_t{16} * 1024;
constexpr int kStreamLimit = 24;            // event streams open at once
constexpr int kThreads = kStreamLimit + 8;  // each stream holds a thread; the rest serve requests
// A page file is read whole into memory before it is sent, so its size is bounded. A file of
// exactly this size still passes.
constexpr size_t kStaticFileLimit = size_t{4} * 1024 * 1024;

// Three bytes become four digits of 6 bits, high bits first. "Man" is 0x4D616E, which splits into
// 19, 22, 5, 46 and gives "TWFu". The bytes go through uint8_t because a negative char would
// spread its sign bits over the other two.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The length is rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n =
        uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += digits[n >> 6 & 63];
    out += digits[n & 63];
  }
  // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group to
  // four: "M" gives 19 and 16, so "TQ==".
  if (i < bytes.size()) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// The message goes through json_string because it may hold quotes, as the usage texts below do.
void send_error(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content("{\"error\": " + json_string(message) + "}\n", "application/json");
}

// The text must already be JSON. These answers change as the flight runs, so no cache may keep
// them.
void send_json(httplib::Response& res, const std::string& text) {
  res.set_header("Cache-Control", "no-store");
  res.set_content(text, "application/json");
}

// A page file name: one plain name with an extension, nothing that could
// climb out of the web folder or name a hidden file.
bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  // Two dots are refused anywhere, so "a..js" fails as well.
  if (name.find("..") != std::string::npos) return false;
  // Spelled-out ASCII ranges do not depend on the locale, and they shut out slashes, backslashes,
  // spaces and bytes above 127.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

// The type must be right for scripts and styles, since the nosniff header set in routes stops a
// browser from working it out itself. The match is case-sensitive: "a.PNG", like a name without an
// extension, gets the last type.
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

// Used both by /api/state and in each stream message, so the two have the same form. An empty feed
// is written as null.
std::string state_json(const Snapshot& s) {
  return "{\"frame\": " + std::to_string(s.frame) + ", \"time\": " + json_number(s.flight_time) +
         ", \"phase\": " + json_string(s.phase) + ", \"paused\": " + (s.paused ? "true" : "false") +
         ", \"power\": " + (s.power ? "true" : "false") + ", \"speed\": " + json_number(s.speed) +
         ", \"feed\": " + (s.feed.empty() ? "null" : json_string(s.feed)) + "}";
}

// GET /api/tokens: what the panel is fed, as of the last update.
std::string tokens_json(const Snapshot& s) {
  std::string out =
      "{\"feed\": " + (s.feed.empty() ? std::string("null") : json_string(s.feed)) + ", \"tokens\": {";
  bool first = true;
  for (const auto& [token, value] : s.tokens) {
    // JSON object keys must be strings, so the token number is quoted: tokens 3 and 7 give the
    // keys "3" and "7".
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

// Describes what a page needs to lay out its windows: the layers with their mouse areas, then the
// flight and the problems. Pictures are left to the stream.
std::string panel_json(const Session& session) {
  std::string out = "{\"rate\": " + json_number(session.rate()) + ", \"windows\": [";
  for (const WindowInfo& w : session.windows()) {
    // The comma depends on the window's own index, so the list must begin with window 0.
    if (w.index) out += ", ";
    out += "{\"index\": " + std::to_string(w.index) + ", \"title\": " + json_string(w.title) +
           ", \"width\": " + std::to_string(w.width) + ", \"height\": " + std::to_string(w.height) +
           ", \"background\": [" + std::to_string(w.background[0]) + ", " + std::to_string(w.background[1]) +
           ", " + std::to_string(w.background[2]) + "], \"layers\": [";
    for (size_t i = 0; i < w.layers.size(); ++i) {
      // A window holds layer ids, which are positions in the session's list for the whole panel.
      // The stream uses the same ids for its versions and for the snapshot's images.
      const LayerInfo& l = session.layers()[size_t(w.layers[i])];
      // The std::string is needed here: two plain character pointers cannot be added.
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
               ", \"repeat\": " + ((rect.flags & kMouseRepeat) ? "true" : "false") + "}";
      }
      out += "]}";
    }
    out += "]}";
  }
  const flight::Flight& f = session.flight();
  out += "], \"flight\": {\"name\": " + json_string(f.name) +
         ", \"description\": " + json_string(f.description) + ", \"duration\": " + json_number(f.duration) +
         ", \"phases\": [";
  for (size_t i = 0; i < f.phases.size(); ++i)
    out += (i ? ", " : "") + std::string("{\"time\": ") + json_number(f.phases[i].time) +
           ", \"name\": " + json_string(f.phases[i].name) + "}";
  out += "]}, \"problems\": [";
  for (size_t i = 0; i < session.problems().size(); ++i)
    out += (i ? ", " : "") + json_string(session.problems()[i]);
  return out + "]}";
}

// A JSON object body, or an error already sent. The body must say it is
// JSON: a page of another site cannot send that type without asking first
// (a preflight this server never grants), so only this panel's own pages
// and programs that mean to can press its buttons.
bool read_body(const httplib::Request& req, httplib::Response& res, json* body) {
  const std::string type = req.get_header_value("Content-Type");
  // Parameters after a semicolon are ignored, so "application/json; charset=utf-8" passes. A
  // missing header reads as empty and is refused.
  if (type.substr(0, type.find(';')) != "application/json") {
    send_error(res, 415, "the body must be sent as application/json");
    return false;
  }
  try {
    *body = json::parse(req.body);
  } catch (const json::exception&) {
    send_error(res, 400, "the body must be a JSON object");
    return false;
  }
  // Text such as [1] or 3 is valid JSON too, but the callers look fields up by name, which throws
  // on anything but an object.
  if (!body->is_object()) {
    send_error(res, 400, "the body must be a JSON object");
    return false;
  }
  return true;
}

// Reads a decimal number from low to high; `out` is written only on success, so a caller's default
// survives a refusal. Signs and spaces are refused, while "007" reads as 7.
bool whole_number(const std::string& text, int low, int high, int* out) {
  // At most six digits means at most 999999, so stoi cannot overflow.
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  const int value = std::stoi(text);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

// A finite number above 0, written as a number and nothing else.
bool positive_number(const std::string& text, double* out) {
  if (text.empty() || text.size() > 32) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The end check refuses trailing text such as "1.5x". strtod also reads "inf" and "nan" and
  // turns "1e999" into infinity, hence the finite test.
  if (end != text.c_str() + text.size() || !std::isfinite(value) || !(value > 0)) return false;
  *out = value;
  return true;
}

}  // namespace

// Holds what the handlers share. They capture its address, so it must stay in place until serve
// has returned.
struct Server::Impl {
  // Borrowed, not owned: the session must outlive the server.
  Session& session;
  std::string web_dir;
  httplib::Server http;
  // Streams now open, counted up in stream and down when the library releases the response. It is
  // atomic because handlers run on several threads.
  std::atomic<int> streams{0};
  std::atomic<bool> stopping{false};

  Impl(Session& s, std::string dir) : session(s), web_dir(std::move(dir)) {}

  void serve_file(const std::string& name, httplib::Response& res) {
    namespace fs = std::filesystem;
    if (!is_plain_file_name(name)) return send_error(res, 404, "no such page file");
    std::error_code error;
    // Both paths are resolved through symbolic links before they are compared, so a link in the
    // web folder that leads elsewhere has another parent and gets the same 404 as a missing file.
    const fs::path root = fs::weakly_canonical(web_dir, error);
    const fs::path path = fs::weakly_canonical(root / name, error);
    // The file must be a regular file directly inside the web folder.
    if (error || path.parent_path() != root || !fs::is_regular_file(path, error) ||
        fs::file_size(path, error) > kStaticFileLimit)
      return send_error(res, 404, "no such page file");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The browser may keep the file but must ask again before using it, so an edited page shows up
    // on reload.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(text.str(), content_type(name));
  }

  // Checks the request, takes a stream slot and hands the library a callback that sends one
  // message per call. The work goes on after this method returns, so the callback keeps copies or
  // shared ownership of what it needs. Parameters are checked before the slot is taken, so those
  // refusals have no count to undo.
  void stream(const httplib::Request& req, httplib::Response& res) {
    int window = 0;
    if (req.has_param("window") &&
        !whole_number(req.get_param_value("window"), 0, int(session.windows().size()) - 1, &window))
      return send_error(res, 404, "no such window");
    // The scale the page shows the window at (Session::watch); without one, the page takes what is drawn.
    double scale = 0;
    if (req.has_param("scale") && !positive_number(req.get_param_value("scale"), &scale))
      return send_error(res, 400, "the scale must be a number above 0");
    // Counting first and comparing afterwards keeps two requests that arrive together from both
    // taking the last slot. The 25th viewer raises the count to 25, is refused and puts it back to
    // 24.
    if (++streams > kStreamLimit) {
      --streams;
      return send_error(res, 503, "too many viewers are connected");
    }
    // Without a scale nothing is watched and `view` stays 0, which is also what forget is given at
    // the end.
    const uint64_t view = scale > 0 ? session.watch(window, scale) : 0;
    // What this viewer has been sent so far. It is shared because the library's callback type must
    // be copyable, and the copies must see one record.
    struct Client {
      uint64_t frame = 0;
      uint64_t last_event = 0;
      std::vector<uint64_t> versions;
      std::string state;
      bool first = true;
    };
    auto client = std::make_shared<Client>();
    // One entry for each layer of the panel, not just of this window, so a layer id indexes it
    // directly.
    client->versions.assign(session.layers().size(), 0);
    res.set_header("Cache-Control", "no-store");
    // Tells a proxy that honours it, such as nginx, to pass messages on at once instead of
    // collecting them.
    res.set_header("X-Accel-Buffering", "no");
    const std::vector<int> layers = session.windows()[size_t(window)].layers;
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, client, layers](size_t, httplib::DataSink& sink) {
          // Returning false ends the stream, and the release callback below then runs.
          if (stopping) return false;
          auto snap = session.wait_for_frame(client->frame, 1000);
          // The flag is read again because it may have been raised during the wait.
          if (stopping || !snap) return false;
          // The same frame number means nothing new came in time. A line that starts with a colon
          // is a comment in an event stream, so the page sees no event, but a failed write shows
          // that the viewer is gone.
          if (snap->frame == client->frame) return sink.write(": idle\n\n", 8);  // keeps the connection alive
          client->frame = snap->frame;
          // The whole message is one data line, so nothing put into it may hold a raw line break;
          // the blank line at the end completes the event.
          std::string message = "data: {\"state\": " + state_json(*snap) + ", \"layers\": [";
          bool first = true;
          for (int id : layers) {
            const LayerImage& image = snap->layers[size_t(id)];
            uint64_t& has = client->versions[size_t(id)];
            // Frames may be skipped between two calls, so versions decide what is sent, not the
            // frame number.
            if (!image.png || image.version == has) continue;
            // A page that has the picture before takes only what changed.
            const bool patch = image.patch && has + 1 == image.version;
            has = image.version;
            try {
              // The right-hand side is built in full before it is appended, so an exception from
              // encoding leaves no half-written object in the message.
              message += (first ? "" : ", ") + std::string("{\"id\": ") + std::to_string(id) +
                         ", \"png\": \"" + base64(patch ? image.patch->png : image.png->png()) + "\"";
              // A full picture says how it is scaled and placed; a patch says instead where its
              // pieces go.
              if (!patch)
                message += ", \"scale\": " + json_number(image.scale) +
                           ", \"left\": " + std::to_string(image.left) +
                           ", \"top\": " + std::to_string(image.top);
              if (patch) {
                // Each piece as x, y, width, height in the layer, then x, y in the patch's picture.
                message += ", \"pieces\": [";
                for (const LayerPatch::Piece& p : image.patch->pieces) {
                  for (const int n : {p.x, p.y, p.width, p.height, p.from_x, p.from_y})
                    message += std::to_string(n) + ",";
                }
                message.back() = ']';
              }
              message += "}";
              first = false;
            } catch (const std::exception&) {
              continue;  // not encodable: the page keeps what it has
            }
          }
          message += "], \"events\": [";
          first = true;
          for (const EventRecord& e : snap->events) {
            // A new page sees only what is sent from now on.
            if (client->first || e.sequence <= client->last_event) continue;
            message += (first ? "" : ", ") + event_json(e);
            first = false;
          }
          // The last event has to be the newest, so the list must be in rising sequence. This runs
          // for the first message too, which marks the events already there as seen.
          if (!snap->events.empty()) client->last_event = snap->events.back().sequence;
          client->first = false;
          message += "]}\n\n";
          return sink.write(message.data(), message.size());
        },
        [this, view](bool) {
          session.forget(view);
          --streams;
        });
  }

  void mouse(const httplib::Request& req, httplib::Response& res) {
    json body;
    if (!read_body(req, res, &body)) return;
    static const std::map<std::string, MouseAction> actions = {
        {"press", MouseAction::kPress}, {"hold", MouseAction::kHold}, {"release", MouseAction::kRelease}};
    // The lookup gives end() for a missing, non-text or unknown action, so one test below covers
    // the three cases.
    const auto action = body.contains("action") && body["action"].is_string()
                            ? actions.find(body["action"].get<std::string>())
                            : actions.end();
    // `contains` comes first because [] on a JSON object that can be changed would add the missing
    // field as null.
    const bool numbers = body.contains("window") && body["window"].is_number_integer() &&
                         body.contains("x") && body["x"].is_number() && body.contains("y") &&
                         body["y"].is_number();
    if (action == actions.end() || !numbers)
      return send_error(res, 400,
                        "a mouse event is {\"window\": N, \"x\": X, \"y\": Y, \"action\": "
                        "\"press\"|\"hold\"|\"release\", \"pointer\": N}");
    // The pointer is optional and defaults to 0. It is clamped to the range of int: 5000000000
    // becomes 2147483647.
    const int pointer = body.contains("pointer") && body["pointer"].is_number_integer()
                            ? int(std::clamp<int64_t>(body["pointer"].get<int64_t>(), INT32_MIN, INT32_MAX))
                            : 0;
    const int64_t window = body["window"].get<int64_t>();
    // The range is tested on the 64-bit value, before narrowing: 4294967296 would otherwise turn
    // into window 0. Whether the window exists is for the session to say.
    if (window < 0 || window > 1000 ||
        !session.mouse(int(window), body["x"].get<double>(), body["y"].get<double>(), action->second,
                       pointer))
      return send_error(res, 404, "no such window");
    send_json(res, "{\"ok\": true}");
  }

  // One body may carry an action, a power state and a speed together; they are applied in that
  // order as they are read. At least one must be present, which `done` records.
  void control(const httplib::Request& req, httplib::Response& res) {
    json body;
    if (!read_body(req, res, &body)) return;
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
        return send_error(res, 400, "actions are \"pause\", \"resume\" and \"restart\"");
      done = true;
    }
    if (body.contains("power")) {
      if (!body["power"].is_boolean()) return send_error(res, 400, "\"power\" must be true or false");
      session.power(body["power"].get<bool>());
      done = true;
    }
    if (body.contains("speed")) {
      // The type test comes first because get<double> throws on text. The range is checked by the
      // session, which returns false for a speed it does not take.
      if (!body["speed"].is_number() || !session.speed(body["speed"].get<double>()))
        return send_error(res, 400, "\"speed\" must be a number from 0.1 to 64");
      done = true;
    }
    if (!done) return send_error(res, 400, "give \"action\", \"power\" or \"speed\"");
    send_json(res, "{\"ok\": true}");
  }

  void routes() {
    http.set_payload_max_length(kBodyLimit);
    // The timeouts, in seconds, keep a silent or stalled peer from holding a pool thread for long.
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_keep_alive_max_count(1000);
    // The library takes ownership of the pool and deletes it when listening ends.
    http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});

    http.Get("/", [this](const httplib::Request&, httplib::Response& res) { serve_file("index.html", res); });
    http.Get(R"(/window/(\d{1,4}))", [this](const httplib::Request& req, httplib::Response& res) {
      int window = 0;
      // The number only decides between the page and a 404; the same index.html serves every
      // window. With three windows, 0 to 2 pass.
      if (!whole_number(req.matches[1], 0, int(session.windows().size()) - 1, &window))
        return send_error(res, 404, "no such window");
      serve_file("index.html", res);
    });
    http.Get(R"(/static/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      serve_file(req.matches[1], res);
    });
    http.Get("/api/panel", [this](const httplib::Request&, httplib::Response& res) {
      send_json(res, panel_json(session));
    });
    http.Get("/api/tokens", [this](const httplib::Request&, httplib::Response& res) {
      send_json(res, tokens_json(*session.snapshot()));
    });
    http.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
      send_json(res, state_json(*session.snapshot()));
    });
    http.Get("/api/inspect", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string module = req.get_param_value("module");
      // A missing parameter reads as empty text. The form of the name is checked before the panel
      // is asked for it.
      if (!is_module_name(module) || !session.has_module(module))
        return send_error(res, 404, "no such module on the panel");
      std::string report = session.inspect(module);
      // An empty report means it is not ready yet. The loop waits for a newer frame and asks
      // again, at most 20 times, and gives up early when the server stops.
      for (int tries = 0; report.empty() && tries < 20 && !stopping; ++tries) {
        session.wait_for_frame(session.snapshot()->frame, 200);
        report = session.inspect(module);
      }
      if (report.empty()) return send_error(res, 503, "the report is not ready yet");
      send_json(res, report);
    });
    http.Get("/api/stream",
             [this](const httplib::Request& req, httplib::Response& res) { stream(req, res); });
    http.Post("/api/mouse", [this](const httplib::Request& req, httplib::Response& res) { mouse(req, res); });
    http.Post("/api/control",
              [this](const httplib::Request& req, httplib::Response& res) { control(req, res); });
    // Anything else: a plain 404 (or the library's own 400 for a request it cannot read).
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      // The library calls this for error answers from the handlers too; those already have a body,
      // which must be kept.
      if (res.body.empty()) {
        const int status = res.status;
        send_error(res, status, status == 404 ? "no such page" : "bad request");
      }
    });
  }
};

// The session is kept by reference. Routes are in place before a port can be bound, so the first
// request already finds them.
Server::Server(Session& session, std::string web_dir)
    : impl_(std::make_unique<Impl>(session, std::move(web_dir))) {
  impl_->routes();
}

Server::~Server() { stop(); }

// Returns the port really in use, which matters when 0 asks the system to pick a free one. Failure
// is an exception, not a return value.
int Server::bind(const std::string& address, int port) {
  if (port < 0 || port > 65535) throw std::runtime_error("the port must be 0 to 65535");
  const int bound = port == 0 ? impl_->http.bind_to_any_port(address)
                              : (impl_->http.bind_to_port(address, port) ? port : -1);
  if (bound < 0)
    throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) +
                             " (in use, or not an address of this machine)");
  return bound;
}

void Server::serve() { impl_->http.listen_after_bind(); }

void Server::stop() {
  // Raised before the listener is stopped, so a stream that wakes from its wait ends instead of
  // starting another. Otherwise its thread could keep serve from returning.
  impl_->stopping = true;
  impl_->http.stop();
}

std::string default_web_dir() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("PANEL_WEB_DIR"); dir != nullptr && *dir != '\0') return dir;
  // The fallback is a sibling of the gauges folder: /a/gauges gives /a/web.
  return (std::filesystem::path(default_gauges_dir()).parent_path() / "web").string();
}

}  // namespace host::live
