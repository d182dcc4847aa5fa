#include "host/live/live.h"

#include <chrono>
#include <cmath>

#include "host/core/token_table.h"

namespace host::live {

namespace {

constexpr size_t kEventsKept = 200;
// Snapshots kept to fill again: the one the pages let go of at each
// update, and one more for a page that held its own a little longer.
constexpr size_t kSnapshotsKept = 2;

}  // namespace

Session::Session(Options options)
    : inspector_(options.rate),
      source_(std::move(options.source)),
      rate_(options.rate),
      recording_(std::move(options.recorder)),
      clicks_(options.rate) {
  spare_snapshots_->kept.reserve(kSnapshotsKept);
  if (source_ == nullptr) throw UsageError("the session has no source of state");
  if (options.layout.windows.empty()) throw UsageError("the panel has no window");
  if (!(rate_ >= 1 && rate_ <= 100)) throw UsageError("the update rate must be 1 to 100 per second");
  source_info_ = source_->info();
  host_ = std::make_unique<Host>(options.host);
  host_->set_call_observer(&inspector_.call_observer());
  host_->set_key_event_sink(std::make_unique<SourceAnswers>(*host_, *source_));
  panel_ = std::make_unique<PlacedPanel>(*host_, std::move(options.layout), renderer_);
  pictures_ = std::make_unique<Pictures>(renderer_, panel_->windows().size(), panel_->places().size());
  if (options.watch) reload_ = std::make_unique<ModuleReload>(*host_, options.log, options.watch_quiet);
  source_->restart(*host_);
  source_->write(*host_);
  host_->set_token(token::kAvionicsPower, 1);
  host_->set_token(token::kNavigationPower, 1);
  host_->start();
  step();
}

Session::~Session() {
  stop();
  host_->kill();
}

void Session::start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void Session::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  snapshot_ready_.notify_all();
  recording_.flush();
}

void Session::run() {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate_));
  auto next = clock::now();
  while (!stopping_) {
    step();
    next += period;
    const auto now = clock::now();
    // A delay of up to one period is made up by shorter sleeps; at 18 updates per second that is
    // about 56 ms. Beyond it the schedule restarts from now.
    if (next < now - period) next = now;  // fell behind: do not rush to catch up
    std::this_thread::sleep_until(next);
  }
}

// --- One update ----------------------------------------------------------------

void Session::step() {
  if (reload_ != nullptr)
    reload_->swap_replaced(
        *host_, [&](Gauge& gauge, PreparedModule prepared) { swap_in(gauge, std::move(prepared)); });
  take_commands();
  clicks_.repeat(*host_, frame_);
  if (!paused_) source_->advance(*host_, speed_ / rate_);
  source_->write(*host_);
  host_->set_token(token::kAvionicsPower, power_ ? 1 : 0);
  host_->set_token(token::kNavigationPower, power_ ? 1 : 0);
  host_->cycle();
  ++frame_;

  const std::shared_ptr<Snapshot> next = fresh_snapshot();
  next->frame = frame_;
  next->source = source_->status();
  const std::vector<KeyEvent> sent = host_->take_events();
  for (const KeyEvent& e : sent) {
    // An event the source has no answer for is logged without a role.
    const char* role = source_->role(e.id);
    recent_events_.push_back({++event_sequence_, e.id, e.value, next->source.time, role ? role : ""});
  }
  if (recent_events_.size() > kEventsKept)
    recent_events_.erase(recent_events_.begin(),
                         recent_events_.begin() + std::ptrdiff_t(recent_events_.size() - kEventsKept));
  next->paused = paused_;
  next->power = power_;
  next->speed = speed_;
  next->events = recent_events_;
  host_->copy_tokens(&next->tokens);
  next->audio = audio::heard(next->tokens);
  next->audio.alert = disconnect_alert_.update(next->tokens, 1 / rate_);
  next->layout = panel_->version();
  if (reload_ != nullptr)
    next->notices = reload_->notices();
  else
    next->notices.clear();
  // A played flight's time moves at its speed; a linked simulator's (a
  // source with no end) as the wall clock does.
  const double recorded = paused_ ? 0 : (source_info_.duration > 0 ? speed_ : 1) / rate_;
  recording_.add(recorded, next->tokens, sent, next->source.phase);
  pictures_->draw(*panel_);
  next->pictures = pictures_->versions();
  next->overlays = pictures_->overlays();
  next->views = pictures_->views();
  inspector_.write(*host_, *source_, frame_);
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = next;
  }
  snapshot_ready_.notify_all();
}

// A snapshot to fill, every field of which the update writes: one kept
// from before where there is one. The last thread to let go of it gives it
// back (under the lock, which orders its last reads before the next
// update's writes), its pictures released at once.
std::shared_ptr<Snapshot> Session::fresh_snapshot() {
  std::unique_ptr<Snapshot> taken;
  {
    std::lock_guard lock(spare_snapshots_->mutex);
    if (!spare_snapshots_->kept.empty()) {
      taken = std::move(spare_snapshots_->kept.back());
      spare_snapshots_->kept.pop_back();
    }
  }
  if (taken == nullptr) taken = std::make_unique<Snapshot>();
  return std::shared_ptr<Snapshot>(taken.release(), [spare = spare_snapshots_](Snapshot* done) {
    done->pictures.clear();
    done->overlays.clear();
    std::unique_lock lock(spare->mutex);
    if (spare->kept.size() < kSnapshotsKept) {
      spare->kept.emplace_back(done);  // room reserved: cannot throw
      return;
    }
    lock.unlock();
    delete done;
  });
}

void Session::take_commands() {
  for (const Command& c : commands_.take()) {
    switch (c.kind) {
      case Command::kMouse:
        clicks_.mouse(*host_, renderer_, panel_->window(size_t(c.window)), c, frame_);
        break;
      case Command::kPause: paused_ = c.flag; break;
      case Command::kRestart:
        source_->restart(*host_);
        disconnect_alert_.reset();  // the autopilot starts afresh with the flight, unheard
        break;
      case Command::kPower: power_ = c.flag; break;
      case Command::kSpeed: speed_ = c.number; break;
      case Command::kKeyEvent: host_->on_key_event(c.event, c.value); break;
    }
  }
}

// A replaced module swapped in: each of its places measured for the new
// version among the other placed gauges as they stand (a version that
// cannot be drawn is refused like a broken file), and drawn anew.
void Session::swap_in(Gauge& gauge, PreparedModule prepared) {
  const std::string name = gauge.name;
  const std::vector<size_t> placed = panel_->places_of(gauge);
  std::vector<PlacedGauge> measured;
  auto measure = [&](Gauge& next) {
    try {
      measured = panel_->measured(placed, next);
    } catch (const RenderError& e) {
      throw LoadError(gauge.path + ": cannot be drawn: " + e.what());
    }
  };
  // A knob held on it lets go first: no repeat reaches the old version or the new.
  clicks_.end_holds(gauge);
  try {
    host_->reload(gauge, std::move(prepared), measure);
  } catch (const std::exception& e) {
    reload_->tell_refused(name, e.what());
    return;
  }
  panel_->replace(placed, std::move(measured));
  for (const size_t id : placed) pictures_->forget_picture(id);
  reload_->tell_reloaded(gauge);
}

// --- Hand-over points --------------------------------------------------------------

std::shared_ptr<const Snapshot> Session::snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

// On a timeout or a stop the result may be a frame the caller already has, so callers must compare
// frame numbers.
std::shared_ptr<const Snapshot> Session::wait_for_frame(uint64_t frame, int timeout_ms) const {
  std::unique_lock lock(snapshot_mutex_);
  snapshot_ready_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return stopping_ || (snapshot_ && snapshot_->frame > frame); });
  return snapshot_;
}

PlacedGauge Session::place(int id) const { return panel_->place(id); }

uint64_t Session::layout_version() const { return panel_->version(); }

bool Session::has_module(const std::string& module) const { return panel_->has_module(module); }

std::string Session::inspect(const std::string& module) {
  return inspector_.report(module, snapshot()->frame);  // frame_ belongs to the cycle thread
}

std::shared_ptr<const OverlayPicture> Session::overlay(int place) {
  pictures_->want_overlays();
  const std::shared_ptr<const Snapshot> now = snapshot();
  if (place < 0 || size_t(place) >= now->overlays.size()) return nullptr;
  return now->overlays[size_t(place)];
}

uint64_t Session::watch(int window, double scale) { return pictures_->watch(window, scale); }

void Session::forget(uint64_t view) { pictures_->forget(view); }

bool Session::mouse(int window, double x, double y, MouseAction action, int pointer) {
  if (window < 0 || size_t(window) >= windows().size() || !std::isfinite(x) || !std::isfinite(y))
    return false;
  Command c{Command::kMouse};
  c.window = window;
  c.x = x;
  c.y = y;
  c.action = action;
  c.pointer = pointer;
  commands_.offer(c);
  return true;
}

void Session::pause(bool paused) {
  Command c{Command::kPause};
  c.flag = paused;
  commands_.push(c);
}

void Session::key_event(uint32_t id, int32_t value) {
  Command c{Command::kKeyEvent};
  c.event = id;
  c.value = value;
  commands_.offer(c);  // as a flood of clicks
}

void Session::restart() { commands_.push(Command{Command::kRestart}); }

void Session::power(bool on) {
  Command c{Command::kPower};
  c.flag = on;
  commands_.push(c);
}

bool Session::speed(double factor) {
  if (!(factor >= 0.1 && factor <= 64)) return false;
  Command c{Command::kSpeed};
  c.number = factor;
  commands_.push(c);
  return true;
}

}  // namespace host::live
