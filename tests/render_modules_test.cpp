// The built modules as the renderer sees them: every bitmap a module's chain
// needs is there with a usable depth, windows have glass, needle pivots lie
// in their bitmaps, string boxes fit the background, and the pictures of the
// cockpit controls match their golden images.
//
// Golden images live in tests/golden/. After a deliberate change to a
// picture, refresh them with
//   PANEL_REFRESH_GOLDEN=1 <build>/bin/render_modules_test --gtest_filter='Golden*'
// and look at the new PNGs before committing them.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"
#include "tests/built_modules.h"

namespace {

using host_test::built_modules;

TEST(ModuleBitmaps, EveryBitmapTheChainNeedsExistsWithItsDepth) {
  const std::vector<std::string> modules = built_modules();
  ASSERT_FALSE(modules.empty());
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
    host::Gauge& gauge = host.load(module);
    int background_width = 0;
    for (const host::BitmapUse& use : host::bitmaps_needed(gauge)) {
      const std::string path = host::bitmap_folder(gauge) + "/" + art::bitmap_file_name(use.id);
      // A later icon frame may be left out; the renderer then draws nothing.
      if (use.optional && !std::filesystem::exists(path)) continue;
      art::Image image;
      try {
        image = art::read_bmp(path);
      } catch (const art::BmpError& e) {
        ADD_FAILURE() << "element " << use.element << " (" << use.role << "): " << e.what();
        continue;
      }
      const std::string role = use.role;
      const bool background = role == "background";
      if (background) background_width = image.width;
      const Element& e = *gauge.elements.at(use.element - 1).element;
      // A window shows its picture only where it has the glass colour.
      if (role == "window") {
        EXPECT_NE(std::count(image.pixels.begin(), image.pixels.end(), art::kGlass), 0)
            << art::bitmap_file_name(use.id) << ", the window of element " << use.element << ", has no glass";
      }
      // A needle turns about a pivot inside its bitmap.
      if (role == "needle") {
        EXPECT_TRUE(e.offset.x >= 0 && e.offset.x < image.width && e.offset.y >= 0 &&
                    e.offset.y < image.height)
            << "needle element " << use.element << ": pivot " << e.offset.x << "," << e.offset.y
            << " outside its " << image.width << "x" << image.height << " bitmap";
      }
      // Backgrounds may be 24-bit; every other bitmap is 8-bit palette.
      if (!background) {
        EXPECT_EQ(image.bits, 8) << art::bitmap_file_name(use.id) << " of element " << use.element << " ("
                                 << use.role << ")";
      }
    }
    // String boxes run to 2 pixels past the background's right edge (the
    // altimeter's also to 14 or 74 past it).
    for (const host::ElementState& state : gauge.elements) {
      const Element& e = *state.element;
      if (e.kind != kString || background_width == 0) continue;
      const int past = e.position.x + e.string.box.width - background_width;
      EXPECT_TRUE(past == 2 || past == 14 || past == 74)
          << "string element " << state.index << " ends " << past << " pixels past the background";
    }
    host::Renderer renderer;
    EXPECT_NO_THROW(renderer.prepare(gauge));
  }
}

// The bitmaps of the cockpit controls and the clock, as their definitions
// need them: id, pixel size, depth (0: a background, 8- or 24-bit), and
// whether the whole bitmap is black.
TEST(ModuleBitmaps, CockpitControlsAndClockHaveTheirIdsSizesAndDepths) {
  const struct {
    const char* module;
    uint32_t id;
    int width, height, bits;
    bool black;
  } bitmaps[] = {
      {"Veltrix_parkbrake", 0x100, 91, 65, 0, true},      {"Veltrix_parkbrake", 0x1100, 91, 65, 8, false},
      {"Veltrix_parkbrake", 0x1101, 91, 65, 8, false},    {"Veltrix_waterrudder", 0x1300, 31, 34, 0, false},
      {"Veltrix_waterrudder", 0x2000, 31, 34, 8, false},  {"Veltrix_waterrudder", 0x2001, 31, 34, 8, false},
      {"Veltrix_Background", 0x1400, 736, 770, 0, false}, {"Veltrix_trimpanel", 0x2200, 232, 89, 0, true},
      {"Veltrix_trimpanel", 0x1800, 62, 41, 8, false},    {"Veltrix_trimpanel", 0x1801, 62, 41, 8, false},
      {"Veltrix_trimpanel", 0x1802, 62, 41, 8, false},    {"Veltrix_trimpanel", 0x1900, 65, 65, 8, false},
      {"Veltrix_trimpanel", 0x1901, 65, 65, 8, false},    {"Veltrix_trimpanel", 0x1902, 65, 65, 8, false},
      {"Veltrix_trimpanel", 0x2100, 34, 44, 8, false},    {"Veltrix_trimpanel", 0x2101, 34, 44, 8, false},
      {"Veltrix_trimpanel", 0x2102, 34, 44, 8, false},    {"Veltrix_Clock", 0x1300, 341, 128, 24, false},
  };
  for (const auto& b : bitmaps) {
    const std::string name = std::string(b.module) + "/" + art::bitmap_file_name(b.id);
    art::Image image;
    try {
      image = art::read_bmp(std::string(GAUGES_DIR) + "/" + name);
    } catch (const art::BmpError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_EQ(image.width, b.width) << name;
    EXPECT_EQ(image.height, b.height) << name;
    if (b.bits) {
      EXPECT_EQ(image.bits, b.bits) << name;
    } else {
      EXPECT_TRUE(image.bits == 8 || image.bits == 24) << name;
    }
    const bool black = std::all_of(image.pixels.begin(), image.pixels.end(),
                                   [](const art::Rgb& c) { return c == art::kBlack; });
    EXPECT_EQ(black, b.black) << name << (b.black ? " should be all black" : " shows nothing");
  }
  // The bezel's display area is black, so the instruments placed in it show.
  const art::Image bezel = art::read_bmp(std::string(GAUGES_DIR) + "/Veltrix_Background/0x1400.bmp");
  for (int y = 38; y < 690; ++y) {
    for (int x = 38; x < 698; ++x) ASSERT_EQ(bezel.at(x, y), art::kBlack) << x << "," << y;
  }
}

// A placed width and height scale the gauge: at twice the size every pixel
// of the gauge covers two by two pixels, at twice the height alone one by two.
TEST(DefaultPanel, PlacedSizeScalesTheGauge) {
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  host.load("Veltrix_parkbrake");
  host.set_token(323, 30000);  // the handle pulled: a picture with detail in both directions
  host.start();
  host.cycle();
  host::PanelWindow window{.section = "Window00", .title = "test", .width = 400, .height = 140};
  window.gauges = {
      {.number = 0, .module = "Veltrix_parkbrake", .x = 0, .y = 0, .line = 1},
      {.number = 1, .module = "Veltrix_parkbrake", .x = 100, .y = 0, .width = 182, .height = 130, .line = 2},
      {.number = 2, .module = "Veltrix_parkbrake", .x = 300, .y = 0, .width = 91, .height = 130, .line = 3}};
  host::Renderer renderer;
  std::vector<std::string> problems;
  cairo_surface_t* drawn = host::draw_panel(renderer, host, window, "test.cfg", 1.0, &problems);
  EXPECT_TRUE(problems.empty());
  cairo_surface_flush(drawn);
  const int stride = cairo_image_surface_get_stride(drawn);
  const unsigned char* data = cairo_image_surface_get_data(drawn);
  auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF; };
  int lit = 0;
  for (int y = 0; y < 65; ++y) {
    for (int x = 0; x < 91; ++x) {
      const uint32_t native = at(x, y);
      lit += native != at(399, 139);
      for (int d = 0; d < 4; ++d) {
        ASSERT_EQ(at(100 + 2 * x + d % 2, 2 * y + d / 2), native) << "twice the size, at " << x << "," << y;
      }
      ASSERT_EQ(at(300 + x, 2 * y), native) << "twice the height, at " << x << "," << y;
      ASSERT_EQ(at(300 + x, 2 * y + 1), native) << "twice the height, at " << x << "," << y;
    }
  }
  EXPECT_GT(lit, 500) << "the gauge draws a picture";
  cairo_surface_destroy(drawn);
  host.kill();
}

// The default panel: every gauge inside the window, and gauges overlap only
// where one lies wholly inside another's transparent (black) area, as the
// flight instruments lie in the bezel's display area.
TEST(DefaultPanel, GaugesOverlapOnlyInsideTransparentAreas) {
  const host::Layout layout = host::read_layout(DEFAULT_PANEL);
  ASSERT_FALSE(layout.windows.empty());
  const host::PanelWindow& window = layout.windows.front();
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  std::vector<std::string> problems;  // modules not built yet are left out here
  host::load_window(host, layout, window, &problems);
  struct Placed {
    const host::Placement* p;
    int w, h;
    art::Image background;
  };
  std::vector<Placed> placed;
  for (const host::Placement& p : window.gauges) {
    for (const auto& g : host.gauges()) {
      if (g->name != p.module) continue;
      const std::vector<host::BitmapUse> uses = host::bitmaps_needed(*g);
      ASSERT_FALSE(uses.empty()) << p.module;
      art::Image bg = art::read_bmp(host::bitmap_folder(*g) + "/" + art::bitmap_file_name(uses.front().id));
      const int w = p.width ? p.width : bg.width, h = p.height ? p.height : bg.height;
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + w <= window.width && p.y + h <= window.height)
          << p.module << " reaches outside the window";
      placed.push_back({&p, w, h, std::move(bg)});
    }
  }
  for (size_t a = 0; a < placed.size(); ++a) {
    for (size_t b = a + 1; b < placed.size(); ++b) {
      const Placed& under = placed[a];
      const Placed& over = placed[b];
      const int left = std::max(under.p->x, over.p->x),
                right = std::min(under.p->x + under.w, over.p->x + over.w);
      const int top = std::max(under.p->y, over.p->y),
                bottom = std::min(under.p->y + under.h, over.p->y + over.h);
      if (left >= right || top >= bottom) continue;
      const bool nested = left == over.p->x && right == over.p->x + over.w && top == over.p->y &&
                          bottom == over.p->y + over.h && !under.p->width;
      bool clear = nested;
      for (int y = top; clear && y < bottom; ++y) {
        for (int x = left; clear && x < right; ++x)
          clear = under.background.at(x - under.p->x, y - under.p->y) == art::kBlack;
      }
      EXPECT_TRUE(clear) << over.p->module << " overlaps " << under.p->module
                         << " outside its transparent area";
    }
  }
}

// Turned textures and needles on an upright drawing take the renderer's own
// sampler, and strings at whole pixels their kept box images; a renderer
// held to Cairo's general path draws the same gauges the long way. Both must
// show the same picture, to the rounding of a blended pixel, at whole pixels
// and at the scales a panel places gauges at (the HSI's own among them) or
// the live viewer draws a window at for a screen, its corners between pixels.
TEST(FastPaths, DrawWhatCairosGeneralPathDraws) {
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  for (const char* module :
       {"Veltrix_Attitude", "Veltrix_HSI", "Veltrix_EICAS", "Veltrix_Airspeed_PFD", "Veltrix_PFD_Altimeter"})
    host.load(module);
  // Powered, banked, pitched and turned to angles off any round number.
  const std::pair<uint32_t, double> state[] = {{769, 1},   {773, 1},    {78, 7.3},
                                               {80, 23.7}, {84, 117.4}, {626, 77.7}};
  for (const auto& [token, value] : state) host.set_token(token, value);
  host.start();
  host.cycle(2);
  host::Renderer renderer, reference(host::Renderer::Paths::kGeneral);
  struct Scale {
    double x, y;
    double left = 0, top = 0;  // where the gauge's corner lies, in pixels
  };
  for (const Scale scale : {Scale{1, 1}, Scale{0.86, 0.861}, Scale{1.5, 1.5}, Scale{0.893, 0.893, 0.38, 0.71},
                            Scale{1.785, 1.785, 0.62, 0.15}}) {
    for (const auto& gauge : host.gauges()) {
      renderer.prepare(*gauge);
      const Size own = renderer.background_size(*gauge);
      const int width = int(std::ceil(own.width * scale.x)), height = int(std::ceil(own.height * scale.y));
      cairo_surface_t* fast = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      cairo_surface_t* general = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      cairo_t* cr = cairo_create(fast);
      cairo_translate(cr, scale.left, scale.top);
      cairo_scale(cr, scale.x, scale.y);
      renderer.draw(cr, *gauge);
      cairo_destroy(cr);
      cr = cairo_create(general);
      cairo_translate(cr, scale.left, scale.top);
      cairo_scale(cr, scale.x, scale.y);
      reference.draw(cr, *gauge);
      cairo_destroy(cr);
      cairo_surface_flush(fast);
      cairo_surface_flush(general);
      int worst = 0;
      size_t differing = 0;
      for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(fast) +
                                                          size_t(y) * cairo_image_surface_get_stride(fast));
        const auto* b = reinterpret_cast<const uint32_t*>(
            cairo_image_surface_get_data(general) + size_t(y) * cairo_image_surface_get_stride(general));
        for (int x = 0; x < width; ++x) {
          if (a[x] == b[x]) continue;
          ++differing;
          for (int shift : {0, 8, 16, 24})
            worst = std::max(worst, std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF)));
        }
      }
      EXPECT_LE(worst, 4) << gauge->name << " at " << scale.x << ": " << differing << " pixels differ";
      EXPECT_LT(differing, size_t(width) * height / 20) << gauge->name << " at " << scale.x;
      cairo_surface_destroy(fast);
      cairo_surface_destroy(general);
    }
  }
  host.kill();
}

// The renderer writes some pictures into a plain target itself (upright
// bitmaps by their runs of shown pixels, turned pictures blended in place)
// where Cairo's compositing would give the same bytes. A target Cairo must
// compose into (a part of a larger image) takes Cairo's compositing for the
// same drawing; both must come out byte for byte alike, under a clip of two
// boxes apart and over a picture already there, at whole pixels and at a
// placed scale.
TEST(FastPaths, WriteTheBytesCairosCompositingWrites) {
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  for (const char* module : {"Veltrix_Attitude", "Veltrix_HSI", "Veltrix_EICAS"}) host.load(module);
  const std::pair<uint32_t, double> state[] = {{769, 1}, {773, 1}, {78, 7.3}, {80, 23.7}, {84, 117.4}};
  for (const auto& [token, value] : state) host.set_token(token, value);
  host.start();
  host.cycle(2);
  host::Renderer renderer;
  // A picture below of every alpha, so that blending shows.
  auto fill_below = [](cairo_surface_t* s, int width, int height) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t a = uint32_t(x * 7 + y * 3) & 0xFF;
        reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] =
            a << 24 | (a / 2) << 16 | (a / 3) << 8 | a;
      }
    }
    cairo_surface_mark_dirty(s);
  };
  for (const double scale : {1.0, 0.86}) {
    for (const auto& gauge : host.gauges()) {
      renderer.prepare(*gauge);
      const Size own = renderer.background_size(*gauge);
      const int width = int(std::ceil(own.width * scale)), height = int(std::ceil(own.height * scale));
      cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
      cairo_surface_t* larger = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + 8, height + 8);
      cairo_surface_t* part = cairo_surface_create_for_rectangle(larger, 5, 3, width, height);
      fill_below(plain, width, height);
      cairo_t* cr = cairo_create(larger);
      cairo_set_source_surface(cr, plain, 5, 3);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      for (cairo_surface_t* target : {plain, part}) {
        cr = cairo_create(target);
        cairo_rectangle(cr, 0, 0, width / 3, height / 2);
        cairo_rectangle(cr, width / 2, height / 3, width - width / 2, height - height / 3);
        cairo_clip(cr);
        cairo_scale(cr, scale, scale);
        renderer.draw(cr, *gauge);
        cairo_destroy(cr);
      }
      cairo_surface_flush(larger);
      size_t differing = 0;
      for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(plain) +
                                                          size_t(y) * cairo_image_surface_get_stride(plain));
        const auto* b =
            reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(larger) +
                                              size_t(y + 3) * cairo_image_surface_get_stride(larger)) +
            5;
        for (int x = 0; x < width; ++x) differing += a[x] != b[x];
      }
      EXPECT_EQ(differing, 0U) << gauge->name << " at " << scale;
      cairo_surface_destroy(part);
      cairo_surface_destroy(larger);
      cairo_surface_destroy(plain);
    }
  }
  host.kill();
}

// --- Golden images -------------------------------------------------------------------

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

Picture pixels_of(cairo_surface_t* s) {
  cairo_surface_flush(s);
  Picture p{cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), {}};
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x)
      p.argb.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
  }
  return p;
}

// Small differences (a font hinting or filtering change) pass; a moved or
// changed part does not: at most 0.5% of the pixels may differ by more than
// 48 in a channel, and the mean channel difference stays below 1.
void expect_like_golden(cairo_surface_t* drawn, const std::string& name) {
  const std::string path = std::string(GOLDEN_DIR) + "/" + name + ".png";
  if (std::getenv("PANEL_REFRESH_GOLDEN")) {
    std::filesystem::create_directories(GOLDEN_DIR);
    host::write_png(drawn, path);
    return;
  }
  cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS)
      << path << " (refresh: see this file's header)";
  const Picture want = pixels_of(golden), got = pixels_of(drawn);
  cairo_surface_destroy(golden);
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  size_t far = 0;
  double total = 0;
  for (size_t i = 0; i < got.argb.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
      const int d = std::abs(int((got.argb[i] >> shift) & 0xFF) - int((want.argb[i] >> shift) & 0xFF));
      worst = std::max(worst, d);
      total += d;
    }
    if (worst > 48) ++far;
  }
  EXPECT_LE(far, got.argb.size() / 200) << name << ": " << far << " pixels differ";
  EXPECT_LT(total / (3.0 * got.argb.size()), 1.0) << name;
}

TEST(Golden, CockpitControlsInBothPositions) {
  const struct {
    const char* module;
    uint32_t token;
    double value;
    const char* name;
  } cases[] = {
      {"Veltrix_parkbrake", 323, 0, "parkbrake_in"},
      {"Veltrix_parkbrake", 323, 30000, "parkbrake_pulled"},
      {"Veltrix_waterrudder", 903, 0, "waterrudder_low"},
      {"Veltrix_waterrudder", 903, 1, "waterrudder_high"},
      {"Veltrix_Background", 0, 0, "background"},
  };
  for (const auto& c : cases) {
    host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
    host::Gauge& gauge = host.load(c.module);
    host.set_token(c.token, c.value);
    host.start();
    host.cycle();
    host::Renderer renderer;
    cairo_surface_t* drawn = renderer.draw_gauge(gauge, 2.0);
    expect_like_golden(drawn, c.name);
    cairo_surface_destroy(drawn);
    host.kill();
  }
}

}  // namespace
