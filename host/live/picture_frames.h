// The frames of a page's picture stream: binary, each a small JSON head and
// the pictures' bytes it describes, so that pictures travel as they were
// encoded, once for every page, and are not turned into text for each.
//
//   4 bytes  the head's length in bytes, H (unsigned, big-endian)
//   4 bytes  the body's length in bytes, B (unsigned, big-endian)
//   H bytes  the head: one JSON object, UTF-8
//   B bytes  the body: each layer's picture bytes, in the order of the
//            head's "layers", one after another
//
// A frame with H = 0 and B = 0 carries nothing: it keeps an idle stream
// alive. Each layer of the head says its "id", the "width" and "height" of
// its picture, and the "bytes" of the body it takes; a whole picture adds
// its "scale", "left" and "top", a patch its "pieces" (for each: x, y,
// width, height in the gauge's picture, then x, y in the patch's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/live/live.h"

namespace host::live {

inline constexpr size_t kFramePrefixBytes = 8;

// The frame for a page that shows the placed gauges `places` and has
// `versions` of their pictures (by placed gauge id, kept up to date here):
// each picture of `pictures` newer than the page's, as the patch from the
// version it has or whole, after the head's other members `head_members`
// (JSON members without braces, such as `"state": {...}`). A picture that
// cannot be encoded is left out, the page keeping what it has.
std::string picture_frame(std::string_view head_members, const std::vector<PictureVersion>& pictures,
                          const std::vector<int>& places, std::vector<uint64_t>* versions);

// The frame that carries nothing.
std::string idle_frame();

// A frame read back: its head's text and its body. False when `bytes` does
// not begin with a whole frame; `*used` is then left alone.
struct Frame {
  std::string_view head, body;
};
bool read_frame(std::string_view bytes, Frame* frame, size_t* used);

}  // namespace host::live
