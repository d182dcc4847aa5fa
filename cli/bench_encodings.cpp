// The candidates for the pictures a page is sent, on the pictures of the
// default flight: the PNG the viewer sent before (libpng at zlib's level 1,
// run-length matching, the Up filter), PNG written through libdeflate
// (level 1, no filter), raw deflate of the premultiplied pixels as drawn,
// raw deflate of straight RGBA (what the viewer sends, deflate_picture) and
// QOI. Only the one sent lives in the host; the others are written here.
#include "cli/bench_encodings.h"

#include <libdeflate.h>

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "cli/bench_viewer.h"
#include "cli/median.h"
#include "host/aircraft/default_flight.h"
#include "host/drawing/picture_encoding.h"
#include "host/drawing/png_writer.h"
#include "host/live/gauge_picture.h"
#include "host/live/live.h"
#include "host/sources/flight_source.h"

namespace cli {
namespace {

// A picture to encode: premultiplied ARGB32 rows.
struct Picture {
  int width = 0, height = 0;
  host::PictureRows rows;
};

// What one layer's patch packs, copied out of its new picture as the viewer
// packed it (gauge_picture.cpp), rows of `width` pixels.
struct Packed {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  Picture picture() const {
    return {width, height, [this](int y) { return pixels.data() + size_t(y) * size_t(width) * 4; }};
  }
};

Packed packed_patch(const host::live::PictureVersion& image) {
  const host::live::PicturePatch& patch = *image.patch;
  Packed packed{patch.width, patch.height, {}};
  packed.pixels.assign(size_t(patch.width) * size_t(patch.height) * 4, 0);
  for (const host::live::PicturePatch::Piece& p : patch.pieces) {
    for (int row = 0; row < p.height; ++row)
      std::memcpy(
          packed.pixels.data() + (size_t(p.from_y + row) * size_t(patch.width) + size_t(p.from_x)) * 4,
          image.picture->row(p.y + row) + size_t(p.x) * 4, size_t(p.width) * 4);
  }
  return packed;
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
libdeflate_compressor* fastest() {
  static const std::unique_ptr<libdeflate_compressor, FreeCompressor> made(libdeflate_alloc_compressor(1));
  return made.get();
}

// The rows one after another, each through `convert` (which writes `width`
// pixels' bytes), `lead` bytes before each (PNG's filter byte).
template <typename Convert>
std::vector<unsigned char> contiguous(const Picture& p, size_t lead, Convert convert) {
  const size_t line = lead + size_t(p.width) * 4;
  std::vector<unsigned char> out(line * size_t(p.height), 0);
  for (int y = 0; y < p.height; ++y) convert(p.rows(y), p.width, out.data() + size_t(y) * line + lead);
  return out;
}

void copy_row(const unsigned char* argb, int width, unsigned char* out) {
  std::memcpy(out, argb, size_t(width) * 4);
}

size_t raw_deflate(const std::vector<unsigned char>& bytes, std::string* out) {
  out->resize(libdeflate_deflate_compress_bound(fastest(), bytes.size()));
  return libdeflate_deflate_compress(fastest(), bytes.data(), bytes.size(), out->data(), out->size());
}

// PNG chunks, their CRC by libdeflate.
void append_u32(std::string& out, uint32_t n) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(n >> shift & 0xFF);
}
void append_chunk(std::string& out, const char* type, const unsigned char* data, size_t size) {
  append_u32(out, uint32_t(size));
  const size_t start = out.size();
  out.append(type, 4).append(reinterpret_cast<const char*>(data), size);
  append_u32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

size_t png_by_libdeflate(const Picture& p) {
  const std::vector<unsigned char> filtered = contiguous(p, 1, host::to_straight_rgba);  // filter 0: none
  std::vector<unsigned char> zlib(libdeflate_zlib_compress_bound(fastest(), filtered.size()));
  const size_t size =
      libdeflate_zlib_compress(fastest(), filtered.data(), filtered.size(), zlib.data(), zlib.size());
  std::string png("\x89PNG\r\n\x1a\n", 8);
  unsigned char header[13] = {};
  for (int i = 0; i < 4; ++i)
    header[i] = uint8_t(uint32_t(p.width) >> (24 - 8 * i)),
    header[4 + i] = uint8_t(uint32_t(p.height) >> (24 - 8 * i));
  header[8] = 8;  // bits a channel
  header[9] = 6;  // RGBA
  append_chunk(png, "IHDR", header, sizeof header);
  append_chunk(png, "IDAT", zlib.data(), size);
  append_chunk(png, "IEND", nullptr, 0);
  return png.size();
}

size_t qoi(const Picture& p) {
  const std::vector<unsigned char> rgba = contiguous(p, 0, host::to_straight_rgba);
  const qoi_desc desc{unsigned(p.width), unsigned(p.height), 4, QOI_SRGB};
  int size = 0;
  void* bytes = qoi_encode(rgba.data(), &desc, &size);
  std::free(bytes);
  return bytes != nullptr ? size_t(size) : 0;
}

struct Encoding {
  const char* name;
  size_t (*encode)(const Picture&);  // the bytes it came to; 0 when it failed
};
constexpr Encoding kEncodings[] = {
    {"PNG libpng (before)",
     [](const Picture& p) { return host::encode_png(p.width, p.height, p.rows).size(); }},
    {"PNG libdeflate", png_by_libdeflate},
    {"deflate premultiplied",
     [](const Picture& p) {
       std::string out;
       return raw_deflate(contiguous(p, 0, copy_row), &out);
     }},
    {"deflate RGBA (sent)",
     [](const Picture& p) { return host::deflate_picture(p.width, p.height, p.rows).size(); }},
    {"QOI", qoi},
};

// A page's view of the panel's first window on `screen` through the
// default flight from its lift-off: the packed patches of each of `frames`
// updates that changed the window, and its whole pictures at the last.
struct Pictures {
  std::vector<std::vector<Packed>> updates;
  std::vector<std::shared_ptr<const host::live::GaugePicture>> whole;
};

Pictures fly(const std::string& gauges_dir, const host::Layout& layout, int frames, ViewerScreen screen) {
  host::live::Options options;
  options.host.gauges_dir = gauges_dir;
  options.layout = layout;
  options.source = std::make_unique<host::FlightSource>(host::flight::default_flight());
  options.rate = ViewerFigures::kRate;
  host::live::Session session(std::move(options));
  const uint64_t view = session.watch(0, page_scale(layout.windows.front(), screen));
  session.speed(64);
  while (session.snapshot() == nullptr || session.snapshot()->source.time < kViewerFlightStart)
    session.step();
  session.speed(1);
  session.step();
  Pictures pictures;
  std::vector<uint64_t> had;
  for (const auto& image : session.snapshot()->pictures) had.push_back(image.version);
  // The updates that changed something, at most a few times as many steps
  // (an update may come out the same as the one before).
  for (int step = 0; pictures.updates.size() < size_t(frames) && step < 4 * frames + 30; ++step) {
    session.step();
    const auto snap = session.snapshot();
    std::vector<Packed> update;
    for (size_t id = 0; id < snap->pictures.size(); ++id) {
      const host::live::PictureVersion& image = snap->pictures[id];
      if (image.patch && image.version == had[id] + 1) update.push_back(packed_patch(image));
      had[id] = image.version;
    }
    if (!update.empty()) pictures.updates.push_back(std::move(update));
  }
  for (const auto& image : session.snapshot()->pictures)
    if (image.picture) pictures.whole.push_back(image.picture);
  session.forget(view);
  return pictures;
}

// Each encoding of `sets` (the pictures of one sample each): the median time
// of a sample and its median bytes.
void time_sets(const std::string& what, const std::vector<std::vector<Picture>>& sets, const CopyFloor& floor,
               std::vector<Figure>* figures) {
  if (sets.empty()) return;
  for (const Encoding& encoding : kEncodings) {
    std::vector<double> seconds, bytes;
    for (const std::vector<Picture>& set : sets) {
      const Clock::time_point start = Clock::now();
      size_t total = 0;
      for (const Picture& p : set) total += encoding.encode(p);
      seconds.push_back(seconds_since(start));
      bytes.push_back(double(total));
    }
    Figure figure{"encoding", what + ": " + encoding.name, median(seconds), floor.seconds, floor.name};
    figure.bytes = median(bytes);
    figures->push_back(figure);
  }
}

}  // namespace

void time_encodings(const std::string& gauges_dir, const host::Layout& layout, int frames,
                    const CopyFloor& floor, std::vector<Figure>* figures) {
  const int updates = std::min(frames, 100);
  for (const ViewerScreen& screen : {ViewerScreen{3840, 2160}, ViewerScreen{1920, 1080}}) {
    const Pictures flown = fly(gauges_dir, layout, updates, screen);
    const std::string at = screen.width == 3840 ? "4K" : "1080";
    std::vector<std::vector<Picture>> sets;
    for (const std::vector<Packed>& update : flown.updates) {
      sets.emplace_back();
      for (const Packed& p : update) sets.back().push_back(p.picture());
    }
    time_sets(at + " update", sets, floor, figures);
    if (screen.width != 3840) continue;
    // The whole window as a page opening it gets it, a few times over.
    std::vector<Picture> whole;
    for (const auto& picture : flown.whole)
      whole.push_back({picture->width(), picture->height(), [picture](int y) { return picture->row(y); }});
    time_sets(at + " window", std::vector<std::vector<Picture>>(std::min(updates, 9), whole), floor, figures);
  }
}

}  // namespace cli
