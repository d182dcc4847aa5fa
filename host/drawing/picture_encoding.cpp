#include "host/drawing/picture_encoding.h"

#include <libdeflate.h>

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
  libdeflate_compressor* c = compressor();
  const size_t size = picture_bytes(width, height);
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
