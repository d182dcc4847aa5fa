#include "host/drawing/picture_encoding.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace host {

namespace {

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The fastest level: pictures are encoded many times a second, and at
// higher levels the time grows far faster than the bytes shrink.
constexpr int kLevel = 1;

// A compressor per thread, made once: making one allocates several hundred
// kilobytes.
libdeflate_compressor* compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> made(
      libdeflate_alloc_compressor(kLevel));
  if (!made) throw std::runtime_error("deflate_picture: cannot make a compressor");
  return made.get();
}

size_t picture_bytes(int width, int height) {
  if (width < 0 || height < 0) throw std::runtime_error("picture: negative size");
  return size_t(width) * size_t(height) * 4;
}

// Pictures up to this size are converted whole and compressed by
// libdeflate at once; a larger one (a gauge placed near the panel's limit)
// would take twice its size again to do so, and is compressed by zlib as it
// is converted, a row at a time, into the same raw deflate.
constexpr size_t kWholeBytes = size_t(16) << 20;

std::string deflate_by_rows(int width, int height, const PictureRows& rows) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflate_picture: cannot start zlib");
  std::vector<unsigned char> line(size_t(width) * 4), chunk(size_t(1) << 16);
  std::string out;
  int status = Z_OK;
  for (int y = 0; y <= height && status == Z_OK; ++y) {
    const bool last = y == height;
    if (!last) to_straight_rgba(rows(y), width, line.data());
    z.next_in = last ? nullptr : line.data();
    z.avail_in = last ? 0 : uInt(line.size());
    do {
      z.next_out = chunk.data();
      z.avail_out = uInt(chunk.size());
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_BUF_ERROR) status = Z_OK;  // no room was left last time: nothing lost
      out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    } while (z.avail_out == 0 && status == Z_OK);
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate_picture: cannot compress the picture");
  return out;
}

}  // namespace

void to_straight_rgba(const unsigned char* argb, int width, unsigned char* rgba) {
  const auto* row = reinterpret_cast<const uint32_t*>(argb);
  for (int x = 0; x < width; ++x, rgba += 4) {
    const uint32_t p = row[x];
    const uint32_t a = p >> 24;
    uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    if (a != 0 && a != 255) {
      // A colour above its alpha is not premultiplied: it is taken as the most.
      r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
      g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
      b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
    }
    rgba[0] = static_cast<unsigned char>(r);
    rgba[1] = static_cast<unsigned char>(g);
    rgba[2] = static_cast<unsigned char>(b);
    rgba[3] = static_cast<unsigned char>(a);
  }
}

std::string deflate_picture(int width, int height, const PictureRows& rows) {
  // libdeflate compresses whole buffers: the rows are converted into one and
  // compressed into another, both kept per thread up to kKeptBytes (a
  // patch's, so that an update allocates neither), larger ones made for the
  // picture alone. What is returned is a copy of the compressed bytes only.
  constexpr size_t kKeptBytes = size_t(1) << 20;
  thread_local std::vector<unsigned char> kept_straight, kept_compressed;
  std::vector<unsigned char> own_straight, own_compressed;
  const size_t size = picture_bytes(width, height);
  if (size > kWholeBytes) return deflate_by_rows(width, height, rows);
  libdeflate_compressor* c = compressor();
  const size_t bound = libdeflate_deflate_compress_bound(c, size);
  std::vector<unsigned char>& straight = size <= kKeptBytes ? kept_straight : own_straight;
  std::vector<unsigned char>& compressed = bound <= kKeptBytes ? kept_compressed : own_compressed;
  straight.resize(size);
  compressed.resize(bound);
  for (int y = 0; y < height; ++y)
    to_straight_rgba(rows(y), width, straight.data() + size_t(y) * size_t(width) * 4);
  const size_t written = libdeflate_deflate_compress(c, straight.data(), size, compressed.data(), bound);
  if (written == 0) throw std::runtime_error("deflate_picture: cannot compress the picture");
  return {reinterpret_cast<const char*>(compressed.data()), written};
}

std::vector<unsigned char> inflate_picture(std::string_view bytes, int width, int height) {
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
  if (!d) throw std::runtime_error("inflate_picture: cannot make a decompressor");
  std::vector<unsigned char> pixels(picture_bytes(width, height));
  // Exactly the picture's bytes, neither fewer nor more.
  const libdeflate_result result = libdeflate_deflate_decompress(d.get(), bytes.data(), bytes.size(),
                                                                 pixels.data(), pixels.size(), nullptr);
  if (result != LIBDEFLATE_SUCCESS) throw std::runtime_error("inflate_picture: not a picture of that size");
  return pixels;
}

}  // namespace host
