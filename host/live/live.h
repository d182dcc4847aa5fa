// The live host behind `panel serve`: one thread owns the Host and runs the
// cycle at the update rate; it takes the source's state and the commands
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

#include "host/core/host.h"
#include "host/core/knobs.h"
#include "host/drawing/layout.h"
#include "host/flight_files/recorder.h"
#include "host/live/call_records.h"
#include "host/live/gauge_picture.h"
#include "host/live/module_preparer.h"
#include "host/live/module_watch.h"
#include "host/live/overlay_pictures.h"
#include "host/sources/audio_panel.h"
#include "host/sources/state_source.h"

namespace host {
class PictureBudget;
}

namespace host::live {

struct Options {
  HostOptions host;  // gauges folder, sound
  Layout layout;     // the panel
  // Where the state comes from and what answers the key events: the played
  // flight (FlightSource), a running FlightGear (FeedSource), ... Required.
  std::unique_ptr<StateSource> source;
  double rate = 18;  // updates per second
  // Records what the panel is fed at each update (panel serve --record);
  // null: nothing is recorded.
  std::unique_ptr<flight::Recorder> recorder;
  // panel serve --watch: a module file replaced in the gauges folder (a
  // rebuild) is read and checked on a worker thread (ModulePreparer) and
  // swapped in at the update after (ModuleWatch, Host::reload),
  // and each swap, or refusal, is told to the pages and to `log`.
  bool watch = false;
  std::ostream* log = nullptr;
};

// A rectangle a click can reach, in window pixels (for cursors on the page).
struct RectInfo {
  int x, y, width, height;
  int cursor;
  uint32_t flags;
  uint32_t event;  // the definition's event id: 0 where its handler decides what it sends
};

// One placed gauge of a window, as the page stacks it (one layer each, in
// panel order).
struct PlacedGauge {
  int id;  // index over all windows' placed gauges
  int window;
  std::string module;
  int x = 0, y = 0;           // where its top left corner lies in the window
  int width = 0, height = 0;  // its size in window pixels
  std::string tooltip;        // UTF-8; empty when the gauge has none
  std::vector<RectInfo> rects;
  std::vector<Knob> knobs;  // pairs of `rects` that make one knob (knobs.h)
  std::string problem;  // why the place is empty (not built, cannot be drawn); empty when shown
};

// A window of the layout, or a placed gauge's own: every placed gauge also
// has a window that shows it alone at its placed size (for a screen behind
// one instrument), after the layout's windows, in panel order.
struct WindowInfo {
  int index;
  std::string title;
  int width, height;
  int background[3];
  std::vector<int> places;  // placed gauge ids, in drawing order
  // What its drawing holds at scale 1: the window's pixels, or its placed
  // gauges' together where they overlap to more.
  double pixels = 0;
  // A gauge's own window: the placed gauge it shows (its id), the layout
  // window that gauge is placed in, and which placement of its module in
  // that window it is (1, 2 ...). -1, -1, 0 for a window of the layout.
  int gauge = -1;
  int from_window = -1;
  int copy = 0;
  // Its page: "/", "/window/N", "/gauge/NAME", or "/gauge/NAME?window=N"
  // for a module placed in more than one window ("&copy=K" for its Kth
  // placement in one window).
  std::string address;
};

// A key event as the viewer logs it.
struct EventRecord {
  uint64_t sequence;  // 1, 2, 3 … over the session
  uint32_t id;
  int32_t value;
  double flight_time;
  std::string role;  // the control the source of state knows it as; empty: no role, ignored
};

// A module file swapped in while the panel runs, or refused.
struct ReloadNotice {
  uint64_t sequence;  // 1, 2, 3 … over the session
  std::string module;
  bool reloaded;        // false: the new file was refused and the module that ran runs on
  std::string message;  // one line: what was reloaded, or why the file was refused
};

// A placed gauge's picture as handed out at an update.
struct PictureVersion {
  uint64_t version = 0;                         // changes when the picture changes
  std::shared_ptr<const GaugePicture> picture;  // the whole picture
  // The scale it is drawn at (its pixels per window pixel), and where its top
  // left corner lies in the window drawn at that scale, in its pixels. A
  // patch is always of the same scale as the picture before.
  double scale = 1;
  int left = 0, top = 0;
  // What changed since version - 1 when that is a part of the picture. Null
  // for a whole new picture.
  std::shared_ptr<const PicturePatch> patch;
};

// What the cycle thread hands out after each update.
struct Snapshot {
  uint64_t frame = 0;
  SourceStatus source;  // flight time, phase, the link's state
  bool paused = false;
  bool power = true;
  double speed = 1;
  std::vector<PictureVersion> pictures;  // by placed gauge id
  std::vector<EventRecord> events;       // the most recent, oldest first
  std::map<uint32_t, double> tokens;     // every token value the gauges were given at this update
  audio::Heard audio;                    // what the pages play (audio_panel.h)
  // Changes when a placed gauge's size, rectangles or tooltip changed (a
  // module reloaded): a page then reads the panel again (Session::place).
  uint64_t layout = 0;
  std::vector<ReloadNotice> notices;  // the most recent, oldest first
  // By placed gauge id, once a page asked for them: each one's definition
  // overlay, null where none is drawn.
  std::vector<std::shared_ptr<const OverlayPicture>> overlays;
  // The newest page view (Session::watch) this update's drawing knew of: a
  // page's pictures are drawn for it from the first snapshot at or past its view.
  uint64_t views = 0;
};

// What the session's drawing has done so far, counted over the session: the
// gauges' layers brought up to date and the pictures and patches made of them.
struct DrawingWork {
  uint64_t layer_updates = 0;
  uint64_t pictures = 0;  // whole pictures, encoded once a page needs one
  uint64_t patches = 0;   // patches compared and encoded
};

enum class MouseAction { kPress, kHold, kRelease };

// How sharp a window's pictures are drawn. A page tells the session the scale
// it shows a window at (its pixels per window pixel: the size it fits the
// window to, times the device's pixel ratio), so that text and needles stand
// on the screen's own pixels. The session draws each window once, at the
// largest scale its pages ask for (a page shown smaller scales the pictures
// down), and at 1 while no page says; within these limits, so that no page
// can make the session draw without bound: a scale of kMinDrawnScale to
// kMaxDrawnScale, and at most kMaxPanelPixels, the limit of a placed panel,
// for the window drawn at it and for its gauges' pictures together (a 4K screen shows
// 8.3 million). A window no page shows is not drawn at all: its gauges' cycle
// runs on, and their layers catch up at the first update a page shows it again.
inline constexpr double kMinDrawnScale = 0.25;
inline constexpr double kMaxDrawnScale = 4;
// A gauge's own window fills a screen with one gauge, so it may be drawn
// larger, within the same limit of pixels.
inline constexpr double kMaxGaugeScale = 16;
// The scale a window whose drawing holds `pixels` at scale 1 (WindowInfo's
// `pixels`) is drawn at for a page that asks for `wanted`, at most `most`.
double drawn_scale(double pixels, double wanted, double most = kMaxDrawnScale);

class Session {
 public:
  // Loads the panel's modules and starts them; throws UsageError when the
  // panel has no window or there is no source. Modules that cannot be
  // loaded or drawn leave their place empty (PlacedGauge::problem).
  explicit Session(Options options);
  ~Session();  // stops the cycle thread, kills the modules
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void start();  // starts the cycle thread
  void stop();

  // The layout's windows, then each placed gauge's own.
  const std::vector<WindowInfo>& windows() const { return windows_; }
  int layout_windows() const { return int(layout_windows_); }
  // The placed gauges as the session started them, for the thread that runs
  // it (or before it runs); from other threads, place().
  const std::vector<PlacedGauge>& places() const { return places_; }
  // Placed gauge `id` as it stands now, from any thread: a module reloaded
  // may have changed it since the start.
  PlacedGauge place(int id) const;
  uint64_t layout_version() const;  // Snapshot::layout as of now, from any thread
  const std::vector<std::string>& problems() const { return problems_; }
  const SourceInfo& source_info() const { return source_info_; }
  double rate() const { return rate_; }

  // --- Hand-over points (any thread) ---
  std::shared_ptr<const Snapshot> snapshot() const;
  // Waits up to `timeout_ms` for a frame after `frame`; the latest snapshot either way.
  std::shared_ptr<const Snapshot> wait_for_frame(uint64_t frame, int timeout_ms) const;
  // Mouse at window pixels; `pointer` tells holds apart. False for a window out of range.
  bool mouse(int window, double x, double y, MouseAction action, int pointer);
  void pause(bool paused);
  void restart();
  // Sends key event `id` with `value` at the next update, as a module's
  // click would (a button box's binding): logged, and answered by the source.
  void key_event(uint32_t id, int32_t value);
  void power(bool on);
  bool speed(double factor);  // false when outside 0.1 … 64
  // The latest inspector report of a module on the panel (JSON text:
  // elements, refreshed module variables, key events sent, named
  // variables); asking keeps reports coming for a few seconds. Empty until
  // the cycle thread has made the first one (has_module tells whether it will).
  std::string inspect(const std::string& module);
  bool has_module(const std::string& module) const;
  // The definition overlay of a placed gauge (an id of places()) as of the
  // latest update; null for an empty place, or until the cycle thread has
  // drawn it: asking makes it draw them, from then on.
  std::shared_ptr<const OverlayPicture> overlay(int place);
  // A page shows `window` at `scale` (above), or at whatever scale it is
  // drawn at for a `scale` of 0; the returned view lasts until forgotten
  // (the page goes). 0, and nothing asked, for a window out of range or a
  // scale below 0 or no finite number.
  uint64_t watch(int window, double scale);
  void forget(uint64_t view);
  // Cycle thread only (or before it runs).
  const DrawingWork& drawing_work() const { return work_; }

  // Runs one update on the calling thread (tests drive a session without
  // its thread this way).
  void step();

 private:
  struct Command;
  struct Hold;
  struct Drawing;
  void place_gauges();
  void add_gauge_window(size_t id);
  void run();
  void take_commands();
  void click(const Command& command);
  void repeat_holds();
  void end_holds(const Gauge& gauge);  // ends the holds on the gauge's rectangles
  void draw_pictures(Snapshot& next);
  void rescale_windows();
  void write_reports();
  void measure_place(PlacedGauge& place, const Placement& p, Gauge& gauge, PictureBudget& budget);
  void forget_picture(size_t id);
  double drawn_pixels(const WindowInfo& window) const;
  void reload_changed();
  void reload(Gauge& gauge, PreparedModule prepared);
  // A notice to the page and the log about a module's reload.
  void post_notice(const std::string& module, bool reloaded, const std::string& message);
  void draw_overlays(Snapshot& next);
  void record(const Snapshot& fed, const std::vector<KeyEvent>& sent);
  void flush_recording();

  CallRecords call_records_;  // outlives the host that reports to it
  std::unique_ptr<StateSource> source_;  // outlives the host whose key events it answers
  SourceInfo source_info_;
  std::unique_ptr<Host> host_;
  Layout layout_;
  double rate_;
  std::vector<WindowInfo> windows_;
  size_t layout_windows_ = 0;  // the first of windows_ are the layout's
  std::vector<PlacedGauge> places_;
  std::vector<Gauge*> place_gauges_;   // by placed gauge id; null when the place is empty
  std::vector<Placement> placements_;  // by placed gauge id
  std::vector<std::string> problems_;
  std::unique_ptr<Drawing> drawing_;  // renderer and the gauges' pictures: cycle thread only
  OverlayPictures overlays_;          // cycle thread only
  DrawingWork work_;                  // cycle thread only
  std::atomic<bool> overlays_wanted_{false};

  // Cycle-thread state.
  bool paused_ = false;
  bool power_ = true;
  double speed_ = 1;
  uint64_t frame_ = 0;
  uint64_t event_sequence_ = 0;
  std::vector<EventRecord> recent_events_;
  std::vector<Hold> holds_;
  std::unique_ptr<flight::Recorder> recorder_;
  double recorded_time_ = 0;  // seconds of the recording: the flight's time, or the wall's with a feed
  audio::DisconnectAlert disconnect_alert_;
  std::unique_ptr<ModuleWatch> watch_;        // null without --watch
  std::unique_ptr<ModulePreparer> preparer_;  // null without --watch
  std::ostream* log_ = nullptr;
  uint64_t layout_version_ = 0;
  uint64_t notice_sequence_ = 0;
  std::vector<ReloadNotice> notices_;
  // Guards places_ where a reload changes them, against the readers on other threads.
  mutable std::mutex places_mutex_;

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
