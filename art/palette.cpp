/*
 * Copies a cairo surface into an Image and, for depth 8, adds a palette and one index per pixel.
 * Up to 256 distinct colours, the palette is collected directly in order of first appearance.
 * Beyond that, libimagequant proposes the colours, and each pixel is then matched here by weighted
 * distance, with the reserved colours handled apart from the search.
 */
#include "art/palette.h"

#include <libimagequant.h>

#include <cstdint>
#include <limits>
#include <unordered_map>

#include "art/art.h"

namespace art {
namespace {

// Packs a colour into one distinct number for the maps: (1, 2, 3) gives 0x010203.
uint32_t key(Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

// A squared distance, good only for comparing: a difference of 10 costs 200 in red, 400 in green
// and 300 in blue.
int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

void quantise(Image& image) {
  std::unordered_map<uint32_t, uint8_t> exact;
  for (const Rgb& c : image.pixels) {
    // The 257th distinct colour already settles which way to go, so the rest need no counting.
    if (exact.size() > 256) break;
    exact.emplace(key(c), 0);
  }
  image.indices.resize(image.pixels.size());
  image.palette.clear();
  if (exact.size() <= 256) {
    // Few colours: the palette holds them all, black first.
    image.palette.push_back(kBlack);
    // The map now changes from a set of colours to colour-to-index; left in place, the counted
    // zeros would send every pixel to index 0.
    exact.clear();
    exact[key(kBlack)] = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      // The size before the push is the index a new colour gets; for a known colour emplace keeps
      // the old index.
      auto [it, added] = exact.emplace(key(image.pixels[i]), static_cast<uint8_t>(image.palette.size()));
      if (added) image.palette.push_back(image.pixels[i]);
      image.indices[i] = it->second;
    }
    return;
  }

  bool has_glass = false;
  std::vector<liq_color> rgba(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb c = image.pixels[i];
    const bool reserved = c == kBlack || c == kGlass;
    has_glass = has_glass || c == kGlass;
    // Reserved colours are left out of the palette search (transparent to
    // the quantiser) and get their own exact entries.
    rgba[i] = {c.r, c.g, c.b, static_cast<unsigned char>(reserved ? 0 : 255)};
  }
  liq_attr* attr = liq_attr_create();
  // Leaves room for the reserved entries: 254 + 2 or 255 + 1 makes 256, the most an 8-bit index
  // can address.
  liq_set_max_colors(attr, has_glass ? 254 : 255);
  liq_set_quality(attr, 0, 100);
  liq_set_speed(attr, 3);
  liq_image* input = liq_image_create_rgba(attr, rgba.data(), image.width, image.height, 0);
  liq_result* result = nullptr;
  if (!input || liq_image_quantize(input, attr, &result) != LIQ_OK)
    throw BmpError("cannot quantise a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   " bitmap to 256 colours");
  const liq_palette* found = liq_get_palette(result);
  image.palette.push_back(kBlack);
  int glass_index = -1;
  if (has_glass) {
    glass_index = 1;
    image.palette.push_back(kGlass);
  }
  // The nearest-colour search starts here, past the reserved entries, so no other colour can match
  // glass: 2 with glass, 1 without.
  const size_t first_free = image.palette.size();
  for (unsigned i = 0; i < found->count && image.palette.size() < 256; ++i) {
    const liq_color& c = found->entries[i];
    if (c.a == 0) continue;  // the quantiser's transparent entry
    Rgb p{c.r, c.g, c.b};
    if (p == kGlass) p.b = static_cast<uint8_t>(p.b - 1);  // never a second glass
    image.palette.push_back(p);
  }
  // The result owns the palette behind `found`, so it is released only after the entries are
  // copied.
  liq_result_destroy(result);
  liq_image_destroy(input);
  liq_attr_destroy(attr);

  // Each distinct colour is searched for once; its repeats reuse the index.
  std::unordered_map<uint32_t, uint8_t> cache;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb c = image.pixels[i];
    if (c == kBlack) {
      image.indices[i] = 0;
      continue;
    }
    if (c == kGlass) {
      image.indices[i] = static_cast<uint8_t>(glass_index);
      continue;
    }
    auto found_index = cache.find(key(c));
    if (found_index == cache.end()) {
      int best = std::numeric_limits<int>::max();
      size_t best_index = 0;  // black, should nothing else be near
      for (size_t p = first_free; p < image.palette.size(); ++p) {
        const int d = distance(c, image.palette[p]);
        if (d < best) best = d, best_index = p;
      }
      if (distance(c, kBlack) < best) best_index = 0;
      found_index = cache.emplace(key(c), static_cast<uint8_t>(best_index)).first;
    }
    image.indices[i] = found_index->second;
  }
}

}  // namespace

Image to_image(cairo_surface_t* surface, int bits) {
  // Cairo may hold pending drawing, which must reach the pixels before they are read directly.
  cairo_surface_flush(surface);
  Image image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.bits = bits;
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // The stride is in bytes and may exceed four times the width, so rows are found by it.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = row[x];  // premultiplied ARGB: composited over black
      image.pixels[static_cast<size_t>(y) * image.width + x] = {
          static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
    }
  }
  if (bits == 8) quantise(image);
  return image;
}

}  // namespace art
