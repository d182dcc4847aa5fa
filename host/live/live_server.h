// The HTTP side of `panel serve`: the page files from the web folder and a
// small JSON and picture-stream interface to a live session.
//
//   GET  /                      the panel's first window     GET /window/N  window N
//   GET  /static/FILE           a page file from the web folder (plain names only)
//   GET  /api/panel             windows, layers, rectangles, tooltips, problems, the source ("flight"); a
//                               layer's "knobs": [{"decrease": 1, "increase": 2, "axis": "x"}], the
//                               pairs of its "rects" (numbered from 1) that make one knob (knobs.h)
//   GET  /api/stream?window=N&scale=S[&since=K]
//                               binary frames (application/octet-stream, picture_frames.h): a JSON
//                               head (state, key events, notices, layers) and the changed layers'
//                               pictures (straight RGBA, raw deflate) it describes; a layer is its
//                               whole picture {"id", "width", "height", "bytes", "scale", "left",
//                               "top"} (drawn at "scale" pixels per window pixel, its corner at
//                               "left", "top" in the window drawn at that scale), or {"id", "width",
//                               "height", "bytes", "pieces"}, the parts that changed since the version
//                               the page has. S (optional): the
//                               pixels per window pixel the page shows the window at, its fit times the
//                               device's pixel ratio; the window is drawn at the largest S its open
//                               streams give, within the limits of Session's drawn_scale. K
//                               (optional): the newest key event the page has, when it opens its
//                               stream again; the events after it are sent (else those from now)
//   GET  /api/state             the flight's time, phase, pause, power, speed, frame, feed state
//   GET  /api/tokens            the token values of the last update and the feed's state
//   GET  /api/inspect?module=M  the module's elements, variables and key events, live, and
//                               "clicks": by rectangle number, what its handler sent at its last click
//   GET  /api/overlay?layer=N   layer N's definition overlay {"id", "version", "png", "scale", "left",
//                               "top"}, placed as a layer's whole picture; drawn once, and again when
//                               the layer's gauge or drawn scale changes ("version" says which)
//   POST /api/mouse             {"window": 0, "x": 1, "y": 2, "action": "press"|"hold"|"release",
//                                "pointer": 1}
//   POST /api/control           {"action": "pause"|"resume"|"restart"} | {"power": true} | {"speed": 2}
//   GET  /api/bindings          the bindings file's bindings (bindings.h), {"bindings": []} without one
//   POST /api/event             {"binding": N}: sends the key event of binding N (from 1) of that file
//
// POST bodies are JSON sent as application/json (so that other sites' pages
// cannot post to it). A request whose Host is not the server's own address
// (or a name given to allow_host) gets 403: a page of a name made to point
// here cannot use it. Nor can another site's page open in the same browser:
// the API refuses (403) what a browser marks as coming from one (its
// Sec-Fetch-Site, or an Origin not this panel's), and no answer may be
// framed. Bound beyond loopback, the API (not the page files) needs the
// access key, as the X-Panel-Key header or a `key` parameter.
// Requests are bounded whatever their encoding and pace (bodies 16 KiB,
// headers and paths 8 KiB, a whole request 10 s; connections and event
// streams per client address and in all, the caps in all making room for a
// newcomer: see server_limits.h and connections.h); anything
// malformed gets a 4xx and the server goes on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/live/bindings.h"
#include "host/core/clock.h"

namespace host::live {

class Session;

class Server {
 public:
  // The deadlines are measured on `clock`, which outlives the server (a
  // test's own passes them at once).
  Server(Session& session, std::string web_dir, const Clock& clock = steady_clock());
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds `address`:`port` (port 0: a free one); throws std::runtime_error
  // with a one-line message when it cannot. Returns the bound port. An
  // address beyond loopback makes a fresh access key.
  int bind(const std::string& address, int port);
  // A Host name the server answers to besides its address (e.g. the
  // machine's name on the network); with or without the port.
  void allow_host(const std::string& name);
  // The encoders' and button boxes' bindings the page reads (bindings.h); before serve().
  void set_bindings(std::vector<Binding> bindings);
  // The key the API needs after bind(); empty on loopback, where none is.
  const std::string& access_key() const;
  // The address to open the panel at after bind(), with the key when one is
  // needed; for a bind to every address (0.0.0.0, ::), the loopback one.
  std::string url() const;
  // Serves until stop() (blocks the calling thread).
  void serve();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The web folder: <executable>/../web in the build tree, or PANEL_WEB_DIR.
std::string default_web_dir();

}  // namespace host::live
