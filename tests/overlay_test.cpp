// The definition overlay over the built modules, loaded by the host and
// drawn by the renderer: click rectangles outlined inside the boxes the hit
// test reads, element boxes where the definitions and their bitmaps place
// them, in their kind's colour, needle pivots and tables, sprite centres,
// and the gauge's own pixels untouched wherever the overlay marks nothing.
#include "host/drawing/overlay.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/drawing/render.h"
#include "support/bitmaps/bmp.h"
#include "tests/host_test_support.h"

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface own(cairo_surface_t* s) { return {s, cairo_surface_destroy}; }

uint32_t pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* row =
      cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
  return reinterpret_cast<const uint32_t*>(row)[x];
}

// Opaque and of colour `c` within a few steps (a label's ground laid over
// a mark of its own colour leaves it a step or two off).
bool is(uint32_t argb, art::Rgb c) {
  auto near = [](uint32_t channel, uint8_t want) { return std::abs(int(channel & 0xFF) - int(want)) <= 6; };
  return argb >> 24 == 0xFF && near(argb >> 16, c.r) && near(argb >> 8, c.g) && near(argb, c.b);
}

// The gauge's overlay alone at `scale` on a transparent picture the size
// draw_gauge gives.
Surface overlay_alone(host::Renderer& renderer, host::Gauge& gauge, double scale, int left = 0, int top = 0,
                      int width = 0, int height = 0) {
  const Size size = renderer.drawn_size(gauge);
  if (width == 0) width = int(std::round(size.width * scale)), height = int(std::round(size.height * scale));
  Surface s = own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* cr = cairo_create(s.get());
  cairo_translate(cr, left, top);
  cairo_scale(cr, scale, scale);
  host::draw_overlay(cr, renderer, gauge);
  cairo_destroy(cr);
  return s;
}

// The share of the pixels of column `x` from row `from` to row `to` that
// are `colour`. Labels lie over some marks where a gauge is crowded: an
// edge counts as marked when most of it is.
double column_share(cairo_surface_t* s, int x, int from, int to, art::Rgb colour) {
  int count = 0;
  for (int y = from; y < to; ++y) count += is(pixel(s, x, y), colour) ? 1 : 0;
  return to > from ? double(count) / (to - from) : 0;
}

struct Loaded {
  host::Host host{host_test::options(false)};
  host::Renderer renderer;
  host::Gauge& gauge;
  explicit Loaded(const std::string& module) : gauge(host.load(module)) {
    host.start();
    host.cycle();
  }
  ~Loaded() { host.kill(); }
};

struct Drawn {
  const char* module;
  double scale;
};

// Both side edges of every rectangle red, two pixels wide, the rest of it
// not: where the hit test takes a click, from x to x + width - 1.
TEST(Overlay, OutlinesEveryClickRectangleInsideTheBoxItTakesClicksIn) {
  for (const Drawn& d : {Drawn{"Veltrix_Autopilot", 1}, Drawn{"Veltrix_Autopilot", 2},
                         Drawn{"Veltrix_trimpanel", 1}, Drawn{"Veltrix_trimpanel", 1.5}}) {
    SCOPED_TRACE(std::string(d.module) + " at " + std::to_string(d.scale));
    Loaded loaded(d.module);
    ASSERT_FALSE(loaded.gauge.children.empty());
    const Surface s = overlay_alone(loaded.renderer, loaded.gauge, d.scale);
    for (size_t i = 0; i < loaded.gauge.children.size(); ++i) {
      SCOPED_TRACE("rectangle " + std::to_string(i + 1));
      const Box& b = loaded.gauge.children[i]->box;
      const int x0 = int(std::round(b.x * d.scale)), x1 = int(std::round((b.x + b.width) * d.scale));
      const int from = int(std::round((b.y + b.height / 4.0) * d.scale));
      const int to = int(std::round((b.y + b.height * 3 / 4.0) * d.scale));
      for (const int edge : {x0, x0 + 1, x1 - 2, x1 - 1})
        EXPECT_GE(column_share(s.get(), edge, from, to, host::kOverlayRectColour), 0.5) << "column " << edge;
      for (const int inside : {x0 + 2, x1 - 3})
        EXPECT_LE(column_share(s.get(), inside, from, to, host::kOverlayRectColour), 0.25)
            << "column " << inside;
    }
  }
}

// The trim panel's background and icons: the box of each is its bitmap
// (an icon's first frame) at its position, edged in its kind's colour.
TEST(Overlay, EdgesEachElementsBitmapWhereTheDefinitionPlacesIt) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Loaded loaded("Veltrix_trimpanel");
    const Surface s = overlay_alone(loaded.renderer, loaded.gauge, scale);
    for (const host::ElementState& state : loaded.gauge.elements) {
      SCOPED_TRACE("element " + std::to_string(state.index));
      const Element& e = *state.element;
      const art::Image bitmap =
          art::read_bmp(host::bitmap_folder(loaded.gauge) + "/" + art::bitmap_file_name(e.bitmap));
      const int x0 = int(std::round(e.position.x * scale));
      const int x1 = int(std::round((e.position.x + bitmap.width) * scale));
      const int from = int(std::round((e.position.y + bitmap.height / 4.0) * scale));
      const int to = int(std::round((e.position.y + bitmap.height * 3 / 4.0) * scale));
      for (const int edge : {x0, x1 - 1})
        EXPECT_GE(column_share(s.get(), edge, from, to, host::overlay_colour(e.kind)), 0.5)
            << "column " << edge;
    }
  }
}

// Each needle's pivot crossed and each point of its table dotted; a
// sprite's texture centre, drawn after the needles that turn about the
// same point, crossed over them.
TEST(Overlay, MarksNeedlePivotsAndTablesAndSpriteCentres) {
  Loaded wind("Veltrix_G_AOA_Wind");
  const Surface s = overlay_alone(wind.renderer, wind.gauge, 1);
  int needles = 0;
  for (const host::ElementState& state : wind.gauge.elements) {
    const Element& e = *state.element;
    if (e.kind != kNeedle) continue;
    SCOPED_TRACE("element " + std::to_string(state.index));
    ++needles;
    const art::Rgb colour = host::overlay_colour(kNeedle);
    const int x = e.position.x, y = e.position.y;
    for (const auto& [dx, dy] : {std::pair{-4, 0}, {4, 0}, {0, -4}, {0, 4}})
      EXPECT_TRUE(is(pixel(s.get(), x + dx, y + dy), colour)) << "the pivot's cross at " << dx << ", " << dy;
    for (uint32_t p = 0; p < e.needle.points; ++p)
      EXPECT_TRUE(is(pixel(s.get(), e.needle.table[p].x, e.needle.table[p].y), colour))
          << "table point " << p;
  }
  EXPECT_EQ(needles, 3);

  Loaded hsi("Veltrix_HSI");
  const Surface h = overlay_alone(hsi.renderer, hsi.gauge, 1);
  const Element& bar = *host_test::element(hsi.gauge, 13).element;
  ASSERT_EQ(bar.kind, kSprite);
  const int cx = bar.position.x + bar.offset.x, cy = bar.position.y + bar.offset.y;
  for (const auto& [dx, dy] : {std::pair{0, 0}, {-5, 0}, {0, 5}, {3, 0}})
    EXPECT_TRUE(is(pixel(h.get(), cx + dx, cy + dy), host::overlay_colour(kSprite))) << dx << ", " << dy;
}

// render --gauge --overlay: the picture grows to hold the HSI's
// navigation-source key below it; wherever the overlay alone marks nothing,
// the pixels are the gauge's own; drawing it changes no value or flag.
TEST(Overlay, LeavesTheGaugesOwnPixelsAndStateAsTheyAre) {
  for (const double scale : {1.0, 0.75}) {
    SCOPED_TRACE(scale);
    Loaded loaded("Veltrix_HSI");
    const std::string before = loaded.host.dump("before", loaded.host.take_dump_events());
    const Surface plain = own(loaded.renderer.draw_gauge(loaded.gauge, scale));
    int left = 0, top = 0;
    const Surface with =
        own(host::draw_gauge_with_overlay(loaded.renderer, loaded.gauge, scale, &left, &top));
    const int width = cairo_image_surface_get_width(with.get()),
              height = cairo_image_surface_get_height(with.get());
    const int plain_width = cairo_image_surface_get_width(plain.get());
    const int plain_height = cairo_image_surface_get_height(plain.get());
    const Box& key = loaded.gauge.children.back()->box;
    EXPECT_GE(height - top, int(std::ceil((key.y + key.height) * scale)))
        << "the key below the HSI is in the picture";
    const Surface alone = overlay_alone(loaded.renderer, loaded.gauge, scale, left, top, width, height);
    int marked = 0, differ = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t mark = pixel(alone.get(), x, y);
        if ((mark >> 24) != 0) {
          ++marked;
          if ((mark >> 24) == 0xFF && pixel(with.get(), x, y) != mark) ++differ;
          continue;
        }
        const int gx = x - left, gy = y - top;
        const bool in_gauge = gx >= 0 && gy >= 0 && gx < plain_width && gy < plain_height;
        const uint32_t own_pixel = in_gauge ? pixel(plain.get(), gx, gy) : 0xFF000000u;
        if (pixel(with.get(), x, y) != own_pixel) ++differ;
      }
    }
    EXPECT_GT(marked, 1000);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(loaded.host.dump("before", loaded.host.take_dump_events()), before);
  }
}

}  // namespace
