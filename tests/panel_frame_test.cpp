// The panel kept up to date layer by layer shows what drawing the whole
// panel afresh shows, cycle after cycle, while only changed gauges are drawn.
#include "panel_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "layout.h"
#include "render.h"

namespace {

// The largest difference in any channel between two pictures of one size,
// and how many pixels differ at all.
struct Difference {
  int largest = 0;
  size_t pixels = 0;
};

Difference compare(cairo_surface_t* a, cairo_surface_t* b) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  Difference d;
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  EXPECT_EQ(w, cairo_image_surface_get_width(b));
  EXPECT_EQ(h, cairo_image_surface_get_height(b));
  const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
  for (int y = 0; y < h; ++y) {
    const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + size_t(y) * sa);
    const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + size_t(y) * sb);
    for (int x = 0; x < w; ++x) {
      if (ra[x] == rb[x]) continue;
      ++d.pixels;
      for (int shift : {0, 8, 16, 24})
        d.largest =
            std::max(d.largest, std::abs(int((ra[x] >> shift) & 0xFF) - int((rb[x] >> shift) & 0xFF)));
    }
  }
  return d;
}

struct Setting {
  uint32_t token;
  double value;
};

TEST(PanelFrame, ShowsWhatTheWholePanelDrawnAfreshShows) {
  const host::Layout layout = host::read_layout(DEFAULT_PANEL);
  const host::PanelWindow& window = layout.windows.front();
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  std::vector<std::string> problems;
  host::load_window(host, layout, window, &problems);
  ASSERT_FALSE(host.gauges().empty());
  // Powered, then a few states apart: attitude, speeds, heading, clock, engine.
  const std::vector<std::vector<Setting>> states = {
      {{769, 1}, {773, 1}, {61, 120}, {74, 3000}, {84, 90}, {626, 80}, {5, 10}},
      {{78, 4.5}, {80, -20}, {61, 125}, {74, 3050}, {84, 95}, {5, 11}},
      {{5, 11}},  // nothing moved but the clock's own second
      {{78, -8}, {80, 35}, {626, 95}, {556, 12}, {614, 300}, {5, 12}},
      {{769, 0}},  // power off: most gauges go dark
  };
  host.start();
  host::Renderer renderer;
  std::vector<std::string> frame_problems;
  host::PanelFrame frame(renderer, host, window, layout.file, &frame_problems);
  bool some_left_alone = false;
  for (size_t i = 0; i < states.size(); ++i) {
    for (const Setting& s : states[i]) host.set_token(s.token, s.value);
    host.cycle();
    const int drawn = frame.update();
    some_left_alone |= drawn < static_cast<int>(host.gauges().size());
    std::vector<std::string> fresh_problems;
    host::Renderer fresh_renderer;
    cairo_surface_t* fresh =
        host::draw_panel(fresh_renderer, host, window, layout.file, 1.0, &fresh_problems);
    const Difference d = compare(frame.surface(), fresh);
    // Composed through layers, a blended pixel may round a few steps apart;
    // a part missing, moved or stale differs far more.
    EXPECT_LE(d.largest, 4) << "state " << i << ": " << d.pixels << " pixels differ";
    cairo_surface_destroy(fresh);
  }
  EXPECT_TRUE(some_left_alone) << "every gauge drawn at every update";
  // Asked to, it draws every gauge again, and the whole panel is new.
  EXPECT_EQ(frame.update(true), static_cast<int>(host.gauges().size()));
  ASSERT_EQ(frame.damage().size(), 1U);
  EXPECT_EQ(frame.damage()[0].width, cairo_image_surface_get_width(frame.surface()));
  host.kill();
}

}  // namespace
