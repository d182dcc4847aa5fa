/*
 * Packs the pictures a page lacks into one binary frame, and splits such a frame again.
 * picture_frame walks the page's places, writes a JSON entry for each picture whose version
 * differs from the page's and collects its bytes in the same order; prefixed then joins the two
 * lengths, the head and the bytes. read_frame undoes this and leaves the head's JSON unparsed.
 */
#include "host/live/picture_frames.h"

#include "support/json/json_text.h"

namespace host::live {

namespace {

// Most significant byte first: 258 goes out as 0, 0, 1, 2.
void append_length(std::string& out, size_t length) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((length >> shift) & 0xFF);
}

// The caller makes sure that four bytes lie at `at`; without the cast a byte above 127 could be
// sign-extended and spoil the higher ones.
uint32_t length_at(std::string_view bytes, size_t at) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4; ++i) n = n << 8 | static_cast<unsigned char>(bytes[at + i]);
  return n;
}

// The frame of `head` and the pictures' bytes `body`, one after another,
// each copied once. Both lengths fit in 32 bits: the pictures of a window
// are bounded by kMaxPanelPixels (64 MB of pixels, less once compressed).
std::string prefixed(const std::string& head, const std::vector<const std::string*>& body) {
  size_t body_size = 0;
  for (const std::string* bytes : body) body_size += bytes->size();
  std::string frame;
  frame.reserve(kFramePrefixBytes + head.size() + body_size);
  append_length(frame, head.size());
  append_length(frame, body_size);
  frame += head;
  for (const std::string* bytes : body) frame += *bytes;
  return frame;
}

}  // namespace

std::string picture_frame(std::string_view head_members, const std::vector<PictureVersion>& pictures,
                          const std::vector<int>& places, std::vector<uint64_t>* versions) {
  std::string head = "{";
  head.append(head_members);
  head += std::string(head_members.empty() ? "" : ", ") + "\"layers\": [";
  // Pointers only: the strings must stay alive until prefixed has copied them.
  std::vector<const std::string*> body;
  bool first = true;
  for (const int id : places) {
    if (id < 0 || size_t(id) >= pictures.size() || size_t(id) >= versions->size()) continue;
    const PictureVersion& image = pictures[size_t(id)];
    // A reference into the page's versions: with 4 held and 5 current a patch will do, with 3 the
    // whole picture goes.
    uint64_t& has = (*versions)[size_t(id)];
    if (!image.picture || image.version == has) continue;
    // A page that has the picture before takes only what changed.
    const bool patch = image.patch && has + 1 == image.version;
    has = image.version;
    const std::string* bytes = nullptr;
    try {
      bytes = patch ? &image.patch->bytes : &image.picture->encoded();
    } catch (const std::exception&) {
      continue;  // not encodable: the page keeps what it has
    }
    const int width = patch ? image.patch->width : image.picture->width();
    const int height = patch ? image.patch->height : image.picture->height();
    head += std::string(first ? "" : ", ") + "{\"id\": " + std::to_string(id) +
            ", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
            ", \"bytes\": " + std::to_string(bytes->size());
    if (patch) {
      head += ", \"pieces\": [";
      // Six numbers a piece in one flat list, so two pieces give twelve; only the very first goes
      // without a comma.
      const char* comma = "";
      for (const PicturePatch::Piece& p : image.patch->pieces) {
        for (const int n : {p.x, p.y, p.width, p.height, p.from_x, p.from_y}) {
          head += comma + std::to_string(n);
          comma = ",";
        }
      }
      head += "]";
    } else {
      head += ", \"scale\": " + json_number(image.scale) + ", \"left\": " + std::to_string(image.left) +
              ", \"top\": " + std::to_string(image.top);
    }
    head += "}";
    body.push_back(bytes);
    first = false;
  }
  return prefixed(head + "]}", body);
}

std::string idle_frame() { return std::string(kFramePrefixBytes, '\0'); }

// The views in `frame` point into `bytes`, which must outlive them.
bool read_frame(std::string_view bytes, Frame* frame, size_t* used) {
  if (bytes.size() < kFramePrefixBytes) return false;
  const size_t head = length_at(bytes, 0), body = length_at(bytes, 4);
  // The subtraction needs the check above: an unsigned size below 8 would wrap.
  if (bytes.size() - kFramePrefixBytes < head + body) return false;
  frame->head = bytes.substr(kFramePrefixBytes, head);
  frame->body = bytes.substr(kFramePrefixBytes + head, body);
  *used = kFramePrefixBytes + head + body;
  return true;
}

}  // namespace host::live
