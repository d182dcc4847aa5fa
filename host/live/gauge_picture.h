// What the viewer sends of a gauge's drawing: the whole picture, kept in
// bands of rows that the next version shares where it did not change, and
// the patch of the pieces that changed from one version to the next.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/drawing/render.h"

namespace host::live {

struct PicturePatch;

// A gauge's whole picture: its pixels as drawn, and their encoding for the
// pages (deflate_picture), made once the first time a page needs the whole
// picture and shared by every page (a page that has the version
// before takes the patch instead). Its rows are kept in bands that the next
// version shares where it did not change, so that a gauge whose needle moves
// does not copy its whole picture at every update. Safe to read from any
// thread.
class GaugePicture {
 public:
  static constexpr int kBandRows = 16;
  // The picture in `pixels`, a version after `before` (null: none), from
  // which only the pieces of `changed` differ: the bands they do not touch
  // are shared with it.
  GaugePicture(const unsigned char* pixels, int width, int height, int stride,
               const GaugePicture* before = nullptr, const PicturePatch* changed = nullptr);
  const unsigned char* row(int y) const {
    return bands_[size_t(y / kBandRows)]->data() + size_t(y % kBandRows) * size_t(stride_);
  }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  const std::string& encoded() const;  // throws std::runtime_error when it cannot encode

 private:
  std::vector<std::shared_ptr<const std::vector<unsigned char>>> bands_;  // premultiplied ARGB32 rows
  int width_, height_, stride_;
  mutable std::once_flag encoded_;
  mutable std::string encoded_bytes_;
};

// What changed in a gauge's picture: the changed pieces (short runs of
// rows, each cut to the columns that changed in it) packed side by side into
// one small picture of `width` x `height`, its encoding (deflate_picture),
// and where each piece lies in both.
struct PicturePatch {
  struct Piece {
    int x = 0, y = 0;  // in the gauge's picture
    int width = 0, height = 0;
    int from_x = 0, from_y = 0;  // in the packed picture
  };
  int width = 0, height = 0;
  std::string bytes;
  std::vector<Piece> pieces;
};

// The patch from `before` to the ARGB32 picture in `pixels` (of the same
// size), looked for in the boxes drawn again; null when the picture came out
// the same. `packed_pixels`, the buffer the changed parts are packed into, is
// kept from call to call.
std::shared_ptr<const PicturePatch> patch_between(const GaugePicture& before, const unsigned char* pixels,
                                                  int stride, const std::vector<PixelBox>& drawn,
                                                  std::vector<unsigned char>* packed_pixels);

}  // namespace host::live
