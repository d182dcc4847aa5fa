// The live host behind `panel serve`: one thread owns the Host and runs the
// cycle at the update rate; it takes the flight's values and the commands
// that arrived (clicks, pause, power ...), runs the cycle, hands the key
// events out and draws what changed. Other threads (the HTTP server's) meet
// it only through the small hand-over points of this class: commands in,
// snapshots (frames, events, state) and inspector reports out. Nothing they
// do can block the cycle or reach a module except as a click.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "call_records.h"
#include "flight.h"
#include "flightgear_feed.h"
#include "host.h"
#include "layout.h"
#include "module_watch.h"

namespace host {
class PictureBudget;
}

namespace host::live {

struct Options {
  HostOptions host;  // gauges folder, sound; sim is always on
  Layout layout;     // the panel
  flight::Flight flight;
  double rate = 18;  // updates per second
  // A live feed (panel serve --feed flightgear): the state comes from it
  // instead of the flight, and the key events go to it (the sim model
  // stays off). Null: the flight.
  std::shared_ptr<flightgear::Feed> feed;
  // panel serve --watch: a module file replaced in the gauges folder (a
  // rebuild) is swapped in at the next update (ModuleWatch, Host::reload),
  // and each swap, or refusal, is told to the pages and to `log`.
  bool watch = false;
  std::ostream* log = nullptr;
};

// A rectangle a click can reach, in window pixels (for cursors on the page).
struct RectInfo {
  int x, y, width, height;
  int cursor;
  uint32_t flags;
};

// One placed gauge of a window: the layer the page stacks in panel order.
struct LayerInfo {
  int id;  // index over all windows' layers
  int window;
  std::string module;
  int x = 0, y = 0;           // where the layer's top left corner lies in the window
  int width = 0, height = 0;  // the layer's size in window pixels
  std::string tooltip;        // UTF-8; empty when the gauge has none
  std::vector<RectInfo> rects;
  std::string problem;  // why the place is empty (not built, cannot be drawn); empty when shown
};

struct WindowInfo {
  int index;
  std::string title;
  int width, height;
  int background[3];
  std::vector<int> layers;  // layer ids, in drawing order
  // What its drawing holds at scale 1: the window's pixels, or its layers'
  // together where they overlap to more.
  double pixels = 0;
};

// A key event as the viewer logs it.
struct EventRecord {
  uint64_t sequence;  // 1, 2, 3 … over the session
  uint32_t id;
  int32_t value;
  double flight_time;
  std::string role;  // the control the sim model knows it as; empty: no role, ignored
};

// A module file swapped in while the panel runs, or refused.
struct ReloadNotice {
  uint64_t sequence;  // 1, 2, 3 … over the session
  std::string module;
  bool reloaded;        // false: the new file was refused and the module that ran runs on
  std::string message;  // one line: what was reloaded, or why the file was refused
};

// A layer's whole picture: its pixels as drawn, and their PNG, encoded the
// first time a page needs the whole picture (a page that has the version
// before takes the patch instead). Its rows are kept in bands that the next
// version shares where it did not change, so that a gauge whose needle moves
// does not copy its whole picture at every update. Safe to read from any
// thread.
class LayerPicture {
 public:
  static constexpr int kBandRows = 16;
  // The picture in `pixels`, a version after `before` (null: none), from
  // which the rows outside `from` … `to` are the same.
  LayerPicture(const unsigned char* pixels, int width, int height, int stride,
               const LayerPicture* before = nullptr, int from = 0, int to = 0);
  const unsigned char* row(int y) const {
    return bands_[size_t(y / kBandRows)]->data() + size_t(y % kBandRows) * size_t(stride_);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  const std::string& png() const;  // throws std::runtime_error when it cannot encode

 private:
  std::vector<std::shared_ptr<const std::vector<unsigned char>>> bands_;  // premultiplied ARGB32 rows
  int width_, height_, stride_;
  mutable std::once_flag encoded_;
  mutable std::string png_;
};

// What changed in a layer's picture: the changed pieces (short runs of
// rows, each cut to the columns that changed in it) packed side by side into
// one small picture, its PNG, and where each piece lies in both.
struct LayerPatch {
  struct Piece {
    int x = 0, y = 0;  // in the layer
    int width = 0, height = 0;
    int from_x = 0, from_y = 0;  // in the packed picture
  };
  std::string png;
  std::vector<Piece> pieces;
};

struct LayerImage {
  uint64_t version = 0;                     // changes when the picture changes
  std::shared_ptr<const LayerPicture> png;  // the whole picture
  // The scale it is drawn at (its pixels per window pixel), and where its top
  // left corner lies in the window drawn at that scale, in its pixels. A
  // patch is always of the same scale as the picture before.
  double scale = 1;
  int left = 0, top = 0;
  // What changed since version - 1 when that is a part of the picture. Null
  // for a whole new picture.
  std::shared_ptr<const LayerPatch> patch;
};

// What the cycle thread hands out after each update.
struct Snapshot {
  uint64_t frame = 0;
  double flight_time = 0;
  std::string phase;
  bool paused = false;
  bool power = true;
  double speed = 1;
  std::vector<LayerImage> layers;     // by layer id
  std::vector<EventRecord> events;    // the most recent, oldest first
  std::string feed;                   // the feed's state ("connecting", "live", "lost"); empty without a feed
  std::map<uint32_t, double> tokens;  // every token value the gauges were given at this update
  // Changes when a layer's size, rectangles, tooltip or problem changed (a
  // module reloaded): a page then reads the panel again (Session::layer).
  uint64_t layout = 0;
  std::vector<ReloadNotice> notices;  // the most recent, oldest first
};

enum class MouseAction { kPress, kHold, kRelease };

// How sharp a window's layers are drawn. A page tells the session the scale
// it shows a window at (its pixels per window pixel: the size it fits the
// window to, times the device's pixel ratio), so that text and needles stand
// on the screen's own pixels. The session draws each window once, at the
// largest scale its pages ask for (a page shown smaller scales the pictures
// down), and at 1 while no page says; within these limits, so that no page
// can make the session draw without bound: a scale of kMinDrawnScale to
// kMaxDrawnScale, and at most kMaxPanelPixels, the limit of a placed panel,
// for the window drawn at it and for its layers together (a 4K screen shows
// 8.3 million).
inline constexpr double kMinDrawnScale = 0.25;
inline constexpr double kMaxDrawnScale = 4;
// The scale a window whose drawing holds `pixels` at scale 1 (WindowInfo's
// `pixels`) is drawn at for a page that asks for `wanted`.
double drawn_scale(double pixels, double wanted);

class Session {
 public:
  // Loads the panel's modules and starts them; throws when the panel has
  // no window. Modules that cannot be loaded or drawn leave their place
  // empty (LayerInfo::problem).
  explicit Session(Options options);
  ~Session();  // stops the cycle thread, kills the modules
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start();  // starts the cycle thread
  void stop();

  const std::vector<WindowInfo>& windows() const { return windows_; }
  // The layers as the session started them, for the thread that runs it
  // (or before it runs); from other threads, layer().
  const std::vector<LayerInfo>& layers() const { return layers_; }
  // Layer `id` as it stands now, from any thread: a module reloaded may
  // have changed it since the start.
  LayerInfo layer(int id) const;
  uint64_t layout_version() const;  // Snapshot::layout as of now, from any thread
  const std::vector<std::string>& problems() const { return problems_; }
  const flight::Flight& flight() const { return flight_; }
  double rate() const { return rate_; }

  // --- Hand-over points (any thread) ---
  std::shared_ptr<const Snapshot> snapshot() const;
  // Waits up to `timeout_ms` for a frame after `frame`; the latest snapshot either way.
  std::shared_ptr<const Snapshot> wait_for_frame(uint64_t frame, int timeout_ms) const;
  // Mouse at window pixels; `pointer` tells holds apart. False for a window out of range.
  bool mouse(int window, double x, double y, MouseAction action, int pointer);
  void pause(bool paused);
  void restart();
  void power(bool on);
  bool speed(double factor);  // false when outside 0.1 … 64
  // The latest inspector report of a module on the panel (JSON text:
  // elements, refreshed module variables, key events sent, named
  // variables); asking keeps reports coming for a few seconds. Empty until
  // the cycle thread has made the first one (has_module tells whether it will).
  std::string inspect(const std::string& module);
  bool has_module(const std::string& module) const;
  // A page shows `window` at `scale` (above); the returned view lasts until
  // forgotten (the page goes). 0, and nothing asked, for a window out of
  // range or a scale that is no number above 0.
  uint64_t watch(int window, double scale);
  void forget(uint64_t view);

  // Runs one update on the calling thread (tests drive a session without
  // its thread this way).
  void step();

 private:
  struct Command;
  struct Hold;
  void run();
  void take_commands();
  void click(const Command& command);
  void repeat_holds();
  void let_go(const Gauge& gauge);  // ends the holds on the gauge's rectangles
  void draw_layers(Snapshot& next);
  void rescale_windows();
  void write_reports();
  void measure_layer(LayerInfo& layer, const Placement& p, Gauge& gauge, PictureBudget& budget);
  void forget_picture(size_t id);
  void reload_changed();
  void reload(Gauge& gauge);
  void tell(const std::string& module, bool reloaded, const std::string& message);

  CallRecords call_records_;  // outlives the host that reports to it
  std::unique_ptr<Host> host_;
  Layout layout_;
  flight::Flight flight_;
  std::unique_ptr<flight::Player> player_;
  std::shared_ptr<flightgear::Feed> feed_;
  double rate_;
  std::vector<WindowInfo> windows_;
  std::vector<LayerInfo> layers_;
  std::vector<Gauge*> layer_gauges_;   // by layer id; null when the place is empty
  std::vector<Placement> placements_;  // by layer id
  std::vector<std::string> problems_;
  struct Drawing;
  std::unique_ptr<Drawing> drawing_;  // renderer and per-layer signatures: cycle thread only

  // Cycle-thread state.
  bool paused_ = false;
  bool power_ = true;
  double speed_ = 1;
  uint64_t frame_ = 0;
  uint64_t event_sequence_ = 0;
  std::vector<EventRecord> recent_events_;
  std::vector<Hold> holds_;
  std::unique_ptr<ModuleWatch> watch_;  // null without --watch
  std::ostream* log_ = nullptr;
  uint64_t layout_version_ = 0;
  uint64_t notice_sequence_ = 0;
  std::vector<ReloadNotice> notices_;
  // Guards layers_ where a reload changes them, against the readers on other threads.
  mutable std::mutex layers_mutex_;

  // Hand-over: commands in.
  mutable std::mutex commands_mutex_;
  std::vector<Command> commands_;
  // Hand-over: snapshots out.
  mutable std::mutex snapshot_mutex_;
  mutable std::condition_variable snapshot_ready_;
  std::shared_ptr<const Snapshot> snapshot_;
  // Hand-over: inspector reports out, for modules asked for recently.
  mutable std::mutex reports_mutex_;
  std::map<std::string, std::string> reports_;
  std::map<std::string, uint64_t> report_wanted_until_;  // module -> frame
  // Hand-over: the scales pages show the windows at.
  struct View {
    int window;
    double scale;
  };
  mutable std::mutex views_mutex_;
  std::map<uint64_t, View> views_;
  uint64_t last_view_ = 0;

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace host::live
