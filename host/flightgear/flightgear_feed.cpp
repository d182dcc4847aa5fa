#include "host/flightgear/flightgear_feed.h"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace host::flightgear {

const char* state_name(State state) {
  switch (state) {
    case State::kConnecting: return "connecting";
    case State::kLive: return "live";
    case State::kLost: return "lost";
  }
  return "lost";
}

Address parse_feed(const std::string& text) {
  Address address;
  if (text == "flightgear") return address;
  const std::string prefix = "flightgear:";
  const size_t colon = text.rfind(':');
  if (!text.starts_with(prefix) || colon < prefix.size())
    throw std::runtime_error("--feed takes flightgear or flightgear:HOST:PORT, got \"" + text + "\"");
  address.host = text.substr(prefix.size(), colon - prefix.size());
  const std::string port = text.substr(colon + 1);
  int number = 0;
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (address.host.empty() || ec != std::errc() || ptr != port.data() + port.size() || number < 1 ||
      number > 65535)
    throw std::runtime_error("--feed takes flightgear or flightgear:HOST:PORT (port 1 to 65535), got \"" +
                             text + "\"");
  address.port = number;
  return address;
}

// --- Talking to FlightGear ---------------------------------------------------------

namespace {

// Held to a day, and no time at all for NaN, so that a rate of 0 (a period
// without end) never meets the conversion to whole ticks.
Clock::duration seconds(double count) {
  const double held = count > 0 ? std::min(count, 86400.0) : 0.0;
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(held));
}

std::string json_path(const std::string& property) {
  // Property paths are the table's own constants: letters, digits, '-', '_', '/', '[', ']'.
  return "/json" + property;
}

// libcurl's set-up, once for the process, before the first connection.
void initialise_curl() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw std::runtime_error("the FlightGear feed: libcurl cannot start");
}

// One kept-alive HTTP connection to FlightGear (opened again after a failed
// exchange), with kReplyLimits on every reply and an end to any exchange as
// soon as `stopping` is set. libcurl's multi interface lets this thread
// look at the clock and at `stopping` while it waits, whatever the peer does.
// libcurl's own time-outs, on the steady clock, stand behind the deadline
// read from `clock`.
class Connection {
 public:
  struct Reply {
    long status = 0;
    std::string body;
  };

  Connection(const Address& address, const Clock& clock, const std::atomic<bool>& stopping)
      : base_url_("http://" +
                  (address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host) +
                  ":" + std::to_string(address.port)),
        clock_(clock),
        stopping_(stopping),
        multi_(curl_multi_init()),
        easy_(curl_easy_init()),
        // No "Expect: 100-continue" before a larger body (the mirror's program).
        json_headers_(
            curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"), "Expect:")) {
    if (easy_ == nullptr) return;  // every exchange then fails: counted, never thrown on this thread
    const long deadline_ms = long(kReplyLimits.deadline.count());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy_, CURLOPT_PROXY, "");  // FlightGear is reached directly, whatever http_proxy says
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, std::min(1000L, deadline_ms));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, deadline_ms);
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kReplyLimits.body_bytes));
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Connection::take_header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Connection::take_body);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  }
  ~Connection() {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    curl_slist_free_all(json_headers_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // nullopt when no whole reply came within the limits (or the feed stops).
  std::optional<Reply> get(const std::string& path) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, nullptr);
    return exchange(path);
  }
  std::optional<Reply> post(const std::string& path, const std::string& json) {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(json.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, json.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, json_headers_);
    return exchange(path);
  }

 private:
  std::optional<Reply> exchange(const std::string& path) {
    const std::string url = base_url_ + path;
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    body_.clear();
    header_bytes_ = 0;
    if (multi_ == nullptr || easy_ == nullptr || json_headers_ == nullptr ||
        curl_multi_add_handle(multi_, easy_) != CURLM_OK)
      return std::nullopt;
    const auto deadline = clock_.now() + kReplyLimits.deadline;
    CURLcode result = CURLE_OPERATION_TIMEDOUT;  // unless libcurl reports the end
    int running = 1;
    while (!stopping_ && clock_.now() < deadline) {
      if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi_, &queued))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      if (running == 0) break;
      // Short waits, so that the stop signal and the deadline are seen.
      curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
    }
    // Taken off unfinished, the connection is closed: what is left of that
    // reply is never read.
    curl_multi_remove_handle(multi_, easy_);
    if (running != 0 || result != CURLE_OK) return std::nullopt;
    Reply reply;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(body_);
    return reply;
  }

  // libcurl's callbacks: a count other than `size` ends the exchange.
  static size_t take_header(char* /*data*/, size_t one, size_t size, void* self) {
    auto& c = *static_cast<Connection*>(self);
    c.header_bytes_ += one * size;
    return c.header_bytes_ <= kReplyLimits.header_bytes ? one * size : 0;
  }
  static size_t take_body(char* data, size_t one, size_t size, void* self) {
    auto& c = *static_cast<Connection*>(self);
    if (c.body_.size() + one * size > kReplyLimits.body_bytes) return 0;
    c.body_.append(data, one * size);
    return one * size;
  }

  std::string base_url_;
  const Clock& clock_;
  const std::atomic<bool>& stopping_;
  CURLM* multi_;
  CURL* easy_;
  curl_slist* json_headers_;
  std::string body_;  // of the reply under way
  size_t header_bytes_ = 0;
};

// Runs a Nasal program in FlightGear; true when FlightGear took it.
bool run_nasal(Connection& connection, const std::string& script) {
  const nlohmann::json body = {{"name", ""},
                               {"children", {{{"name", "script"}, {"index", 0}, {"value", script}}}}};
  const auto reply = connection.post("/run.cgi?value=nasal", body.dump());
  return reply && reply->status == 200;
}

}  // namespace

// --- The feed's threads -----------------------------------------------------------

Feed::Feed(Address address, double rate, double lost_after, const Clock& clock)
    : address_(std::move(address)), rate_(rate), lost_after_(lost_after), clock_(clock) {}

Feed::~Feed() { stop(); }

void Feed::start() {
  if (reader_.joinable()) return;
  initialise_curl();
  stopping_ = false;
  reader_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "feed-read");  // named for top -H and the CPU figures
    read_loop();
  });
  writer_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "feed-write");
    write_loop();
  });
}

void Feed::stop() {
  stopping_ = true;
  writes_ready_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
}

State Feed::state() const {
  const Clock::duration::rep arrived = line_arrived_.load();
  if (arrived == kNoLineYet) return State::kConnecting;
  const auto age = clock_.now() - Clock::time_point(Clock::duration(arrived));
  return age < std::chrono::duration<double>(lost_after_) ? State::kLive : State::kLost;
}

Counters Feed::counters() const {
  std::lock_guard lock(latest_mutex_);
  return counters_;
}

std::pair<uint64_t, Line> Feed::latest() const {
  std::lock_guard lock(latest_mutex_);
  return {sequence_, latest_};
}

const char* Feed::send(uint32_t event, int32_t) {
  const char* role = command_role(event);
  if (role == nullptr) return nullptr;
  {
    std::lock_guard lock(writes_mutex_);
    // A burst the writer cannot keep up with (FlightGear stopped answering)
    // keeps only the most recent events.
    if (pending_events_.size() >= 256) pending_events_.erase(pending_events_.begin());
    pending_events_.push_back(event);
  }
  writes_ready_.notify_one();
  return role;
}

void Feed::read_loop() {
  Connection connection(address_, clock_, stopping_);
  const Clock::duration period = seconds(1.0 / rate_);
  const Clock::duration lost_after = seconds(lost_after_);
  auto counter_changed = clock_.now();
  bool installed = false;
  while (!stopping_) {
    const auto started = clock_.now();
    const auto reply = connection.get("/json/sim/panel-feed/line");
    if (!reply) {
      {
        std::lock_guard lock(latest_mutex_);
        ++counters_.failures;
      }
      // No whole answer: a fresh connection after a pause.
      installed = false;
      clock_.sleep_for(seconds(0.5), stopping_);
      continue;
    }
    if (reply->status == 404 || (!installed && reply->status == 200)) {
      // A FlightGear that does not run the mirror yet (just started, or
      // restarted): give it the program once, then read.
      installed = run_nasal(connection, mirror_script());
      if (!installed) {
        std::lock_guard lock(latest_mutex_);
        ++counters_.failures;
      }
      counter_changed = clock_.now();
    } else if (reply->status == 200) {
      auto parsed = parse_reply(reply->body);
      std::lock_guard lock(latest_mutex_);
      if (!parsed) {
        ++counters_.malformed;
      } else {
        ++counters_.replies;
        if (parsed->first != last_counter_) {
          last_counter_ = parsed->first;
          counter_changed = clock_.now();
          latest_ = std::move(parsed->second);
          ++sequence_;
          line_arrived_ = counter_changed.time_since_epoch().count();
        }
      }
    } else {
      std::lock_guard lock(latest_mutex_);
      ++counters_.malformed;
    }
    // A mirror whose counter stands still (FlightGear reset its Nasal) is
    // given the program again.
    if (installed && clock_.now() - counter_changed > lost_after) installed = false;
    clock_.sleep_until(started + period, stopping_);
  }
}

void Feed::write_loop() {
  Connection connection(address_, clock_, stopping_);
  // What the writer wrote last, per property, used while FlightGear's line
  // may not show it yet: a held trim switch steps from its own last write.
  struct Recent {
    double value;
    Clock::time_point when;
  };
  std::map<std::string, Recent> recent;
  while (!stopping_) {
    std::vector<uint32_t> events;
    {
      std::unique_lock lock(writes_mutex_);
      writes_ready_.wait_for(lock, std::chrono::milliseconds(200),
                             [&] { return stopping_ || !pending_events_.empty(); });
      events.swap(pending_events_);
    }
    for (uint32_t event : events) {
      if (stopping_) return;
      Line line = latest().second;
      const auto now = clock_.now();
      for (const auto& [property, r] : recent) {
        const size_t i = property_index(property);
        if (i < line.size() && now - r.when < std::chrono::seconds(1)) line[i] = r.value;
      }
      for (const Write& w : plan(event, line)) {
        bool ok = false;
        if (w.script.empty()) {
          const nlohmann::json body = {{"value", w.value}};
          const auto reply = connection.post(json_path(w.property), body.dump());
          ok = reply && reply->status == 200;
          // FlightGear's JSON interface writes only properties that exist;
          // Nasal's setprop makes a new one (the path is the table's own).
          if (reply && reply->status == 404)
            ok = run_nasal(connection,
                           "setprop(\"" + w.property + "\", " + nlohmann::json(w.value).dump() + ");");
          if (ok) recent[w.property] = {w.value, clock_.now()};
        } else {
          ok = run_nasal(connection, w.script);
        }
        std::lock_guard lock(latest_mutex_);
        ++(ok ? counters_.writes : counters_.write_failures);
      }
    }
  }
}

}  // namespace host::flightgear