// The panel kept up to date layer by layer, and each gauge kept in its own
// layer, show what drawing afresh shows, cycle after cycle, while only what
// changed is drawn.
#include "host/drawing/panel_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/aircraft/default_flight.h"
#include "host/core/host.h"
#include "host/drawing/gauge_layer.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "host/flight_files/player.h"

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

// A gauge placed too large to draw is left out and reported by the panel's
// drawing and its kept frame alike; a window too large is refused, naming it.
TEST(PanelFrame, PicturesTooLargeAreLeftOutOrRefusedAsDrawingAfreshDoes) {
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  host.load("Veltrix_parkbrake");
  host.start();
  host.cycle();
  const struct {
    std::string lines;
    std::string problem;  // of the gauge; empty: the window is refused
  } cases[] = {
      {"size=400,200\ngauge00=Veltrix_parkbrake, 0,0, 40000,100",
       "test.cfg:3: Veltrix_parkbrake left out: the picture would be 40000x100 pixels"},
      {"size=400,200\ngauge00=Veltrix_parkbrake, 0,0, 100,40000", "the picture would be 100x40000 pixels"},
      {"size=400,200\ngauge00=Veltrix_parkbrake, 0,0, 9000,9000",
       "at most 32767 a side and 16777216 pixels in all"},
      {"size=400,200\ngauge00=Veltrix_parkbrake, 0,0\ngauge01=Veltrix_parkbrake, 0,0, 4096,4096",
       "test.cfg:4: Veltrix_parkbrake left out: the panel's gauges would be 16783131 pixels in all"},
      {"size=40000,100\ngauge00=Veltrix_parkbrake, 0,0", ""},
      {"size=4097,4096\ngauge00=Veltrix_parkbrake, 0,0", ""},
      {"gauge00=Veltrix_parkbrake, 0,0\ngauge01=Veltrix_parkbrake, 9000,9000", ""},
  };
  for (const auto& c : cases) {
    const host::Layout layout = host::parse_layout("[Window00]\n" + c.lines + "\n", "test.cfg");
    const host::PanelWindow& window = layout.windows.front();
    host::Renderer renderer;
    std::vector<std::string> drawn_problems, frame_problems;
    if (c.problem.empty()) {
      auto expect_refused = [&](const char* how, const std::function<void()>& draw) {
        try {
          draw();
          ADD_FAILURE() << how << ", " << c.lines << ": the window must be refused";
        } catch (const host::RenderError& e) {
          EXPECT_NE(std::string(e.what()).find("test.cfg: [Window00]: the picture would be"),
                    std::string::npos)
              << how << ": " << e.what();
        }
      };
      expect_refused("drawn afresh", [&] {
        cairo_surface_destroy(host::draw_panel(renderer, host, window, "test.cfg", 1.0, &drawn_problems));
      });
      expect_refused("kept",
                     [&] { host::PanelFrame frame(renderer, host, window, "test.cfg", &frame_problems); });
      continue;
    }
    cairo_surface_destroy(host::draw_panel(renderer, host, window, "test.cfg", 1.0, &drawn_problems));
    host::PanelFrame frame(renderer, host, window, "test.cfg", &frame_problems);
    for (const auto& problems : {drawn_problems, frame_problems}) {
      ASSERT_EQ(problems.size(), 1U) << c.lines;
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
  }
  host.kill();
}

// Every gauge of the panel, at whole pixels and at a placed scale, through
// the default flight and a power cut: after each cycle the kept layer is the
// gauge drawn afresh, though most updates draw only part of it.
TEST(GaugeLayer, DrawsOnlyWhatChangedAndShowsWhatAFreshDrawingShows) {
  const host::Layout layout = host::read_layout(DEFAULT_PANEL);
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  std::vector<std::string> problems;
  host::load_window(host, layout, layout.windows.front(), &problems);
  ASSERT_FALSE(host.gauges().empty());
  host::flight::Player player(host::flight::default_flight());
  player.restart(host);
  player.write(host);
  host.set_token(769, 1);
  host.set_token(773, 1);
  host.start();
  host.cycle();

  struct Kept {
    host::Gauge* gauge;
    double scale_x, scale_y;
    std::unique_ptr<host::GaugeLayer> layer;
    size_t partial = 0;  // updates that drew part of the layer
  };
  host::Renderer renderer;
  std::vector<Kept> kept;
  for (const auto& gauge : host.gauges()) {
    renderer.prepare(*gauge);
    for (const auto& [sx, sy] : {std::pair{1.0, 1.0}, std::pair{0.86, 0.861}}) {
      const Size own = renderer.background_size(*gauge);
      const int w = int(std::ceil(own.width * sx)), h = int(std::ceil(own.height * sy));
      kept.push_back(
          {gauge.get(), sx, sy, std::make_unique<host::GaugeLayer>(renderer, *gauge, w, h, 0, 0, sx, sy)});
    }
  }
  for (int step = 0; step < 48; ++step) {
    // Along the flight, a little faster than it flies, then the avionics off.
    player.advance(host, 1.7);
    player.write(host);
    host.set_token(769, step < 44 ? 1 : 0);
    host.cycle();
    for (Kept& k : kept) {
      const int w = cairo_image_surface_get_width(k.layer->image());
      const int h = cairo_image_surface_get_height(k.layer->image());
      size_t area = 0;
      for (const host::PixelBox& box : k.layer->update()) area += size_t(box.width) * size_t(box.height);
      if (area > 0 && area < size_t(w) * size_t(h)) ++k.partial;
      cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_t* cr = cairo_create(fresh);
      cairo_scale(cr, k.scale_x, k.scale_y);
      renderer.draw(cr, *k.gauge);
      cairo_destroy(cr);
      const Difference d = compare(k.layer->image(), fresh);
      // A part left behind or cut short differs far more than a blended
      // pixel's rounding.
      EXPECT_LE(d.largest, 4) << k.gauge->name << " at " << k.scale_x << ", step " << step << ": " << d.pixels
                              << " pixels differ";
      cairo_surface_destroy(fresh);
    }
  }
  size_t partial = 0;
  for (const Kept& k : kept) partial += k.partial;
  EXPECT_GT(partial, kept.size() * 4) << "layers drawn in part too seldom to show the partial drawing works";
  host.kill();
}

}  // namespace
