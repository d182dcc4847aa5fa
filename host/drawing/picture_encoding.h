// How the live viewer sends a picture: its pixels as straight RGBA bytes
// (the page's ImageData), compressed as raw deflate (the page's
// DecompressionStream("deflate-raw")) at the fastest level, by libdeflate
// (by zlib, row by row, past 16 MiB of pixels).
// Measured against PNG and QOI by `panel bench`, this is the quickest to
// encode for about the smallest size, and the page decodes it natively.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Row `y` of a premultiplied ARGB32 picture (Cairo's, native-endian words).
using PictureRows = std::function<const unsigned char*(int y)>;

// One row of `width` premultiplied ARGB32 pixels as straight RGBA bytes,
// each channel rounded to nearest: premultiplied again with rounding, they
// give the pixels back.
void to_straight_rgba(const unsigned char* argb, int width, unsigned char* rgba);

// The picture of `width` x `height` whose rows `rows` gives, as the raw
// deflate of its straight RGBA bytes, row after row. Throws
// std::runtime_error when it cannot.
std::string deflate_picture(int width, int height, const PictureRows& rows);

// The straight RGBA bytes of a picture of `width` x `height` from what
// deflate_picture made of it. Throws std::runtime_error when `bytes` is not
// the raw deflate of exactly that many pixels.
std::vector<unsigned char> inflate_picture(std::string_view bytes, int width, int height);

}  // namespace host
