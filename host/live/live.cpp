#include "host/live/live.h"

#include <chrono>
#include <cmath>
#include <iostream>

#include "host/core/token_table.h"
#include "host/live/session_parts.h"

namespace host::live {

namespace {

constexpr size_t kEventsKept = 200;

}  // namespace

Session::Session(Options options)
    : source_(std::move(options.source)),
      layout_(std::move(options.layout)),
      rate_(options.rate),
      drawing_(std::make_unique<Drawing>()) {
  if (source_ == nullptr) throw UsageError("the session has no source of state");
  if (layout_.windows.empty()) throw UsageError("the panel has no window");
  if (!(rate_ >= 1 && rate_ <= 100)) throw UsageError("the update rate must be 1 to 100 per second");
  source_info_ = source_->info();
  recorder_ = std::move(options.recorder);
  host_ = std::make_unique<Host>(options.host);
  host_->set_call_observer(&call_records_);
  host_->set_key_event_sink(std::make_unique<SourceAnswers>(*host_, *source_));
  place_gauges();
  log_ = options.log;
  if (options.watch) {
    watch_ = std::make_unique<ModuleWatch>();
    preparer_ = std::make_unique<ModulePreparer>();
    for (const auto& gauge : host_->gauges()) watch_->add(gauge->path);
  }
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
  flush_recording();
}

void Session::run() {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate_));
  auto next = clock::now();
  while (!stopping_) {
    step();
    next += period;
    const auto now = clock::now();
    if (next < now - period) next = now;  // fell behind: do not rush to catch up
    std::this_thread::sleep_until(next);
  }
}

// --- One update ----------------------------------------------------------------

void Session::step() {
  if (watch_ != nullptr) reload_changed();
  take_commands();
  repeat_holds();
  if (!paused_) source_->advance(*host_, speed_ / rate_);
  source_->write(*host_);
  host_->set_token(token::kAvionicsPower, power_ ? 1 : 0);
  host_->set_token(token::kNavigationPower, power_ ? 1 : 0);
  host_->cycle();
  ++frame_;

  auto next = std::make_shared<Snapshot>();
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
  next->tokens = host_->tokens();
  next->audio = audio::heard(next->tokens);
  next->audio.alert = disconnect_alert_.update(next->tokens, 1 / rate_);
  next->layout = layout_version_;
  next->notices = notices_;
  record(*next, sent);
  draw_pictures(*next);
  if (overlays_wanted_) draw_overlays(*next);
  write_reports();
  {
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = std::move(next);
  }
  snapshot_ready_.notify_all();
}

// --- Recording ---------------------------------------------------------------------

void Session::record(const Snapshot& fed, const std::vector<KeyEvent>& sent) {
  if (recorder_ == nullptr) return;
  // A played flight's time moves at its speed; a linked simulator's (a
  // source with no end) as the wall clock does.
  if (!paused_) recorded_time_ += (source_info_.duration > 0 ? speed_ : 1) / rate_;
  try {
    recorder_->add(recorded_time_, fed.tokens, sent, fed.source.phase);
    if (recorder_->full()) {
      std::cerr << "panel: " << recorder_->path()
                << ": the recording reached what a flight file holds (15 MB, "
                << "24 hours) at " << std::lround(recorder_->seconds()) << " s and stops there\n";
      recorder_.reset();
    }
  } catch (const flight::RecordError& e) {
    std::cerr << "panel: " << e.what() << "; the recording stops here\n";
    recorder_.reset();
  }
}

void Session::flush_recording() {
  if (recorder_ == nullptr) return;
  try {
    recorder_->flush();
  } catch (const flight::RecordError& e) {
    std::cerr << "panel: " << e.what() << "\n";
  }
}

// --- Hand-over points --------------------------------------------------------------

std::shared_ptr<const Snapshot> Session::snapshot() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

std::shared_ptr<const Snapshot> Session::wait_for_frame(uint64_t frame, int timeout_ms) const {
  std::unique_lock lock(snapshot_mutex_);
  snapshot_ready_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return stopping_ || (snapshot_ && snapshot_->frame > frame); });
  return snapshot_;
}

}  // namespace host::live
