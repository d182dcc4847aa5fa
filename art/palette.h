// Turning a drawn picture into the pixels of a bitmap file: 24-bit as it
// stands, or 8-bit through a palette chosen by libimagequant. Black
// (0,0,0, transparent on the panel) and the window glass colour are kept
// exact, and no other colour is turned into either of them, so quantising
// never punches holes into a picture or into a window.
#pragma once

#include <cairo.h>

#include "support/bitmaps/bmp.h"

namespace art {

// The pixels of an ARGB32/RGB24 cairo image surface as an Image of depth
// `bits` (8 or 24). Alpha is ignored: bitmaps are opaque, black is their
// transparency.
Image to_image(cairo_surface_t* surface, int bits);

}  // namespace art
