// PNG encoding for the live viewer's layers: fast, with transparency.
#pragma once

#include <cairo.h>

#include <string>

namespace host {

// The ARGB32 image `surface` as PNG bytes (RGBA, straight alpha), written
// with the fastest compression: layers are drawn and sent many times a
// second, and loopback bandwidth is cheap. Throws std::runtime_error.
std::string encode_png(cairo_surface_t* surface);

}  // namespace host
