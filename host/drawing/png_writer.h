// PNG encoding for the live viewer's layers: fast, with transparency.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace host {

// Row `y` of a premultiplied ARGB32 picture, `width` pixels long.
using PngRows = std::function<const unsigned char*(int y)>;

// The ARGB32 image `surface` as PNG bytes (RGBA, straight alpha), written
// with the fastest compression: layers are drawn and sent many times a
// second, and loopback bandwidth is cheap. Throws std::runtime_error.
std::string encode_png(cairo_surface_t* surface);
// The same for a picture of `width` x `height` whose rows `rows` gives: each
// row is converted as it is written, so that no second copy of the picture
// is made.
std::string encode_png(int width, int height, const PngRows& rows);

}  // namespace host
