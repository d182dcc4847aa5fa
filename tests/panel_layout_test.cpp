// Every layout under panels/ with the real modules: each click rectangle
// lies on something drawn for it (its own gauge's picture, or a bezel a
// gauge without rectangles of its own draws round it, as the HSI's source
// key lies on the flight display's bezel), and no two gauges' rectangles
// overlap, so that no click lands on an invisible hot spot or reaches a
// gauge the pilot did not aim at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"

namespace {

namespace fs = std::filesystem;

// A placed gauge: its picture's box and its rectangles in window pixels,
// and which window pixels it draws on.
struct Placed {
  std::string module;
  host::PixelBox picture;
  std::vector<host::PixelBox> rects;
  std::vector<unsigned char> drawn;  // window width x height, 1 where the gauge draws
};

host::PixelBox window_box(const host::Placement& p, host::PlacedScale s, double x, double y, double w,
                          double h) {
  const int left = int(std::lround(p.x + x * s.x)), top = int(std::lround(p.y + y * s.y));
  return {left, top, int(std::lround(p.x + (x + w) * s.x)) - left,
          int(std::lround(p.y + (y + h) * s.y)) - top};
}

// Which window pixels the gauge draws on, drawn alone where the layout places it.
std::vector<unsigned char> drawn_pixels(host::Renderer& renderer, host::Gauge& gauge,
                                        const host::Placement& p, const host::PanelWindow& window) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, window.width, window.height);
  cairo_t* cr = cairo_create(image);
  const host::PlacedScale s = host::placed_scale(p, renderer.background_size(gauge));
  cairo_translate(cr, p.x, p.y);
  cairo_scale(cr, s.x, s.y);
  renderer.draw(cr, gauge);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  std::vector<unsigned char> drawn(size_t(window.width) * size_t(window.height));
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < window.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < window.width; ++x)
      drawn[size_t(y) * size_t(window.width) + size_t(x)] = row[x] >> 24 != 0;
  }
  cairo_surface_destroy(image);
  return drawn;
}

bool inside(const host::PixelBox& inner, const host::PixelBox& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// The share of the box's pixels that `gauge` draws on.
double drawn_share(const Placed& gauge, const host::PixelBox& box, int window_width) {
  int count = 0;
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x)
      count += gauge.drawn[size_t(y) * size_t(window_width) + size_t(x)];
  }
  return double(count) / (double(box.width) * double(box.height));
}

// A rectangle lies on a picture when the picture draws on at least this
// share of it (a brake handle fills a third of its rectangle).
constexpr double kDrawnShare = 0.25;

std::vector<Placed> place_window(host::Host& host, host::Renderer& renderer,
                                 const host::PanelWindow& window) {
  std::vector<Placed> placed;
  for (const host::Placement& p : window.gauges) {
    host::Gauge& gauge = host.gauge(p.module);
    const Size size = renderer.drawn_size(gauge);
    const host::PlacedScale s = host::placed_scale(p, renderer.background_size(gauge));
    Placed g{p.module,
             window_box(p, s, 0, 0, size.width, size.height),
             {},
             drawn_pixels(renderer, gauge, p, window)};
    for (const MouseRect* r : gauge.children)
      g.rects.push_back(window_box(p, s, r->box.x, r->box.y, r->box.width, r->box.height));
    placed.push_back(std::move(g));
  }
  return placed;
}

std::vector<fs::path> layouts() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(PANELS_DIR)) {
    if (entry.path().extension() == ".cfg") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PanelLayouts, EveryRectangleLiesOnWhatIsDrawnForItAndNoneOverlap) {
  const std::vector<fs::path> files = layouts();
  ASSERT_GE(files.size(), 2u);
  for (const fs::path& file : files) {
    const host::Layout layout = host::read_layout(file.string());
    for (const host::PanelWindow& window : layout.windows) {
      SCOPED_TRACE(file.filename().string() + " " + window.section);
      host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
      std::vector<std::string> problems;
      host::load_window(host, layout, window, &problems);
      ASSERT_TRUE(problems.empty()) << problems.front();
      host::Renderer renderer;
      for (auto& g : host.gauges()) renderer.prepare(*g);
      host.start();
      host.cycle();
      const std::vector<Placed> placed = place_window(host, renderer, window);
      const host::PixelBox whole{0, 0, window.width, window.height};
      for (size_t g = 0; g < placed.size(); ++g) {
        EXPECT_TRUE(inside(placed[g].picture, whole)) << placed[g].module << " reaches out of the window";
        for (size_t r = 0; r < placed[g].rects.size(); ++r) {
          const host::PixelBox& rect = placed[g].rects[r];
          const std::string name = placed[g].module + " rectangle " + std::to_string(r + 1);
          ASSERT_TRUE(inside(rect, whole)) << name << " reaches out of the window";
          // Its own picture, or a gauge below it that takes no clicks of its own.
          const Placed* under =
              drawn_share(placed[g], rect, window.width) >= kDrawnShare ? &placed[g] : nullptr;
          for (size_t b = 0; b < g && under == nullptr; ++b) {
            if (placed[b].rects.empty() && drawn_share(placed[b], rect, window.width) >= kDrawnShare)
              under = &placed[b];
          }
          EXPECT_TRUE(under != nullptr) << name << " lies where nothing is drawn for it";
          // No other gauge's rectangle shares a pixel with it.
          for (size_t o = g + 1; o < placed.size(); ++o) {
            for (size_t s = 0; s < placed[o].rects.size(); ++s) {
              EXPECT_TRUE(host::meet(rect, placed[o].rects[s]).empty())
                  << name << " overlaps " << placed[o].module << " rectangle " << s + 1;
            }
          }
        }
      }
      host.kill();
    }
  }
}

}  // namespace
