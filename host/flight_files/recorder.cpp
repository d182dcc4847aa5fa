#include "host/flight_files/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "host/core/key_event_table.h"
#include "host/core/token_table.h"
#include "host/flight_files/interpolation.h"
#include "support/units/air_data.h"

namespace host::flight {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The reader's limits: a file of 16 MB, keyframes up to 24 hours. The
// recording stops a little short of the size, so that the keys still to
// come and the tail fit.
constexpr size_t kFullAt = size_t{15} * 1024 * 1024;
constexpr double kLongestRecording = 24 * 3600.0;
// Samples after a track's last key, at most: each new one is checked
// against all of them.
constexpr size_t kMostPending = 4096;

constexpr uint32_t kClockTokens[] = {token::kLocalHours, token::kLocalMinutes, token::kSeconds,
                                     token::kZuluHours,  token::kZuluMinutes,  token::kDay,
                                     token::kMonth,      token::kYear};

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whether the token is written by the reader's player itself: the update
// counter and the clock.
bool played(uint32_t token) {
  return token == token::kUpdateCounter ||
         std::find(std::begin(kClockTokens), std::end(kClockTokens), token) != std::end(kClockTokens);
}

// A clock token's whole value within [low, high], or -1.
int clock_field(const std::map<uint32_t, double>& tokens, uint32_t token, int low, int high) {
  const auto found = tokens.find(token);
  if (found == tokens.end() || !(found->second >= low && found->second <= high)) return -1;
  return static_cast<int>(found->second);
}

// The time of day and date at time 0 of a recording whose first update, at
// `time`, showed the clock tokens in `tokens` (where they hold one): the
// player counts the clock on by the whole seconds of its time.
Clock clock_of(const std::map<uint32_t, double>& tokens, double time) {
  Clock clock;
  const int h = clock_field(tokens, token::kLocalHours, 0, 23),
            m = clock_field(tokens, token::kLocalMinutes, 0, 59);
  const int s = clock_field(tokens, token::kSeconds, 0, 59);
  const int zh = clock_field(tokens, token::kZuluHours, 0, 23),
            zm = clock_field(tokens, token::kZuluMinutes, 0, 59);
  if (h >= 0 && m >= 0 && s >= 0) clock.local_seconds = h * 3600 + m * 60 + s;
  if (zh >= 0 && zm >= 0 && s >= 0) clock.utc_seconds = zh * 3600 + zm * 60 + s;
  const int y = clock_field(tokens, token::kYear, 1, 9999), mo = clock_field(tokens, token::kMonth, 1, 12);
  const int d = clock_field(tokens, token::kDay, 1, 31);
  using namespace std::chrono;
  if (y > 0 && mo > 0 && d > 0 && year_month_day(year(y), month(unsigned(mo)), day(unsigned(d))).ok()) {
    clock.year = y;
    clock.month = mo;
    clock.day = d;
  }
  const auto back = static_cast<int>(std::floor(std::clamp(time, 0.0, 86400.0)));
  if (back > 0) {
    clock.utc_seconds = (clock.utc_seconds - back + 86400) % 86400;
    if (clock.local_seconds < back) {  // the day before
      const year_month_day before{
          sys_days{year_month_day(year(clock.year), month(unsigned(clock.month)), day(unsigned(clock.day)))} -
          days(1)};
      if (before.year() >= year(1)) {
        clock.year = int(before.year());
        clock.month = int(unsigned(before.month()));
        clock.day = int(unsigned(before.day()));
      }
    }
    clock.local_seconds = (clock.local_seconds - back + 86400) % 86400;
  }
  return clock;
}

Keyframe& frame_at(std::map<double, Keyframe>& frames, double time) {
  Keyframe& frame = frames[time];
  frame.time = time;
  return frame;
}

bool empty(const Keyframe& frame) {
  return !frame.phase && frame.tokens.empty() && frame.set.empty() && frame.events.empty();
}

[[noreturn]] void fail(const std::string& file, const char* what) {
  throw RecordError(file + ": " + what + ": " + std::error_code(errno, std::generic_category()).message());
}

// Refuses anything at `path` but a regular file, or nothing: a folder, a
// device, a FIFO or a link there is never replaced by a recording (renamed
// over, a link would stop pointing at its file; a device would be gone).
void check_target(const std::string& path) {
  struct stat about {};
  if (::lstat(path.c_str(), &about) != 0) {
    if (errno == ENOENT) return;  // a new name
    fail(path, "cannot write the recording");
  }
  if (S_ISDIR(about.st_mode))
    throw RecordError(path + ": cannot record into a folder: give the name of the file to write");
  if (S_ISLNK(about.st_mode))
    throw RecordError(path + ": is a link: give the file it points to, or a new name");
  if (!S_ISREG(about.st_mode))
    throw RecordError(path + ": is not a regular file (a device, FIFO or socket): give a file or a new name");
}

// A new, empty file of this user's only, beside `path` (renamed over it
// later, which keeps to one file system), under a name not taken; created
// with O_EXCL, so that nothing already there, a planted link among it, is
// opened. Its descriptor; its name in `temporary`.
int open_temporary(const std::string& path, std::string* temporary) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  *temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
  if (fd < 0) fail(path, "cannot write the recording");
  return fd;
}

// Writes `text` to a temporary file beside `path` and renames it over
// `path`, so that the file is always one whole write; on any failure (a
// full disk) the temporary file goes and the file of the last write stays.
void write_whole(const std::string& path, const std::string& text, mode_t mode) {
  check_target(path);
  std::string temporary;
  int fd = open_temporary(path, &temporary);
  const auto give_up = [&] {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    errno = error;
    fail(path, "cannot write the recording");
  };
  if (::fchmod(fd, mode) != 0) give_up();
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) give_up();
    done += size_t(n);
  }
  if (::fsync(fd) != 0) give_up();
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) give_up();
}

}  // namespace

double tolerance(uint32_t token) {
  // The tokens whose rate of change a pilot reads against another reading
  // (the altitude against the vertical speed, a DME distance against its
  // ground speed, the cross-track deviation against the track): kept close
  // enough that their rate over a second read back stays within a fraction
  // of what the flight check allows (2 ft/s, 5 kt, 3 m/s).
  constexpr std::pair<uint32_t, double> kRates[] = {
      {token::kIndicatedAltitude, 0.25},  // ft
      {token::kNav1DmeDistance, 0.0002},  // nm, about a foot
      {token::kNav2Distance, 0.0002},
      {token::kGpsCrossTrack, 0.3},  // m
  };
  for (const auto& [rated, close] : kRates)
    if (rated == token) return close;
  const token::Meaning* meaning = token::find(token);
  if (meaning == nullptr || meaning->form != token::Form::kNumber) return 0;
  if (meaning->full_turn > 0) return meaning->full_turn / 7200;
  return (meaning->high - meaning->low) / 10000;
}

bool is_selection(uint32_t token) {
  static const std::set<uint32_t> selections = [] {
    std::set<uint32_t> tokens = {token::kAvionicsPower, token::kNavigationPower};
    for (const key_event::Meaning& e : key_event::table()) {
      if (e.effect == key_event::Effect::kNone) continue;
      tokens.insert(e.token);
      if (e.effect == key_event::Effect::kSwap) tokens.insert(e.other);
    }
    return tokens;
  }();
  return selections.count(token) > 0;
}

// --- One track's thinning ------------------------------------------------------------

// The keys of one token, chosen as they come. A key's slope depends on the
// secant to the key after it, so each stretch between keys ends in two keys:
// the last sample that fits and the one after it, which fixes its slope;
// nothing lies between those two. A stretch is tested when the sample after
// its end comes, with the slopes the reader will compute.
struct Recorder::Track {
  uint32_t token;
  double tolerance;
  double turn;   // the full turn of an angle, 0 for the rest
  bool steps;    // a binary-coded word: held from key to key
  int decimals;  // of a key's value; -1: all it has
  bool started = false;
  double last_value = 0;     // the last key's sample, as given
  Key last{};                // the last key as the reader turns it
  double before = kNaN;      // the secant from the key before it (none for the first key: slope 0)
  double finite = kNaN;      // the turned value of the last key that holds a number
  std::vector<Key> pending;  // the samples after it, as given
  bool flat = true;          // every pending sample equals the last key's value

  explicit Track(uint32_t id)
      : token(id),
        tolerance(flight::tolerance(id)),
        turn(full_turn(id)),
        steps(is_integer_token(id)),
        decimals(tolerance > 0 ? std::clamp(int(std::ceil(-std::log10(tolerance / 10))), 0, 15) : -1) {}

  // A key's value as the file holds it: to the decimals that keep it within
  // a twentieth of the tolerance, which writes it in a few digits. The
  // stretches are tested with it, as the reader will read it.
  Key stored(const Key& sample) const {
    if (decimals < 0 || !std::isfinite(sample.value) || std::fabs(sample.value) >= 1e15) return sample;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, sample.value);
    return {sample.time, std::strtod(text, nullptr)};
  }

  Key turned(const Key& key, double from) const {
    return {key.time, turn > 0 ? unwrapped(key.value, from, turn) : key.value};
  }

  // Makes the sample the last key; returns the key as the file holds it.
  Key commit(const Key& sample) {
    const Key key = stored(sample);
    const Key next = turned(key, finite);
    before = started ? secant(last, next) : kNaN;
    started = true;
    last = next;
    last_value = sample.value;
    if (std::isfinite(next.value)) finite = next.value;
    return key;
  }

  bool close(double got, double wanted) const {
    if (!std::isfinite(wanted)) return same(got, wanted);
    if (!std::isfinite(got)) return false;
    const double off = turn > 0 ? std::remainder(got - wanted, turn) : got - wanted;
    return std::fabs(off) <= tolerance * (1 - 1e-9);  // a hair inside, for rounding
  }

  // Whether the samples before pending[end] lie within the tolerance of what
  // the reader makes of keys at pending[end] and pending[end + 1].
  bool fits(size_t end) const {
    const Key key = turned(stored(pending[end]), finite);
    const double from = std::isfinite(key.value) ? key.value : finite;
    const Key after = turned(stored(pending[end + 1]), from);
    const double lead = secant(last, key);
    const double slope = key_slope(before, lead), end_slope = key_slope(lead, secant(key, after));
    for (size_t i = 0; i < end; ++i) {
      if (!close(between(last, key, slope, end_slope, pending[i].time), pending[i].value)) return false;
    }
    return true;
  }

  // Keys at pending[end] and the sample after it; the samples after those
  // stay pending.
  void commit_pair(size_t end, std::vector<Key>& keys) {
    keys.push_back(commit(pending[end]));
    keys.push_back(commit(pending[end + 1]));
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(end + 2));
    flat =
        std::all_of(pending.begin(), pending.end(), [&](const Key& k) { return same(k.value, last_value); });
  }

  // Takes one sample; returns the keys it settles, as the file holds them.
  std::vector<Key> take(const Key& sample) {
    std::vector<Key> keys;
    if (!started || (steps && !same(sample.value, last_value))) {
      keys.push_back(commit(sample));
      return keys;
    }
    if (steps) return keys;
    pending.push_back(sample);
    flat = flat && same(sample.value, last_value);
    const size_t n = pending.size();
    const bool long_gap = n > kMostPending || sample.time - last.time > Recorder::kLongestGap;
    if (n == 1) {
      if (long_gap) {
        keys.push_back(commit(sample));
        pending.clear();
      }
      return keys;
    }
    // The stretch to the sample before the newest; the first always fits,
    // nothing lying inside it.
    if (flat || fits(n - 2)) {
      if (long_gap) commit_pair(n - 2, keys);
    } else {
      commit_pair(n - 3, keys);  // the stretch to the sample before, which fitted
    }
    return keys;
  }

  // The keys that end the track as it stands: the last stretch that fits.
  std::vector<Key> ending() const {
    if (pending.size() >= 2) return {stored(pending[pending.size() - 2]), stored(pending.back())};
    if (pending.size() == 1) return {stored(pending.back())};
    return {};
  }
};

namespace {

// A recording played again says that it is one, whatever the bar said while
// it was made ("Flying what the pilot selects", a simulator's link).
std::string as_replayed(const std::string& phase) {
  static const std::string kReplay = "Replay: ";
  return phase.empty() || phase.starts_with(kReplay) ? phase : kReplay + phase;
}

}  // namespace

struct Recorder::Sample {
  double time;
  std::map<uint32_t, double> tokens;
  std::vector<KeyEvent> events;
  std::string phase;
};

struct Recorder::State {
  Flight head;  // description, clock and sea-level pressure
  bool started = false;
  double last_time = 0;
  double period = 1;  // between the last two updates
  std::map<uint32_t, Track> tracks;
  std::map<uint32_t, double> selected;  // each selection as last written
  std::optional<std::string> phase;
  std::map<double, Keyframe> frames;  // what is settled but not yet in the body, by time

  void take(const Sample& sample) {
    if (!started) head.clock = clock_of(sample.tokens, sample.time);
    if (started) period = sample.time - last_time;
    started = true;
    last_time = sample.time;
    Keyframe& frame = frame_at(frames, sample.time);
    for (const auto& [token, given] : sample.tokens) {
      if (token::find(token) == nullptr || played(token)) continue;
      if (is_selection(token)) {
        const auto [written, added] = selected.try_emplace(token, given);
        if (added || !same(written->second, given)) frame.set.emplace_back(token, given);
        written->second = given;
        continue;
      }
      double value = given;
      if (token == token::kIndicatedAltitude) {
        // The altitude above the sea that reads `given` at this setting.
        const auto setting = sample.tokens.find(token::kBaroSetting);
        if (setting != sample.tokens.end() && std::isfinite(setting->second))
          value = given - air::altimeter_reading(0, setting->second, head.sea_level_pressure);
      }
      Track& track = tracks.try_emplace(token, token).first->second;
      for (const Key& key : track.take({sample.time, value}))
        frame_at(frames, key.time).tokens.emplace_back(token, key.value);
    }
    for (const KeyEvent& e : sample.events) frame.events.emplace_back(e.id, e.value);
    if (const std::string shown = as_replayed(sample.phase); phase != shown) frame.phase = phase = shown;
    if (empty(frame)) frames.erase(sample.time);
  }

  // Whether a key can still come at `time`: a track's next key is one of
  // its pending samples or a later one.
  bool settled(double time) const {
    if (time > last_time) return false;
    return std::all_of(tracks.begin(), tracks.end(), [&](const auto& entry) {
      return entry.second.pending.empty() || time < entry.second.pending.front().time;
    });
  }
};

Recorder::Recorder(std::string path, Settings settings)
    : path_(std::move(path)), settings_(std::move(settings)), state_(std::make_unique<State>()) {
  state_->head.description = settings_.description;
  state_->head.sea_level_pressure = settings_.sea_level_pressure;
  check_target(path_);
  // The folder takes a new file: tried once now, so that a recording that
  // cannot be written is refused before the panel flies.
  std::string temporary;
  ::close(open_temporary(path_, &temporary));
  ::unlink(temporary.c_str());
  // Written as any new file of this user's is (the mask read by setting a
  // stricter one for a moment: a file another thread makes meanwhile is
  // only the more private).
  const mode_t mask = ::umask(077);
  ::umask(mask);
  mode_ = 0644 & ~mask;
  last_flush_ = std::chrono::steady_clock::now();
}

Recorder::~Recorder() {
  try {
    if (dirty_) flush();
  } catch (const RecordError&) {
    // Nothing to tell it to: a caller that wants to know flushes first.
  }
}

double Recorder::seconds() const { return open_ ? open_->time : state_->last_time; }

void Recorder::add(double time, const std::map<uint32_t, double>& tokens, const std::vector<KeyEvent>& events,
                   const std::string& phase) {
  if (full_) return;
  if (!std::isfinite(time) || time < 0) time = open_ ? open_->time : 0;  // no time of its own: the last
  if (open_ && !(time > open_->time)) {
    // The same instant again (paused): one sample, the last values standing.
    for (const auto& [token, value] : tokens) open_->tokens[token] = value;
    open_->events.insert(open_->events.end(), events.begin(), events.end());
    open_->phase = phase;
  } else if (time > kLongestRecording) {
    full_ = true;
  } else {
    if (open_) {
      state_->take(*open_);
      settle();
    }
    open_ = std::make_unique<Sample>(Sample{time, tokens, events, phase});
  }
  dirty_ = true;
  const auto now = std::chrono::steady_clock::now();
  if (full_ || std::chrono::duration<double>(now - last_flush_).count() >= settings_.flush_seconds) flush();
}

void Recorder::settle() {
  auto& frames = state_->frames;
  while (!frames.empty() && state_->settled(frames.begin()->first)) {
    body_ += keyframe_text(frames.begin()->second, body_.empty());
    frames.erase(frames.begin());
  }
}

void Recorder::flush() {
  last_flush_ = std::chrono::steady_clock::now();
  if (!open_ && !state_->started) return;  // nothing recorded yet
  // The file as it would end now: what is settled, then each track's newest
  // sample as its last key.
  State now = *state_;
  if (open_) now.take(*open_);
  for (const auto& [token, track] : now.tracks) {
    for (const Key& key : track.ending())
      frame_at(now.frames, key.time).tokens.emplace_back(token, key.value);
  }
  std::string text = head_text(now.head) + body_;
  bool first = body_.empty();
  for (const auto& [time, frame] : now.frames) {
    text += keyframe_text(frame, first);
    first = false;
  }
  if (first) text += keyframe_text(Keyframe{}, true);  // the reader wants one keyframe at least
  // The last update stands for as long as the one before it did; then the
  // flight starts over.
  text += tail_text(std::clamp(now.last_time + now.period, 1.0, kLongestRecording));
  write_whole(path_, text, mode_);
  dirty_ = false;
  if (text.size() > kFullAt) full_ = true;
}

}  // namespace host::flight
