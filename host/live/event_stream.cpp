#include "host/live/event_stream.h"

#include <algorithm>

#include "host/live/json_view.h"
#include "host/live/picture_frames.h"
#include "host/live/server_limits.h"

namespace host::live {

namespace {

// Appends the records of `recent` (oldest first, numbered on) after number
// `*last`, each as `json` writes it, and moves `*last` on. A new page
// (`first`) sees only what comes from now on.
template <typename Record>
void append_since(std::string& message, const std::vector<Record>& recent, bool first, uint64_t* last,
                  view::Json (*json)(const Record&)) {
  bool any = false;
  for (const Record& r : recent) {
    if (first || r.sequence <= *last) continue;
    message += (any ? ", " : "") + view::text(json(r));
    any = true;
  }
  if (!recent.empty()) *last = recent.back().sequence;
}

}  // namespace

void continue_events(EventStream& stream, const Snapshot& snap, uint64_t sequence) {
  const uint64_t newest = snap.events.empty() ? 0 : snap.events.back().sequence;
  if (sequence > newest) return;
  stream.events_known = true;
  stream.last_event = sequence;
}

std::string frame_message(EventStream& stream, const Snapshot& snap) {
  std::string head = "\"state\": " + view::text(view::state(snap)) + ", \"events\": [";
  append_since(head, snap.events, stream.first && !stream.events_known, &stream.last_event, view::event);
  head += "], \"notices\": [";
  append_since(head, snap.notices, stream.first, &stream.last_notice, view::notice);
  head += "]";
  stream.first = false;
  return picture_frame(head, snap.pictures, stream.places, &stream.versions);
}

bool next_message(EventStream& stream, const Snapshot& snap, Clock::time_point now) {
  stream.pending.clear();
  stream.sent = 0;
  // The first message waits for an update that drew the window for this page.
  if (snap.frame != stream.frame && snap.views >= stream.view) {
    stream.frame = snap.frame;
    stream.pending = frame_message(stream, snap);
  } else if (now - stream.last_sent >= kIdleComment) {
    stream.pending = idle_frame();  // keeps the connection alive
  } else {
    return false;
  }
  stream.last_sent = now;
  return true;
}

size_t take_message(EventStream& stream, char* buffer, size_t size) {
  const size_t n = std::min(size, stream.pending.size() - stream.sent);
  stream.pending.copy(buffer, n, stream.sent);
  stream.sent += n;
  return n;
}

}  // namespace host::live
