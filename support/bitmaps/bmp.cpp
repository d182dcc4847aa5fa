/*
 * Converts between BMP files and an Image in memory, and between a bitmap list and its text file.
 * An Image holds its rows from the top down, while write_bmp stores them from the bottom up and
 * read_bmp accepts both orders. The readers load a size-limited file whole and check its fields
 * before using them as sizes or offsets. Problems they detect are thrown as BmpError with the path
 * in front.
 */
#include "support/bitmaps/bmp.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/files/bounded_file.h"
#include "support/text/excerpt.h"

namespace art {
namespace {

// The field offsets in read_bmp count from the start of the file, so they include these 14 bytes:
// the width at 18 is byte 4 of the info header.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderMin = 40;

// Reads a little-endian value without a bounds check, so the caller must know that `at` + 3 lies
// inside the data. The top byte is made unsigned before the shift because 128 or more would
// otherwise run into the sign bit of an int.
uint32_t u32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
uint16_t u16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

// Appends the low byte first, whatever the byte order of the machine: 54 becomes 36 00 00 00 in
// hex.
void put32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(static_cast<uint8_t>(v));
  d.push_back(static_cast<uint8_t>(v >> 8));
}

// BMP rows are padded to a multiple of four bytes. At 8 bits a width of 67 gives (536 + 31) / 32 =
// 17 words, or 68 bytes; at 24 bits a width of 14 needs 42 bytes and takes 44.
size_t row_stride(int width, int bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

// The whole of `text` as a number in `base`, or false.
template <typename T>
bool whole_number(const std::string& text, int base, T* value) {
  const char* end = text.data() + text.size();
  // from_chars stops at the first character that does not fit, so comparing `at` with the end is
  // what rejects "12x". It skips no leading spaces and accepts no "0x" prefix.
  const auto [at, error] = std::from_chars(text.data(), end, *value, base);
  return error == std::errc() && at == end && !text.empty();
}

// A folder, a device or a pipe where a file should be is refused before it
// is read: reading a folder fails inside the stream library, a pipe may
// never end.
}  // namespace

void write_bitmap_list(const std::string& path, const BitmapList& list) {
  std::ofstream out(path, std::ios::trunc);
  out << "# The bitmaps this module's art program drew: id, width, height, bits per pixel\n";
  for (const auto& [id, size] : list) {
    const std::string name = bitmap_file_name(id);
    // Cuts ".bmp" off the file name, so 0x4000 is written in the prefixed form that
    // read_bitmap_list requires.
    out << name.substr(0, name.size() - 4) << ' ' << size.width << ' ' << size.height << ' ' << size.bits
        << '\n';
  }
  // Buffered text may reach the disk only here, so the stream is tested after the flush; the
  // destructor would drop a late error silently. The same test catches a file that could not be
  // opened.
  out.flush();
  if (!out) throw BmpError(path + ": cannot write the bitmap list");
}

// Accepts four fields to a line and throws at the first bad one, so the caller gets a complete
// list or none.
BitmapList read_bitmap_list(const std::string& path) {
  std::string bytes, why;
  if (!host::read_bounded_file(path, kMaxBitmapListSize, &bytes, &why, host::FileKinds::kRegularOnly))
    throw BmpError(path + ": cannot read the bitmap list (" + why + ")");
  std::istringstream in(bytes);
  BitmapList list;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    // The word split below would skip the carriage return anyway; removing it keeps it out of the
    // line quoted in an error.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // Blank lines and comments are skipped but still counted, so the number in a message matches
    // the line in the file.
    if (fields.empty() || fields[0][0] == '#') continue;
    auto fail = [&](const std::string& why) {
      return BmpError(path + ":" + std::to_string(number) + ": " + why);
    };
    uint32_t id = 0;
    BitmapSize size;
    const bool hex = fields[0].size() > 2 && (fields[0].starts_with("0x") || fields[0].starts_with("0X"));
    // The field count is tested first because the later terms index up to fields[3], and `hex`
    // comes before the substr that drops the prefix.
    if (fields.size() != 4 || !hex || !whole_number(fields[0].substr(2), 16, &id) ||
        !whole_number(fields[1], 10, &size.width) || !whole_number(fields[2], 10, &size.height) ||
        !whole_number(fields[3], 10, &size.bits))
      throw fail("expected \"0xNNNN width height bits\", got \"" + host::excerpt(text) + "\"");
    if (size.width <= 0 || size.height <= 0 || size.width > kMaxBitmapSide || size.height > kMaxBitmapSide)
      throw fail("bad bitmap size " + host::excerpt(fields[1], 20) + "x" + host::excerpt(fields[2], 20));
    if (size.bits != 8 && size.bits != 24)
      throw fail(host::excerpt(fields[3], 20) + " bits per pixel; bitmaps are 8 or 24");
    // Duplicates are found by value, not by spelling: "0x4000" and "0X4000" are the same id.
    if (!list.emplace(id, size).second) throw fail(bitmap_file_name(id) + " is listed twice");
  }
  return list;
}

// Pads the id to at least four lower-case hex digits; a full 32-bit id takes eight and still fits
// the buffer.
std::string bitmap_file_name(uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "0x%04x.bmp", id);
  return name;
}

Image read_bmp(const std::string& path) {
  std::string bytes, why;
  if (!host::read_bounded_file(path, kMaxBitmapFileSize, &bytes, &why, host::FileKinds::kRegularOnly))
    throw BmpError(path + ": cannot read the bitmap file (" + why + ")");
  // Copied to unsigned bytes because a plain char may be negative, which would spoil the shifts
  // and the palette indices.
  const std::vector<uint8_t> d(bytes.begin(), bytes.end());
  auto fail = [&](const std::string& why) { return BmpError(path + ": " + why); };
  // These 54 bytes cover the header fields read below, the last of which ends at byte 50. A short
  // file is called truncated unless its first two bytes already rule out a BMP.
  if (d.size() < kFileHeaderSize + kInfoHeaderMin) {
    if (d.size() >= 2 && (d[0] != 'B' || d[1] != 'M')) throw fail("not a BMP file");
    throw fail("truncated BMP file (" + std::to_string(d.size()) + " bytes)");
  }
  if (d[0] != 'B' || d[1] != 'M') throw fail("not a BMP file");
  const uint32_t data_offset = u32(d, 10);
  const uint32_t info_size = u32(d, 14);
  // Longer headers pass, since they begin with the same 40 bytes; the palette is then looked for
  // after `info_size` bytes.
  if (info_size < kInfoHeaderMin)
    throw fail("unsupported BMP header (" + std::to_string(info_size) + " bytes)");
  const int32_t width = static_cast<int32_t>(u32(d, 18));
  const int32_t raw_height = static_cast<int32_t>(u32(d, 22));
  const uint16_t bits = u16(d, 28);
  const uint32_t compression = u32(d, 30);
  const uint32_t colours_used = u32(d, 46);
  if (bits != 8 && bits != 24)
    throw fail(std::to_string(bits) + "-bit BMP; only 8-bit palette and 24-bit are used");
  if (compression != 0) throw fail("compressed BMP; only uncompressed bitmaps are used");
  const bool top_down = raw_height < 0;
  // Negated in 64 bits because the lowest 32-bit value has no positive counterpart.
  const int64_t height = top_down ? -static_cast<int64_t>(raw_height) : raw_height;
  // Has to come before the stride and the pixel buffer are computed from these sides.
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
    throw fail("bad BMP size " + std::to_string(width) + "x" + std::to_string(height));

  Image image;
  image.width = width;
  image.height = static_cast<int>(height);
  image.bits = bits;
  if (bits == 8) {
    // Zero in this field stands for the full palette of an 8-bit bitmap.
    const uint32_t count = colours_used == 0 ? 256 : colours_used;
    if (count > 256) throw fail("BMP palette of " + std::to_string(count) + " colours");
    const size_t at = kFileHeaderSize + info_size;
    if (at + 4 * static_cast<size_t>(count) > d.size()) throw fail("truncated BMP palette");
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = at + 4 * static_cast<size_t>(i);
      // Palette entries are stored as blue, green, red and a spare byte, hence the reversed order.
      image.palette.push_back({d[entry + 2], d[entry + 1], d[entry]});
    }
  }
  const size_t stride = row_stride(width, bits);
  // The last row counts without its padding, so a file that ends right after its last pixel is
  // accepted. For 67 x 27 at 8 bits that is 68 * 26 + 67 = 1835 bytes from the data offset.
  const size_t needed =
      static_cast<size_t>(data_offset) + stride * (image.height - 1) + static_cast<size_t>(width) * bits / 8;
  if (data_offset > d.size() || needed > d.size())
    throw fail("truncated BMP pixel data (" + std::to_string(d.size()) + " bytes, " + std::to_string(width) +
               "x" + std::to_string(image.height) + " needs " + std::to_string(needed) + ")");

  image.pixels.resize(static_cast<size_t>(width) * image.height);
  if (bits == 8) image.indices.resize(image.pixels.size());
  for (int y = 0; y < image.height; ++y) {
    // In a bottom-up file of 27 rows, the top row of the image is file row 26.
    const int file_row = top_down ? y : image.height - 1 - y;
    const size_t row = data_offset + stride * file_row;
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      if (bits == 8) {
        const uint8_t index = d[row + x];
        // A palette may have fewer than 256 entries: with 16, index 16 is refused here instead of
        // reading past the end.
        if (index >= image.palette.size())
          throw fail("pixel " + std::to_string(x) + "," + std::to_string(y) + " uses palette entry " +
                     std::to_string(index) + " of " + std::to_string(image.palette.size()));
        // An 8-bit image keeps both index and colour: callers can compare pixels at either depth,
        // and write_bmp needs the indices.
        image.indices[i] = index;
        image.pixels[i] = image.palette[index];
      } else {
        const size_t pixel = row + 3 * static_cast<size_t>(x);
        image.pixels[i] = {d[pixel + 2], d[pixel + 1], d[pixel]};
      }
    }
  }
  return image;
}

// Checks the image before opening the file, so a refused image leaves an existing file untouched.
// At 8 bits the pixels come from `indices` and `palette` alone; a change to `pixels` is not
// written.
void write_bmp(const std::string& path, const Image& image) {
  const int bits = image.bits;
  const size_t count = static_cast<size_t>(image.width) * image.height;
  if (bits != 8 && bits != 24) throw BmpError(path + ": cannot write a " + std::to_string(bits) + "-bit BMP");
  if (image.width <= 0 || image.height <= 0) throw BmpError(path + ": empty bitmap");
  if (bits == 8 && (image.palette.empty() || image.palette.size() > 256 || image.indices.size() != count))
    throw BmpError(path + ": 8-bit bitmap needs a palette of 1 to 256 colours and one index per pixel");
  if (bits == 24 && image.pixels.size() != count)
    throw BmpError(path + ": 24-bit bitmap needs one colour per pixel");

  const size_t stride = row_stride(image.width, bits);
  const size_t palette_bytes = bits == 8 ? 4 * image.palette.size() : 0;
  // With 256 colours the pixels start at 14 + 40 + 1024 = 1078, and a 67 x 27 bitmap at 8 bits
  // makes a file of 1078 + 68 * 27 = 2914 bytes.
  const size_t offset = kFileHeaderSize + kInfoHeaderMin + palette_bytes;
  const size_t file_size = offset + stride * image.height;
  std::vector<uint8_t> d;
  d.reserve(file_size);
  d.push_back('B');
  d.push_back('M');
  put32(d, static_cast<uint32_t>(file_size));
  put32(d, 0);
  put32(d, static_cast<uint32_t>(offset));
  put32(d, kInfoHeaderMin);
  put32(d, static_cast<uint32_t>(image.width));
  put32(d, static_cast<uint32_t>(image.height));  // positive: bottom-up rows
  put16(d, 1);
  put16(d, static_cast<uint16_t>(bits));
  put32(d, 0);  // uncompressed
  put32(d, static_cast<uint32_t>(stride * image.height));
  put32(d, 2835);  // 72 dpi
  put32(d, 2835);
  put32(d, bits == 8 ? static_cast<uint32_t>(image.palette.size()) : 0);
  put32(d, 0);
  for (const Rgb& c : image.palette) {
    d.push_back(c.b);
    d.push_back(c.g);
    d.push_back(c.r);
    d.push_back(0);
  }
  // Starts with the bottom row, as the positive height in the header promises, and fills up to the
  // stride with zeros after the pixels of a row.
  for (int y = image.height - 1; y >= 0; --y) {
    const size_t start = d.size();
    for (int x = 0; x < image.width; ++x) {
      const size_t i = static_cast<size_t>(y) * image.width + x;
      if (bits == 8) {
        d.push_back(image.indices[i]);
      } else {
        d.push_back(image.pixels[i].b);
        d.push_back(image.pixels[i].g);
        d.push_back(image.pixels[i].r);
      }
    }
    while (d.size() - start < stride) d.push_back(0);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw BmpError(path + ": cannot write bitmap file");
  out.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  if (!out) throw BmpError(path + ": cannot write bitmap file");
}

}  // namespace art
