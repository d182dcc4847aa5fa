// Windows BMP files as the gauge modules ship them: uncompressed, 8-bit
// palette or 24-bit, rows stored bottom-up. Reading accepts exactly those
// (and top-down rows); anything else is refused with a one-line reason.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {

// A bitmap file that is missing, truncated or not a bitmap this panel can
// use. The message is one line and names the file.
struct BmpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Pixels in reading order (top row first, left to right).
struct Image {
  int width = 0;
  int height = 0;
  int bits = 24;                 // 8 or 24: the depth the file has or will have
  std::vector<Rgb> pixels;       // width * height
  std::vector<Rgb> palette;      // 8-bit only: the file's colour table
  std::vector<uint8_t> indices;  // 8-bit only: palette index of each pixel

  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads `path`; throws BmpError.
Image read_bmp(const std::string& path);

// The largest side of a bitmap that is read or listed: Cairo's image limit,
// so that long tape strips fit.
inline constexpr int kMaxBitmapSide = 32767;

// The largest bitmap file and bitmap list read (regular files only): a
// 24-bit bitmap of the 16 Mi pixels a panel places at most fits three
// times, a list of every id many times over.
inline constexpr uint64_t kMaxBitmapFileSize = uint64_t{64} << 20;
inline constexpr uint64_t kMaxBitmapListSize = uint64_t{1} << 20;

// Writes `image` at its depth. For 8 bits `palette` and `indices` must be
// filled (at most 256 entries); for 24 bits `pixels`. Throws BmpError when
// the file cannot be written.
void write_bmp(const std::string& path, const Image& image);

// The file name of bitmap `id` in a module's bitmap folder: "0x" and four
// (or more) lower-case hex digits, then ".bmp", e.g. "0x1100.bmp".
std::string bitmap_file_name(uint32_t id);

// The list of the bitmaps a module's art program wrote, kept beside them as
// gauges/<Module>/bitmaps.txt so that the host can tell a replaced bitmap of
// another size or depth. Plain text: '#' starts a comment line, and each
// other line reads "0x1100 91 65 8" (id, width, height, bits per pixel).
inline constexpr const char* kBitmapListName = "bitmaps.txt";

struct BitmapSize {
  int width = 0;
  int height = 0;
  int bits = 0;
  bool operator==(const BitmapSize&) const = default;
};
using BitmapList = std::map<uint32_t, BitmapSize>;

// Writes `list` to `path` with a comment line saying what it is; throws
// BmpError when the file cannot be written.
void write_bitmap_list(const std::string& path, const BitmapList& list);

// Reads the list at `path`; throws BmpError, as "path:line: reason" for a
// line that does not read as a bitmap.
BitmapList read_bitmap_list(const std::string& path);

}  // namespace art
