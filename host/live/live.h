// The live host behind `panel serve`: one thread owns the Host and runs the
// cycle at the update rate; it takes the source's state and the commands
// that arrived (clicks, pause, power ...), runs the cycle, hands the key
// events out and draws what changed. Other threads (the HTTP server's) meet
// it only through the small hand-over points of this class: commands in,
// snapshots (frames, events, state) and inspector reports out. Nothing they
// do can block the cycle or reach a module except as a click.
//
// The session is the update loop over a few parts, each of its own file
// and guarding its own state: the placed panel (placed_panel.h), the
// pictures at the pages' scales (pictures.h), the inspector (inspector.h),
// the modules swapped in (module_reload.h), the recording (recording.h),
// the commands queued (commands.h) and the clicks held (clicks.h).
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
#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/flight_files/recorder.h"
#include "host/live/clicks.h"
#include "host/live/commands.h"
#include "host/live/inspector.h"
#include "host/live/module_reload.h"
#include "host/live/pictures.h"
#include "host/live/placed_panel.h"
#include "host/live/recording.h"
#include "host/sources/audio_panel.h"
#include "host/sources/state_source.h"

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
  // How long a replaced module file must hold still before it is read: a
  // build writes it in pieces.
  ModuleWatch::Clock::duration watch_quiet = ModuleWatch::kQuiet;
  std::ostream* log = nullptr;
};

// A key event as the viewer logs it.
struct EventRecord {
  uint64_t sequence;  // 1, 2, 3 … over the session
  uint32_t id;
  int32_t value;
  double flight_time;
  std::string role;  // the control the source of state knows it as; empty: no role, ignored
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
  const std::vector<WindowInfo>& windows() const { return panel_->windows(); }
  int layout_windows() const { return int(panel_->layout_windows()); }
  // The placed gauges as the session started them, for the thread that runs
  // it (or before it runs); from other threads, place().
  const std::vector<PlacedGauge>& places() const { return panel_->places(); }
  // Placed gauge `id` as it stands now, from any thread: a module reloaded
  // may have changed it since the start.
  PlacedGauge place(int id) const;
  uint64_t layout_version() const;  // Snapshot::layout as of now, from any thread
  const std::vector<std::string>& problems() const { return panel_->problems(); }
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
  // drawn it: asking makes it draw them, from then on, for the windows a
  // page shows (watch), as their pictures.
  std::shared_ptr<const OverlayPicture> overlay(int place);
  // A page shows `window` at `scale` (above), or at whatever scale it is
  // drawn at for a `scale` of 0; the returned view lasts until forgotten
  // (the page goes). 0, and nothing asked, for a window out of range or a
  // scale below 0 or no finite number.
  uint64_t watch(int window, double scale);
  void forget(uint64_t view);
  // Cycle thread only (or before it runs).
  const DrawingWork& drawing_work() const { return pictures_->work(); }

  // Runs one update on the calling thread (tests drive a session without
  // its thread this way).
  void step();

 private:
  void run();
  void take_commands();
  void swap_in(Gauge& gauge, PreparedModule prepared);

  // The composed parts, in the order they are made: the inspector's call
  // records outlive the host that reports to them, and the source of state
  // the host whose key events it answers; the renderer outlives the panel's
  // places and pictures that it measures and draws.
  Inspector inspector_;
  std::unique_ptr<StateSource> source_;
  SourceInfo source_info_;
  std::unique_ptr<Host> host_;
  double rate_;
  Renderer renderer_;
  std::unique_ptr<PlacedPanel> panel_;
  std::unique_ptr<Pictures> pictures_;
  std::unique_ptr<ModuleReload> reload_;  // null without --watch
  Recording recording_;
  CommandQueue commands_;
  Clicks clicks_;

  // Cycle-thread state.
  bool paused_ = false;
  bool power_ = true;
  double speed_ = 1;
  uint64_t frame_ = 0;
  uint64_t event_sequence_ = 0;
  std::vector<EventRecord> recent_events_;
  audio::DisconnectAlert disconnect_alert_;

  // Snapshots that no thread holds any more, filled again at a later
  // update: their maps and lists keep their storage, so that an update
  // with no page open allocates next to nothing.
  struct SpareSnapshots {
    std::mutex mutex;
    std::vector<std::unique_ptr<Snapshot>> kept;
  };
  std::shared_ptr<Snapshot> fresh_snapshot();
  std::shared_ptr<SpareSnapshots> spare_snapshots_ = std::make_shared<SpareSnapshots>();

  // Hand-over: snapshots out.
  mutable std::mutex snapshot_mutex_;
  mutable std::condition_variable snapshot_ready_;
  std::shared_ptr<const Snapshot> snapshot_;

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace host::live
