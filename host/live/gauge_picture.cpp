#include "host/live/gauge_picture.h"

#include <algorithm>
#include <cstring>

#include "host/drawing/picture_encoding.h"

namespace host::live {

namespace {

// The parts where two pictures of one size differ, looked for in one box
// drawn again: strips of kStripRows rows of it, each cut to the rows that
// changed in it and into runs of the columns that changed (runs closer than
// kRunGap columns join), appended to `parts`. Changes are mostly thin (a
// pointer's edge, a digit), so the pieces hold far fewer pixels than the
// box round them.
struct Changed {
  int x = 0, y = 0, width = 0, height = 0;
};
constexpr int kStripRows = 8;
constexpr int kRunGap = 8;

void changed_parts(const unsigned char* now, const GaugePicture& before, int stride, const PixelBox& box,
                   std::vector<Changed>* parts) {
  const int left = box.x;
  std::vector<char> column(size_t(std::max(0, box.width)));
  for (int strip = box.y; strip < box.y + box.height; strip += kStripRows) {
    const int end = std::min(strip + kStripRows, box.y + box.height);
    int first = -1, last = -1;
    std::fill(column.begin(), column.end(), 0);
    for (int y = strip; y < end; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(now + size_t(y) * size_t(stride)) + left;
      const auto* b = reinterpret_cast<const uint32_t*>(before.row(y)) + left;
      if (std::memcmp(a, b, size_t(box.width) * 4) == 0) continue;
      if (first < 0) first = y;
      last = y;
      for (int x = 0; x < box.width; ++x) column[size_t(x)] |= char(a[x] != b[x]);
    }
    if (first < 0) continue;
    for (int x = 0; x < box.width;) {
      if (!column[size_t(x)]) {
        ++x;
        continue;
      }
      int right = x;
      for (int c = x + 1; c < box.width && c - right <= kRunGap; ++c) {
        if (column[size_t(c)]) right = c;
      }
      parts->push_back({left + x, first, right - x + 1, last - first + 1});
      x = right + 1;
    }
  }
}

// The changed parts packed left to right in rows, into one picture at
// least kPackedWidth wide, and its encoding. `packed_pixels`, the buffer they are
// packed into, is kept from call to call.
constexpr int kPackedWidth = 256;

PicturePatch pack(const unsigned char* pixels, int stride, const std::vector<Changed>& parts,
                  std::vector<unsigned char>* packed_pixels) {
  PicturePatch patch;
  int width = kPackedWidth;
  for (const Changed& part : parts) width = std::max(width, part.width);
  int x = 0, y = 0, row_height = 0;
  for (const Changed& part : parts) {
    if (x + part.width > width) y += row_height, x = 0, row_height = 0;
    patch.pieces.push_back({part.x, part.y, part.width, part.height, x, y});
    x += part.width;
    row_height = std::max(row_height, part.height);
  }
  const int height = y + row_height;
  const int packed_stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  packed_pixels->assign(size_t(packed_stride) * size_t(height), 0);
  for (const PicturePatch::Piece& piece : patch.pieces) {
    for (int row = 0; row < piece.height; ++row)
      std::memcpy(packed_pixels->data() + size_t(piece.from_y + row) * size_t(packed_stride) +
                      size_t(piece.from_x) * 4,
                  pixels + size_t(piece.y + row) * size_t(stride) + size_t(piece.x) * 4,
                  size_t(piece.width) * 4);
  }
  patch.width = width;
  patch.height = height;
  const unsigned char* packed = packed_pixels->data();
  patch.bytes =
      deflate_picture(width, height, [&](int row) { return packed + size_t(row) * size_t(packed_stride); });
  return patch;
}

}  // namespace

GaugePicture::GaugePicture(const unsigned char* pixels, int width, int height, int stride,
                           const GaugePicture* before, const PicturePatch* changed)
    : width_(width), height_(height), stride_(stride) {
  const bool shares = before != nullptr && changed != nullptr && before->width_ == width &&
                      before->height_ == height && before->stride_ == stride;
  // By band: whether a changed piece reaches into it.
  std::vector<bool> touched(size_t((height + kBandRows - 1) / kBandRows), !shares);
  if (shares) {
    for (const PicturePatch::Piece& piece : changed->pieces) {
      const int first = std::max(0, piece.y), last = std::min(height, piece.y + piece.height) - 1;
      for (int band = first / kBandRows; band <= last / kBandRows && first <= last; ++band)
        touched[size_t(band)] = true;
    }
  }
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(top + kBandRows, height);
    if (!touched[size_t(top / kBandRows)]) {
      bands_.push_back(before->bands_[size_t(top / kBandRows)]);
      continue;
    }
    const unsigned char* first = pixels + size_t(top) * size_t(stride);
    bands_.push_back(std::make_shared<const std::vector<unsigned char>>(
        first, first + size_t(bottom - top) * size_t(stride)));
  }
}

const std::string& GaugePicture::encoded() const {
  std::call_once(encoded_, [this] {
    encoded_bytes_ = deflate_picture(width_, height_, [this](int y) { return row(y); });
  });
  return encoded_bytes_;
}

std::shared_ptr<const PicturePatch> patch_between(const GaugePicture& before, const unsigned char* pixels,
                                                  int stride, const std::vector<PixelBox>& drawn,
                                                  std::vector<unsigned char>* packed_pixels) {
  std::vector<Changed> parts;
  for (const PixelBox& box : drawn)
    changed_parts(pixels, before, stride, meet(box, {0, 0, before.width(), before.height()}), &parts);
  if (parts.empty()) return nullptr;
  return std::make_shared<const PicturePatch>(pack(pixels, stride, parts, packed_pixels));
}

}  // namespace host::live
