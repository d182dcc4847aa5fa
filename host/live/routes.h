// What the server answers, route by route: a table of method and path to
// the function that answers it, over the session's hand-over points and
// the JSON view. The event stream, answered as soon as its headers are in,
// is the server's own (live_server.cpp). Also the readers of what requests
// carry: URL-decoded text, numbers in paths and parameters, JSON bodies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/live/bindings.h"
#include "host/live/live.h"

namespace host::live {

// An answer as the routes make it; the server turns it into the library's.
struct Answer {
  int status = 200;
  std::string body;
  std::string type = "application/json";
  const char* cache = "no-store";
};

// {"error": message} and a line's end, with `status`.
Answer error_answer(int status, const std::string& message);

// A whole request as the routes read it.
struct RouteRequest {
  std::string method;
  std::string path;          // decoded, without the parameters
  std::string content_type;  // its Content-Type, empty without one
  std::string body;
  // The value of a URL parameter; null when the request has none of that name.
  std::function<const char*(const char* name)> argument;
};

// What a route makes of a request: its answer, or (`wait`) a wish to be
// asked again after the next update, when what it answers with is made at
// one of them; then `answer` is the one to give if it may wait no longer.
struct Reply {
  Answer answer;
  bool wait = false;
};

class Routes {
 public:
  Routes(Session& session, std::string web_dir);
  void set_bindings(std::vector<Binding> bindings) { bindings_ = std::move(bindings); }
  Reply answer(const RouteRequest& request);

 private:
  struct Route;
  static const Route kRoutes[];

  Reply page(const RouteRequest& request, const std::string& rest);
  Reply window_page(const RouteRequest& request, const std::string& rest);
  Reply gauge_page(const RouteRequest& request, const std::string& rest);
  Reply static_file(const RouteRequest& request, const std::string& rest);
  Reply panel(const RouteRequest& request, const std::string& rest);
  Reply tokens(const RouteRequest& request, const std::string& rest);
  Reply state(const RouteRequest& request, const std::string& rest);
  Reply bindings(const RouteRequest& request, const std::string& rest);
  Reply inspect(const RouteRequest& request, const std::string& rest);
  Reply overlay(const RouteRequest& request, const std::string& rest);
  Reply mouse(const RouteRequest& request, const std::string& rest);
  Reply control(const RouteRequest& request, const std::string& rest);
  Reply key_event(const RouteRequest& request, const std::string& rest);

  Answer file(const std::string& name) const;
  int gauge_window(const RouteRequest& request, const std::string& module) const;

  Session& session_;
  std::string web_dir_;
  std::vector<Binding> bindings_;  // set before serving, read-only after
};

// `text` as a whole number from `low` to `high` (digits only, no sign).
bool whole_number(const std::string& text, int low, int high, int* out);
// A finite number above 0, written as a number and nothing else.
bool positive_number(const std::string& text, double* out);
// A record's sequence number (decimal digits, no sign), into `out`.
bool sequence_number(const std::string& text, uint64_t* out);
// Decodes the %XX escapes of `text` in place (a NUL-ended path or
// parameter); returns its new length. A decoded %00 would cut the text
// short where it is handed on as a C string ("viewer.css%00.png" read as
// "viewer.css"): it becomes a byte that no name or number here may hold.
size_t unescape(char* text);

}  // namespace host::live
