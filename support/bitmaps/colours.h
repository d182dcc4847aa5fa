// The colours whose meaning the host reads in every bitmap, and colours as
// the host's words and Cairo take them.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "support/bitmaps/bmp.h"

namespace art {

inline constexpr Rgb kBlack{0, 0, 0};      // transparent
inline constexpr Rgb kGlass{255, 0, 255};  // window glass: the picture shows here

// A colour from the host's 0x00BBGGRR word.
constexpr Rgb from_word(uint32_t bbggrr) {
  return {static_cast<uint8_t>(bbggrr), static_cast<uint8_t>(bbggrr >> 8),
          static_cast<uint8_t>(bbggrr >> 16)};
}

inline void set_colour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

}  // namespace art
