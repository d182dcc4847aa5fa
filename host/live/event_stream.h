// One page's event stream: what the page has of its window, and the next
// message for it. A message goes out at each update that drew the window
// for the page (the pictures that changed since it was last sent, the
// state, the key events and reload notices since), as a binary frame
// (picture_frames.h); with no news, an empty frame every kIdleComment keeps
// the connection alive. No sockets here: the
// server hands each message to the library as it asks for more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/live/live.h"
#include "host/core/clock.h"

namespace host::live {

struct EventStream {
  std::vector<int> places;         // the window's placed gauges
  std::vector<uint64_t> versions;  // by placed gauge id, the picture the page has
  uint64_t frame = 0;              // of the snapshot last sent
  uint64_t last_event = 0;
  uint64_t last_notice = 0;
  uint64_t view = 0;  // the page's view of its window (Session::watch)
  bool first = true;
  // The page had the key events up to last_event before this stream (it
  // opened it again at another scale): those after it are sent, not only
  // those from now on.
  bool events_known = false;
  Clock::time_point last_sent;
  std::string pending;  // the rest of a message the library has not yet taken
  size_t sent = 0;
};

// A page that had the key events up to `sequence` before (a stream of its
// at another scale): `stream` goes on from there, while `snap` (the newest
// at its start) still holds them; else it begins from now, as for a new
// page (a server started again numbers its events from 1 again).
void continue_events(EventStream& stream, const Snapshot& snap, uint64_t sequence);

// The next message for `stream` from `snap`: the pictures that changed since
// it was last sent, the state, and the key events and notices since.
std::string frame_message(EventStream& stream, const Snapshot& snap);

// Makes the next message `stream` sends, once what was pending is all
// taken, from `snap` at `now`: the update's, or the empty frame. False
// when there is nothing to send yet (the stream waits for an update).
bool next_message(EventStream& stream, const Snapshot& snap, Clock::time_point now);

// Copies up to `size` bytes of the pending message to `buffer`; how many.
size_t take_message(EventStream& stream, char* buffer, size_t size);

}  // namespace host::live
