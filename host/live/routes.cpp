#include "host/live/routes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/core/host.h"
#include "host/live/json_view.h"
#include "host/live/server_limits.h"

namespace host::live {

namespace {

using nlohmann::json;

Answer json_answer(const view::Json& value) {
  return {200, view::text(value), "application/json", "no-store"};
}

Reply reply(Answer answer) { return {std::move(answer), false}; }

Answer ok() { return {200, "{\"ok\": true}", "application/json", "no-store"}; }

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

// Reads a JSON object body; the error to answer when it is not one. The body must say it is
// JSON: a page of another site cannot send that type without asking first
// (a preflight this server never grants), so only this panel's own pages
// and programs that mean to can press its buttons.
std::optional<Answer> read_body(const RouteRequest& request, json* body) {
  const std::string& type = request.content_type;
  if (type.substr(0, type.find(';')) != "application/json")
    return error_answer(415, "the body must be sent as application/json");
  try {
    *body = json::parse(request.body);
  } catch (const json::exception&) {
    return error_answer(400, "the body must be a JSON object");
  }
  if (!body->is_object()) return error_answer(400, "the body must be a JSON object");
  return std::nullopt;
}

// The session's facts for /api/panel, each place as it stands: a reload on
// the cycle thread may change it. The layout's version is read first, so
// that a gauge reloaded after it is read again by the page.
view::PanelFacts panel_facts(const Session& session) {
  view::PanelFacts facts;
  facts.rate = session.rate();
  facts.layout = session.layout_version();
  facts.windows = session.windows();
  for (size_t id = 0; id < session.places().size(); ++id) facts.places.push_back(session.place(int(id)));
  facts.source = session.source_info();
  facts.problems = session.problems();
  return facts;
}

}  // namespace

Answer error_answer(int status, const std::string& message) {
  return {status, view::text(view::error(message)) + "\n", "application/json", "no-store"};
}

// GET routes answer HEAD too; a prefix route is handed the rest of the path.
struct Routes::Route {
  const char* method;
  const char* path;
  bool prefix;
  Reply (Routes::*handler)(const RouteRequest& request, const std::string& rest);
};

const Routes::Route Routes::kRoutes[] = {
    {"GET", "/", false, &Routes::page},
    {"GET", "/window/", true, &Routes::window_page},
    {"GET", "/gauge/", true, &Routes::gauge_page},
    {"GET", "/static/", true, &Routes::static_file},
    {"GET", "/api/panel", false, &Routes::panel},
    {"GET", "/api/tokens", false, &Routes::tokens},
    {"GET", "/api/state", false, &Routes::state},
    {"GET", "/api/bindings", false, &Routes::bindings},
    {"GET", "/api/inspect", false, &Routes::inspect},
    {"GET", "/api/overlay", false, &Routes::overlay},
    {"POST", "/api/mouse", false, &Routes::mouse},
    {"POST", "/api/control", false, &Routes::control},
    {"POST", "/api/event", false, &Routes::key_event},
};

Routes::Routes(Session& session, std::string web_dir) : session_(session), web_dir_(std::move(web_dir)) {}

Reply Routes::answer(const RouteRequest& request) {
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  for (const Route& route : kRoutes) {
    if (method != route.method) continue;
    if (route.prefix ? request.path.starts_with(route.path) : request.path == route.path)
      return (this->*route.handler)(request, request.path.substr(std::string_view(route.path).size()));
  }
  return reply(error_answer(404, "no such page"));
}

// --- Pages ------------------------------------------------------------------------

Answer Routes::file(const std::string& name) const {
  namespace fs = std::filesystem;
  if (!is_plain_file_name(name)) return error_answer(404, "no such page file");
  std::error_code error;
  const fs::path root = fs::weakly_canonical(web_dir_, error);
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

Reply Routes::page(const RouteRequest&, const std::string&) { return reply(file("index.html")); }

Reply Routes::window_page(const RouteRequest&, const std::string& rest) {
  int window = 0;
  if (!whole_number(rest, 0, session_.layout_windows() - 1, &window))
    return reply(error_answer(404, "no such window"));
  return reply(file("index.html"));
}

Reply Routes::gauge_page(const RouteRequest& request, const std::string& rest) {
  if (gauge_window(request, rest) < 0) return reply(error_answer(404, "no such gauge on the panel"));
  return reply(file("index.html"));
}

Reply Routes::static_file(const RouteRequest&, const std::string& rest) { return reply(file(rest)); }

// The window of placed gauge `module` alone that a /gauge/ page asks for
// (window=N: the one placed in layout window N; copy=K: its Kth placement
// there), the first that fits; -1 when none does.
int Routes::gauge_window(const RouteRequest& request, const std::string& module) const {
  int from_window = -1, copy = 0;
  const char* window_text = request.argument("window");
  const char* copy_text = request.argument("copy");
  if (!is_module_name(module) ||
      (window_text != nullptr &&
       !whole_number(window_text, 0, session_.layout_windows() - 1, &from_window)) ||
      (copy_text != nullptr && !whole_number(copy_text, 1, 1000, &copy)))
    return -1;
  for (const WindowInfo& w : session_.windows()) {
    if (w.gauge < 0 || session_.place(w.gauge).module != module) continue;
    if ((from_window < 0 || w.from_window == from_window) && (copy == 0 || w.copy == copy)) return w.index;
  }
  return -1;
}

// --- What the page reads ----------------------------------------------------------

Reply Routes::panel(const RouteRequest&, const std::string&) {
  return reply(json_answer(view::panel(panel_facts(session_))));
}

Reply Routes::tokens(const RouteRequest&, const std::string&) {
  return reply(json_answer(view::tokens(*session_.snapshot())));
}

Reply Routes::state(const RouteRequest&, const std::string&) {
  return reply(json_answer(view::state(*session_.snapshot())));
}

Reply Routes::bindings(const RouteRequest&, const std::string&) {
  return reply({200, bindings_json(bindings_), "application/json", "no-store"});
}

Reply Routes::inspect(const RouteRequest& request, const std::string&) {
  const char* asked = request.argument("module");
  const std::string module = asked != nullptr ? asked : "";
  if (!is_module_name(module) || !session_.has_module(module))
    return reply(error_answer(404, "no such module on the panel"));
  std::string report = session_.inspect(module);
  if (!report.empty()) return reply({200, std::move(report), "application/json", "no-store"});
  // The first report comes with one of the next updates.
  return {error_answer(503, "the report is not ready yet"), true};
}

Reply Routes::overlay(const RouteRequest& request, const std::string&) {
  const char* asked = request.argument("layer");
  int layer = 0;
  // The place as it stands: a reload on the cycle thread may change it.
  if (asked == nullptr || !whole_number(asked, 0, int(session_.places().size()) - 1, &layer) ||
      !session_.place(layer).problem.empty())
    return reply(error_answer(404, "no such layer on the panel"));
  if (const auto overlay = session_.overlay(layer)) return reply(json_answer(view::overlay(layer, *overlay)));
  // The overlays are drawn at one of the next updates, once asked for.
  return {error_answer(503, "the overlay is not ready yet"), true};
}

// --- What the page sends ----------------------------------------------------------

Reply Routes::mouse(const RouteRequest& request, const std::string&) {
  json body;
  if (auto refused = read_body(request, &body)) return reply(*refused);
  static const std::map<std::string, MouseAction> actions = {
      {"press", MouseAction::kPress}, {"hold", MouseAction::kHold}, {"release", MouseAction::kRelease}};
  const auto action = body.contains("action") && body["action"].is_string()
                          ? actions.find(body["action"].get<std::string>())
                          : actions.end();
  const bool numbers = body.contains("window") && body["window"].is_number_integer() && body.contains("x") &&
                       body["x"].is_number() && body.contains("y") && body["y"].is_number();
  if (action == actions.end() || !numbers)
    return reply(error_answer(400,
                              "a mouse event is {\"window\": N, \"x\": X, \"y\": Y, \"action\": "
                              "\"press\"|\"hold\"|\"release\", \"pointer\": N}"));
  const int pointer = body.contains("pointer") && body["pointer"].is_number_integer()
                          ? int(std::clamp<int64_t>(body["pointer"].get<int64_t>(), INT32_MIN, INT32_MAX))
                          : 0;
  const int64_t window = body["window"].get<int64_t>();
  if (window < 0 || window > 1000 ||
      !session_.mouse(int(window), body["x"].get<double>(), body["y"].get<double>(), action->second, pointer))
    return reply(error_answer(404, "no such window"));
  return reply(ok());
}

Reply Routes::control(const RouteRequest& request, const std::string&) {
  json body;
  if (auto refused = read_body(request, &body)) return reply(*refused);
  bool done = false;
  if (body.contains("action") && body["action"].is_string()) {
    const std::string action = body["action"].get<std::string>();
    if (action == "pause")
      session_.pause(true);
    else if (action == "resume")
      session_.pause(false);
    else if (action == "restart")
      session_.restart();
    else
      return reply(error_answer(400, "actions are \"pause\", \"resume\" and \"restart\""));
    done = true;
  }
  if (body.contains("power")) {
    if (!body["power"].is_boolean()) return reply(error_answer(400, "\"power\" must be true or false"));
    session_.power(body["power"].get<bool>());
    done = true;
  }
  if (body.contains("speed")) {
    if (!body["speed"].is_number() || !session_.speed(body["speed"].get<double>()))
      return reply(error_answer(400, "\"speed\" must be a number from 0.1 to 64"));
    done = true;
  }
  if (!done) return reply(error_answer(400, "give \"action\", \"power\" or \"speed\""));
  return reply(ok());
}

// POST /api/event {"binding": N}: the key event of binding N (numbered
// from 1) of the bindings file; no other event can be sent this way.
Reply Routes::key_event(const RouteRequest& request, const std::string&) {
  json body;
  if (auto refused = read_body(request, &body)) return reply(*refused);
  const json& n = body.contains("binding") ? body["binding"] : json();
  if (!n.is_number_unsigned() || n.get<uint64_t>() < 1 || n.get<uint64_t>() > bindings_.size() ||
      bindings_[n.get<uint64_t>() - 1].action != Binding::Action::kEvent)
    return reply(error_answer(404, "no such key event binding"));
  const Binding& b = bindings_[n.get<uint64_t>() - 1];
  session_.key_event(b.event, b.value);
  return reply(ok());
}

// --- Reading requests -------------------------------------------------------------

bool whole_number(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  const int value = std::stoi(text);
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

bool positive_number(const std::string& text, double* out) {
  if (text.empty() || text.size() > 32) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value) || !(value > 0)) return false;
  *out = value;
  return true;
}

bool sequence_number(const std::string& text, uint64_t* out) {
  if (text.empty() || text.size() > 20 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return error == std::errc() && end == text.data() + text.size();
}

size_t unescape(char* text) {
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

}  // namespace host::live
