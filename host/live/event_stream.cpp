#include "host/live/event_stream.h"

#include <algorithm>
#include <exception>

#include "host/live/base64.h"
#include "host/live/json_view.h"
#include "host/live/server_limits.h"
#include "support/json/json_text.h"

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

std::string frame_message(EventStream& stream, const Snapshot& snap) {
  std::string message = "data: {\"state\": " + view::text(view::state(snap)) + ", \"layers\": [";
  bool first = true;
  for (int id : stream.places) {
    const PictureVersion& image = snap.pictures[size_t(id)];
    uint64_t& has = stream.versions[size_t(id)];
    if (!image.picture || image.version == has) continue;
    // A page that has the picture before takes only what changed.
    const bool patch = image.patch && has + 1 == image.version;
    has = image.version;
    try {
      const std::string& png = patch ? image.patch->png : image.picture->png();
      message += (first ? "" : ", ") + std::string("{\"id\": ") + std::to_string(id) + ", \"png\": \"";
      append_base64(png, message);
      message += "\"";
      if (!patch)
        message += ", \"scale\": " + json_number(image.scale) + ", \"left\": " + std::to_string(image.left) +
                   ", \"top\": " + std::to_string(image.top);
      if (patch) {
        // Each piece as x, y, width, height in the gauge's picture, then x, y in the patch's.
        message += ", \"pieces\": [";
        for (const PicturePatch::Piece& p : image.patch->pieces) {
          for (const int n : {p.x, p.y, p.width, p.height, p.from_x, p.from_y})
            message += std::to_string(n) + ",";
        }
        message.back() = ']';
      }
      message += "}";
      first = false;
    } catch (const std::exception&) {
      continue;  // not encodable: the page keeps what it has
    }
  }
  message += "], \"events\": [";
  append_since(message, snap.events, stream.first, &stream.last_event, view::event);
  message += "], \"notices\": [";
  append_since(message, snap.notices, stream.first, &stream.last_notice, view::notice);
  stream.first = false;
  return message + "]}\n\n";
}

bool next_message(EventStream& stream, const Snapshot& snap, ServerTime now) {
  stream.pending.clear();
  stream.sent = 0;
  // The first message waits for an update that drew the window for this page.
  if (snap.frame != stream.frame && snap.views >= stream.view) {
    stream.frame = snap.frame;
    stream.pending = frame_message(stream, snap);
  } else if (now - stream.last_sent >= kIdleComment) {
    stream.pending = ": idle\n\n";  // keeps the connection alive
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
