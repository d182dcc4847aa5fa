// Clicks on the panel: a panel pixel reaches the child rectangle of the
// top-most gauge whose rectangle holds it, wherever the rectangle lies,
// through the placement and its scale; and on the panels that show the
// flight display the bezel's navigation-source key is the HSI's click area
// and nothing else's.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/drawing/layout.h"
#include "host/drawing/render.h"

namespace key_event = host::key_event;

namespace {

using Events = std::vector<host::KeyEvent>;

// The parking brake (91 x 65) has one rectangle at (7,6) 73 x 54; the water
// rudder (31 x 34) one at (1,0) 26 x 37, reaching below its picture.
struct PanelClicks : ::testing::Test {
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& brake = host.load("Veltrix_parkbrake");
  host::Gauge& rudder = host.load("Veltrix_waterrudder");
  host::PanelWindow window{.section = "Window00", .title = "test", .width = 400, .height = 300};
  host::Renderer renderer;  // the gauges' own sizes, once it prepared them
  void SetUp() override {
    host.start();
    host.cycle();
  }
  void place(std::vector<host::Placement> placements) {
    int number = 0;
    for (host::Placement& p : placements) p.number = number++;
    window.gauges = std::move(placements);
  }
  // The gauge, rectangle and gauge pixel a click on panel pixel (px, py)
  // reaches, or "none".
  std::string hit(double px, double py) {
    const std::optional<host::PanelHit> h = host::hit_panel(host, renderer, window, px + 0.5, py + 0.5);
    if (!h) return "none";
    return h->gauge->name + " " + std::to_string(h->rect) + " at " + std::to_string(h->x) + "," +
           std::to_string(h->y);
  }
};

TEST_F(PanelClicks, UnscaledGaugeMapsPixelForPixel) {
  place({{.module = "Veltrix_parkbrake", .x = 100, .y = 50}});
  EXPECT_EQ(hit(107, 56), "Veltrix_parkbrake 1 at 7,6");
  EXPECT_EQ(hit(106.5, 55.5), "Veltrix_parkbrake 1 at 7,6") << "any point of the pixel";
  EXPECT_EQ(hit(106.49, 56), "none");
  EXPECT_EQ(hit(179, 109), "Veltrix_parkbrake 1 at 79,59");
  for (auto [x, y] : {std::pair{106, 56}, {107, 55}, {180, 56}, {107, 110}, {0, 0}}) {
    EXPECT_EQ(hit(x, y), "none") << x << "," << y;
  }
}

TEST_F(PanelClicks, PlacedSizeScalesTheRectanglesAsTheGaugeIsDrawn) {
  renderer.prepare(brake);  // the gauge's own size, 91 x 65
  place({{.module = "Veltrix_parkbrake", .x = 0, .y = 0, .width = 182, .height = 130}});
  EXPECT_EQ(hit(14, 12), "Veltrix_parkbrake 1 at 7,6");
  EXPECT_EQ(hit(159, 119), "Veltrix_parkbrake 1 at 79,59");
  EXPECT_EQ(hit(13, 12), "none");
  EXPECT_EQ(hit(160, 119), "none");
  EXPECT_EQ(hit(14, 11), "none");
}

TEST_F(PanelClicks, GaugeOfUnknownSizeStandsAtItsOwnSize) {
  // Not prepared by a renderer: drawn, and hit, at its own size.
  place({{.module = "Veltrix_parkbrake", .x = 0, .y = 0, .width = 182, .height = 130}});
  EXPECT_EQ(hit(7, 6), "Veltrix_parkbrake 1 at 7,6");
  EXPECT_EQ(hit(80, 6), "none");
}

TEST_F(PanelClicks, TopMostGaugeFirstAndRectanglesOutsideThePictureCount) {
  place(
      {{.module = "Veltrix_parkbrake", .x = 0, .y = 0}, {.module = "Veltrix_waterrudder", .x = 20, .y = 20}});
  EXPECT_EQ(hit(25, 25), "Veltrix_waterrudder 1 at 5,5") << "both hold the point: the later one is on top";
  EXPECT_EQ(hit(60, 25), "Veltrix_parkbrake 1 at 60,25")
      << "the top gauge's picture does not hide the one below";
  EXPECT_EQ(hit(25, 56), "Veltrix_waterrudder 1 at 5,36")
      << "below the rudder's picture, inside its rectangle";
  EXPECT_EQ(hit(25, 57), "Veltrix_parkbrake 1 at 25,57");

  // Drawn the other way round, the brake is on top.
  place(
      {{.module = "Veltrix_waterrudder", .x = 20, .y = 20}, {.module = "Veltrix_parkbrake", .x = 0, .y = 0}});
  EXPECT_EQ(hit(25, 25), "Veltrix_parkbrake 1 at 25,25");
}

TEST_F(PanelClicks, GaugesNotLoadedAndPointsFarOutAreMissed) {
  place({{.module = "Veltrix_parkbrake", .x = 0, .y = 0}, {.module = "Veltrix_Clock", .x = 0, .y = 0}});
  EXPECT_EQ(hit(10, 10), "Veltrix_parkbrake 1 at 10,10");
  renderer.prepare(brake);
  place({{.module = "Veltrix_parkbrake", .x = -5, .y = 0, .width = 1, .height = 1}});
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (auto [x, y] : {std::pair{double(INT_MAX), double(INT_MAX)},
                      {double(INT_MIN), 0.0},
                      {1e300, 0.0},
                      {kInf, 0.0},
                      {0.0, -kInf},
                      {kNaN, 0.0},
                      {0.0, kNaN}})
    EXPECT_EQ(hit(x, y), "none") << x << "," << y;
}

TEST_F(PanelClicks, ClickPanelRunsTheHandlerOfTheRectangleHit) {
  place(
      {{.module = "Veltrix_parkbrake", .x = 0, .y = 0}, {.module = "Veltrix_waterrudder", .x = 20, .y = 20}});
  EXPECT_TRUE(host::click_panel(host, renderer, window, 25.5, 25.5));
  EXPECT_TRUE(host::click_panel(host, renderer, window, 60.5, 25.5));
  EXPECT_FALSE(host::click_panel(host, renderer, window, 90.5, 90.5));
  EXPECT_EQ(host.take_events(),
            (Events{{key_event::kWaterRudderKnob, 0}, {key_event::kParkingBrakeHandle, 0}}));
}

// --- The panels' flight display ----------------------------------------------------------

// The bezel's CDI key, the navigation-source key, in bezel pixels, and its
// neighbours in the row of soft keys (52 pixels apart).
constexpr int kKeyX = 433, kKeyY = 727, kKeyW = 26, kKeyH = 24, kKeyPitch = 52;
constexpr int kLegendBaseline = kKeyY - 6;  // the key legends stand on the frame above

const host::Placement& placement_of(const host::PanelWindow& window, const std::string& module) {
  for (const host::Placement& p : window.gauges) {
    if (p.module == module) return p;
  }
  throw std::runtime_error(module + " is not placed");
}

class FlightDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(FlightDisplay, NavigationSourceKeyIsTheHsiClickAreaAndNothingElse) {
  const host::Layout layout = host::read_layout(std::string(PANELS_DIR) + "/" + GetParam());
  const host::PanelWindow& window = layout.windows.front();
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  std::vector<std::string> problems;  // modules not built yet are left out here
  host::load_window(host, layout, window, &problems);
  host::Renderer renderer;
  for (auto& g : host.gauges()) renderer.prepare(*g);  // their sizes, for the placed scale
  host.start();
  host.cycle();
  host::Gauge& hsi = host.gauge("Veltrix_HSI");
  const host::Placement& bezel = placement_of(window, "Veltrix_Background");
  const int key_x = bezel.x + kKeyX, key_y = bezel.y + kKeyY;  // panel pixels

  // The bezel draws a key there: a uniform face inside a lighter rim.
  const art::Image bezel_picture =
      art::read_bmp(host::bitmap_folder(host.gauge("Veltrix_Background")) + "/0x1400.bmp");
  const art::Rgb face = bezel_picture.at(kKeyX + kKeyW / 2, kKeyY + kKeyH / 2);
  for (int y = kKeyY + 2; y < kKeyY + kKeyH - 2; ++y) {
    for (int x = kKeyX + 2; x < kKeyX + kKeyW - 2; ++x)
      ASSERT_EQ(bezel_picture.at(x, y), face) << x << "," << y;
  }
  EXPECT_NE(bezel_picture.at(kKeyX - 3, kKeyY + kKeyH / 2), face) << "the frame left of the key";
  EXPECT_NE(bezel_picture.at(kKeyX + kKeyW + 2, kKeyY + kKeyH / 2), face) << "the frame right of the key";

  // The HSI's click area on the panel: every pixel whose click reaches it.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (int y = key_y - 40; y < key_y + kKeyH + 40; ++y) {
    for (int x = key_x - 40; x < key_x + kKeyW + 40; ++x) {
      const std::optional<host::PanelHit> h = host::hit_panel(host, renderer, window, x + 0.5, y + 0.5);
      if (!h || h->gauge != &hsi) continue;
      EXPECT_EQ(h->rect, 1);
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_LE(left, right) << "no pixel near the key reaches the HSI";
  // It covers the whole key ...
  EXPECT_LE(left, key_x);
  EXPECT_GE(right, key_x + kKeyW - 1);
  EXPECT_LE(top, key_y);
  EXPECT_GE(bottom, key_y + kKeyH - 1);
  // ... and nothing else of the bezel: not the neighbouring keys, not the
  // legends above, not the bezel's edge.
  EXPECT_GT(left, key_x - kKeyPitch + kKeyW - 1);
  EXPECT_LT(right, key_x + kKeyPitch);
  EXPECT_GT(top, bezel.y + kLegendBaseline);
  EXPECT_LT(bottom, bezel.y + bezel_picture.height - 4);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const art::Rgb c = bezel_picture.at(x - bezel.x, y - bezel.y);
      EXPECT_TRUE(c.r < 120 && c.g < 120 && c.b < 120) << "a legend at " << x << "," << y;
    }
  }

  // No other gauge's rectangle reaches any pixel of it.
  for (const auto& other : host.gauges()) {
    if (other.get() == &hsi) continue;
    for (const host::Placement& p : window.gauges) {
      if (p.module != other->name) continue;
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          int gx = 0, gy = 0;
          ASSERT_TRUE(host::panel_to_gauge(p, renderer.background_size(*other), x + 0.5, y + 0.5, &gx, &gy));
          EXPECT_EQ(host::Host::hit_test(*other, gx, gy), 0) << other->name << " at " << x << "," << y;
        }
      }
    }
  }

  // A click on the key, in panel pixels, asks for the other navigation source.
  host.take_events();
  EXPECT_TRUE(host::click_panel(host, renderer, window, key_x + kKeyW / 2.0, key_y + kKeyH / 2.0));
  EXPECT_TRUE(host::click_panel(host, renderer, window, key_x, key_y));
  EXPECT_TRUE(host::click_panel(host, renderer, window, key_x + kKeyW - 0.01, key_y + kKeyH - 0.01));
  EXPECT_EQ(host.take_events(), (Events{{key_event::kVor1InputNavGps, 0},
                                        {key_event::kVor1InputNavGps, 0},
                                        {key_event::kVor1InputNavGps, 0}}));
  host.kill();
}

INSTANTIATE_TEST_SUITE_P(Panels, FlightDisplay, ::testing::Values("default.cfg", "two_screens.cfg"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
