// The renderer on small gauges made for the test: element arrays built with
// the framework's builders, synthetic bitmaps written as BMP files, values
// set as a cycle would leave them, and the drawn pixels checked.
#include "host/drawing/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "art/art.h"
#include "framework/gauge.h"
#include "host/core/element_kind.h"
#include "support/text/cp1252.h"
#include "support/text/excerpt.h"
#include "tests/gauge_drawing.h"

namespace {

namespace fs = std::filesystem;
using art::Rgb;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{100, 100, 100};

// A bitmap filled with `fill`, then the given pixels painted.
art::Image picture(int w, int h, Rgb fill,
                   const std::vector<std::pair<std::pair<int, int>, Rgb>>& pixels = {}) {
  art::Image image{.width = w, .height = h, .bits = 24};
  image.pixels.assign(static_cast<size_t>(w) * h, fill);
  for (const auto& [at, c] : pixels) image.pixels[static_cast<size_t>(at.second) * w + at.first] = c;
  return image;
}

// A gauge of the elements given, with its bitmaps in a folder of its own.
struct Synthetic {
  fs::path dir;
  host::Gauge gauge;
  std::vector<Element> chain;

  explicit Synthetic(const std::string& name) {
    dir = fs::temp_directory_path() / ("render_test_" + name + "_" + std::to_string(::getpid()));
    fs::create_directories(dir / name);
    gauge.name = name;
    gauge.path = (dir / (name + ".so")).string();
  }
  ~Synthetic() { fs::remove_all(dir); }

  void bitmap(uint32_t id, const art::Image& image) {
    art::write_bmp((dir / gauge.name / art::bitmap_file_name(id)).string(), image);
  }
  // Call once all elements are added: links the chain into the gauge.
  host::ElementState& add(Element e) {
    chain.push_back(e);
    gauge.elements.clear();
    for (size_t i = 0; i < chain.size(); ++i)
      gauge.elements.push_back({.element = &chain[i], .index = int(i) + 1});
    return gauge.elements.back();
  }
  host::ElementState& at(int index) { return gauge.elements.at(index - 1); }
};

// The drawn gauge's pixels.
struct Drawn : gauge_test::Drawn {
  bool lit(int x, int y) const {  // anything brighter than the black background
    const Rgb c = at(x, y);
    return c.r + c.g + c.b > 150;
  }
};

Drawn draw(host::Renderer& renderer, host::Gauge& gauge, double scale = 1.0) {
  return {gauge_test::draw(renderer, gauge, scale)};
}

std::string str(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// --- Needles ---------------------------------------------------------------

// A needle 25 pixels long from its pivot (2,1) along +x, on a 100x100 gauge
// pivoting at (50,50).
struct NeedleGauge : Synthetic {
  host::Renderer renderer;
  explicit NeedleGauge(std::initializer_list<NeedlePoint> table) : Synthetic("needle") {
    bitmap(0x100, picture(100, 100, art::kBlack));
    art::Image needle = picture(28, 3, art::kBlack);
    for (int x = 0; x < 28; ++x) needle.pixels[28 + x] = kWhite;
    bitmap(0x200, needle);
    add(gauge::static_image(0x100, {0, 0}));
    gauge::NeedleDefinition definition{
        .bitmap = 0x200, .pivot = {50, 50}, .offset = {2, 1}, .points = uint32_t(table.size())};
    std::copy(table.begin(), table.end(), definition.table);
    add(gauge::needle(definition));
  }
  // Whether the needle covers the point 20 pixels from the pivot at `angle`
  // degrees clockwise from +x, and not the point at the opposite side.
  void expect_pointing(double value, double angle) {
    at(2).value = value;
    const Drawn d = draw(renderer, gauge);
    const double a = angle * std::numbers::pi / 180;
    const int x = int(std::lround(50 + 20 * std::cos(a))), y = int(std::lround(50 + 20 * std::sin(a)));
    EXPECT_TRUE(d.lit(x, y)) << "value " << value << " should point at " << angle << " degrees (" << x << ","
                             << y << ")";
    const int ox = int(std::lround(50 - 20 * std::cos(a))), oy = int(std::lround(50 - 20 * std::sin(a)));
    EXPECT_FALSE(d.lit(ox, oy)) << "value " << value << " also lights the opposite side";
  }
};

TEST(RenderNeedle, PointsAtEachTablePointAndTurnsClockwiseBetween) {
  // East = 0, south = 50, west = 100: clockwise on the screen.
  NeedleGauge g({{90, 50, 0, 0}, {50, 90, 50, 0}, {10, 50, 100, 0}});
  const struct {
    double value, angle;
  } cases[] = {
      {0, 0},     {50, 90},  {100, 180},  // the table points
      {25, 45},   {75, 135}, {10, 18},    // between them, linear in the value
      {-25, -45},                         // before the table: along the first segment
      {125, 225},                         // after it: along the last segment
  };
  for (const auto& c : cases) g.expect_pointing(c.value, c.angle);
}

TEST(RenderNeedle, ThreePointTableTakesEachSegmentsOwnRate) {
  // East = 0, south = 10, west = 100: 9 degrees per unit, then 1.
  NeedleGauge g({{90, 50, 0, 0}, {50, 90, 10, 0}, {10, 50, 100, 0}});
  const struct {
    double value, angle;
  } cases[] = {
      {5, 45},    {10, 90}, {55, 135}, {99, 179},  // the first and second segments
      {-5, -45},                                   // before the table: the first segment's rate
      {145, 225},                                  // after it: the last segment's
  };
  for (const auto& c : cases) g.expect_pointing(c.value, c.angle);
}

TEST(RenderNeedle, FullTurnTableWrapsPast360) {
  // Both points straight above the pivot: one full clockwise turn.
  NeedleGauge g({{50, 10, 0, 0}, {50, 10, 360, 0}});
  const struct {
    double value, angle;
  } cases[] = {{0, -90}, {90, 0}, {180, 90}, {360, -90}, {450, 0}, {-340, -70}, {-270, 0}, {720 + 180, 90}};
  for (const auto& c : cases) g.expect_pointing(c.value, c.angle);
}

TEST(RenderNeedle, FullTurnTablesOf359AndOfThreePoints) {
  // 0 straight above the pivot, 359 a pixel anticlockwise of it: one full
  // clockwise turn less a degree and a half, about a degree per unit.
  NeedleGauge g({{50, 10, 0, 0}, {49, 10, 359, 0}});
  const struct {
    double value, angle;
  } cases[] = {{0, -90}, {90, 0}, {180, 90}, {270, 180}, {359, -91.4}, {360, -90.4}, {-340, -69.6}};
  for (const auto& c : cases) g.expect_pointing(c.value, c.angle);

  // Up, down, up again: two clockwise half turns.
  NeedleGauge three({{50, 10, 0, 0}, {50, 90, 180, 0}, {50, 10, 360, 0}});
  const struct {
    double value, angle;
  } turn[] = {{90, 0}, {180, 90}, {270, 180}, {360, -90}, {450, 0}, {-90, 180}};
  for (const auto& c : turn) three.expect_pointing(c.value, c.angle);
}

TEST(RenderNeedle, NonFiniteValuesPointAtTheTableEnds) {
  NeedleGauge g({{90, 50, 0, 0}, {50, 90, 50, 0}});
  g.expect_pointing(NAN, 0);
  g.expect_pointing(-INFINITY, 0);
  g.expect_pointing(INFINITY, 90);
}

TEST(RenderNeedle, TurnedNeedleIsSmoothlyFiltered) {
  NeedleGauge g({{90, 50, 0, 0}, {50, 90, 90, 0}});
  g.at(2).value = 30;  // an angle that falls between pixels
  const Drawn d = draw(g.renderer, g.gauge);
  int partial = 0;
  for (uint32_t p : d.argb) {
    const int level = p & 0xFF;
    if (level > 10 && level < 245) ++partial;
  }
  EXPECT_GT(partial, 10) << "a turned needle should have blended edge pixels";
}

// --- Moving images -----------------------------------------------------------

// A 20x20 window at (10,10) over a 20x60 strip whose every row has its own
// colour; the window's left column is outside, its row 5 carries a white mark.
struct TapeGauge : Synthetic {
  host::Renderer renderer;
  static Rgb row_colour(int row) { return {uint8_t(200 - row * 3), uint8_t(row * 4), 128}; }

  TapeGauge(double first, double second) : Synthetic("tape") {
    bitmap(0x100, picture(40, 40, kGrey));
    art::Image strip = picture(20, 60, art::kBlack);
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 20; ++x) strip.pixels[y * 20 + x] = row_colour(y);
    }
    bitmap(0x300, strip);
    art::Image window = picture(20, 20, art::kGlass);
    for (int y = 0; y < 20; ++y) window.pixels[y * 20] = art::kBlack;
    for (int x = 12; x < 20; ++x) window.pixels[5 * 20 + x] = kWhite;
    bitmap(0x301, window);
    add(gauge::static_image(0x100, {0, 0}));
    add(gauge::moving(
        {.bitmap = 0x300, .position = {10, 10}, .range_x = {0, 0}, .range_y = {first, second}}));
  }
  // The strip row seen on window row `row` at value `y`.
  void expect_row(double y, int window_row, int strip_row) {
    at(2).y = y;
    const Drawn d = draw(renderer, gauge);
    EXPECT_EQ(d.at(15, 10 + window_row), row_colour(strip_row))
        << "value " << y << ": window row " << window_row << " shows " << str(d.at(15, 10 + window_row));
  }
};

TEST(RenderMoving, FirstBoundTopOnTopSecondBoundBottomOnBottomLinearBetween) {
  TapeGauge g(0, 100);
  g.expect_row(0, 0, 0);      // top on top
  g.expect_row(100, 19, 59);  // bottom on bottom
  g.expect_row(100, 0, 40);
  g.expect_row(50, 0, 20);  // halfway: half the 40-pixel travel
  g.expect_row(25, 0, 10);
  g.expect_row(-30, 0, 0);  // beyond the range: the nearer bound
  g.expect_row(170, 19, 59);
  g.expect_row(NAN, 0, 0);
}

TEST(RenderMoving, FirstBoundLargerReversesTravel) {
  TapeGauge g(100, 0);
  g.expect_row(100, 0, 0);
  g.expect_row(0, 19, 59);
  g.expect_row(75, 0, 10);
}

// A 20x20 window at (10,10) over a 60x20 strip whose every column has its
// own colour, travelling along x.
struct SideTapeGauge : Synthetic {
  host::Renderer renderer;
  SideTapeGauge(double first, double second) : Synthetic("side_tape") {
    bitmap(0x100, picture(40, 40, kGrey));
    art::Image strip = picture(60, 20, art::kBlack);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 60; ++x) strip.pixels[y * 60 + x] = TapeGauge::row_colour(x);
    }
    bitmap(0x300, strip);
    bitmap(0x301, picture(20, 20, art::kGlass));
    add(gauge::static_image(0x100, {0, 0}));
    add(gauge::moving(
        {.bitmap = 0x300, .position = {10, 10}, .range_x = {first, second}, .range_y = {0, 0}}));
  }
  // The strip column seen on window column `column` at value `x`.
  void expect_column(double x, int window_column, int strip_column) {
    at(2).x = x;
    const Drawn d = draw(renderer, gauge);
    EXPECT_EQ(d.at(10 + window_column, 15), TapeGauge::row_colour(strip_column))
        << "value " << x << ": window column " << window_column;
  }
};

TEST(RenderMoving, AlongXFirstBoundLeftOnLeftSecondBoundRightOnRight) {
  SideTapeGauge g(-10, 10);
  g.expect_column(-10, 0, 0);
  g.expect_column(10, 19, 59);
  g.expect_column(0, 0, 20);
  g.expect_column(25, 19, 59);  // beyond the range: the nearer bound
  SideTapeGauge reversed(10, -10);
  reversed.expect_column(10, 0, 0);
  reversed.expect_column(-10, 19, 59);
  reversed.expect_column(5, 0, 10);
}

TEST(RenderMoving, WindowClipsAndDrawsItsOwnMarkings) {
  TapeGauge g(0, 100);
  const Drawn d = draw(g.renderer, g.gauge);
  EXPECT_EQ(d.at(10, 12), kGrey) << "the window's black column is outside: the background shows";
  EXPECT_EQ(d.at(25, 15), kWhite) << "the window's marking lies over the strip";
  EXPECT_EQ(d.at(15, 15), TapeGauge::row_colour(5)) << "left of the marking the strip shows";
  EXPECT_EQ(d.at(15, 35), kGrey) << "strip rows below the window are clipped";
}

// --- Sprites -------------------------------------------------------------------

// A 41x41 texture with a red bar from its centre (20,20) to the right edge,
// seen through a 60x60 window at (0,0) whose columns 0..9 are outside; the
// texture centre is gauge pixel (30,30).
struct SpriteGauge : Synthetic {
  host::Renderer renderer;
  explicit SpriteGauge(double scale_rot = -1) : Synthetic("sprite") {
    bitmap(0x100, picture(60, 60, kGrey));
    art::Image texture = picture(41, 41, art::kBlack);
    for (int x = 20; x < 41; ++x) texture.pixels[20 * 41 + x] = kRed;
    bitmap(0x400, texture);
    art::Image window = picture(60, 60, art::kGlass);
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 10; ++x) window.pixels[y * 60 + x] = art::kBlack;
    }
    bitmap(0x401, window);
    add(gauge::static_image(0x100, {0, 0}));
    add(gauge::sprite({.bitmap = 0x400,
                       .position = {0, 0},
                       .offset = {30, 30},
                       .scale_x = 1,
                       .scale_y = 2,
                       .scale_rot = scale_rot}));
  }
  bool red(const Drawn& d, int x, int y) {
    const Rgb c = d.at(x, y);
    return c.r > 180 && c.g < 80;
  }
};

TEST(RenderSprite, ShiftedAlongItsOwnAxesAndTurnedAboutTheTextureCentre) {
  const struct {
    double scale_rot;
    double x, y, rot;
    int on_x, on_y;    // a pixel the bar covers
    int off_x, off_y;  // one it does not
  } cases[] = {
      {-1, 0, 0, 0, 45, 30, 30, 45},    // at rest: the bar runs right from the centre
      {-1, 0, 3, 0, 45, 24, 45, 30},    // y shift 3 x scale 2 = 6 pixels up (sprites are y-up)
      {-1, 5, 0, 0, 50, 30, 32, 30},    // x shift 5 pixels right
      {-1, 0, 0, -90, 30, 15, 30, 45},  // rotation -90 x scale -1 = 90 degrees anticlockwise: pointing up
      {-1, 0, 0, 90, 30, 45, 30, 15},   // -90: clockwise, pointing down
      {-1, 0, 0, -45, 37, 23, 37, 37},  // 45 degrees anticlockwise: up and right
      {2, 0, 0, 45, 30, 15, 45, 30},    // 45 x scale 2 = 90 degrees anticlockwise
      // Shifted 6 pixels up the texture, then the whole turned a quarter
      // anticlockwise about (30,30): the bar starts 6 pixels left of it.
      {-1, 0, 3, -90, 24, 20, 30, 20},
      // Shifted 5 pixels along the bar, then turned: 5 pixels up from (30,30).
      {-1, 5, 0, -90, 30, 12, 35, 30},
  };
  for (const auto& c : cases) {
    SpriteGauge g(c.scale_rot);
    g.at(2).x = c.x;
    g.at(2).y = c.y;
    g.at(2).rot = c.rot;
    const Drawn d = draw(g.renderer, g.gauge);
    EXPECT_TRUE(g.red(d, c.on_x, c.on_y))
        << c.x << "," << c.y << "," << c.rot << ": " << str(d.at(c.on_x, c.on_y));
    EXPECT_FALSE(g.red(d, c.off_x, c.off_y)) << c.x << "," << c.y << "," << c.rot;
    EXPECT_EQ(d.at(5, 5), kGrey) << "texture black is transparent";
  }
}

TEST(RenderSprite, ClippedToItsWindow) {
  SpriteGauge g;
  g.at(2).x = -25;  // the bar now runs from x 5 to 25
  const Drawn d = draw(g.renderer, g.gauge);
  EXPECT_TRUE(g.red(d, 12, 30));
  EXPECT_EQ(d.at(7, 30), kGrey) << "outside the window the bar is clipped away";
  g.at(2).x = 30;  // beyond the window's right edge
  const Drawn beyond = draw(g.renderer, g.gauge);
  for (int x = 0; x < 60; ++x) EXPECT_FALSE(g.red(beyond, x, 30)) << x;
}

// --- Sliders, icons, order, transparency, hiding ----------------------------------

struct ImageGauge : Synthetic {
  host::Renderer renderer;
  ImageGauge() : Synthetic("images") {
    bitmap(0x100, picture(40, 40, kGrey));
    bitmap(0x500, picture(3, 3, kWhite));
    bitmap(0x600, picture(4, 4, kRed));
    bitmap(0x601, picture(4, 4, kGreen));
    bitmap(0x602, picture(4, 4, kBlue));
    // A 6x6 picture: black but for a green centre.
    bitmap(0x700, picture(6, 6, art::kBlack, {{{2, 2}, kGreen}, {{3, 3}, kGreen}}));
    add(gauge::static_image(0x100, {0, 0}));
  }
};

TEST(RenderSlider, StandsAtPositionPlusValueTimesScale) {
  ImageGauge g;
  g.add(gauge::slider({.bitmap = 0x500, .position = {10, 10}, .scale_x = 2, .scale_y = -1}));
  const struct {
    double x, y;
    int left, top;
  } cases[] = {{0, 0, 10, 10}, {5, 3, 20, 7}, {-2.5, -4, 5, 14}, {NAN, 0, 10, 10}};
  for (const auto& c : cases) {
    g.at(2).x = c.x;
    g.at(2).y = c.y;
    const Drawn d = draw(g.renderer, g.gauge);
    EXPECT_EQ(d.at(c.left, c.top), kWhite) << c.x << "," << c.y;
    EXPECT_EQ(d.at(c.left + 2, c.top + 2), kWhite);
    EXPECT_EQ(d.at(c.left - 1, c.top), kGrey);
    EXPECT_EQ(d.at(c.left, c.top + 3), kGrey);
  }
}

TEST(RenderIcon, ValueSelectsTheFrameTruncatedAndLimited) {
  ImageGauge g;
  g.add(gauge::icon({.bitmap = 0x600, .position = {5, 5}, .frames = 3}));
  const struct {
    double value;
    Rgb colour;
  } cases[] = {{0, kRed},    {1, kGreen}, {2, kBlue},  {1.99, kGreen}, {2.9, kBlue},      {7, kBlue},
               {-0.5, kRed}, {-3, kRed},  {NAN, kRed}, {1e12, kBlue},  {INFINITY, kBlue}, {-INFINITY, kRed}};
  for (const auto& c : cases) {
    g.at(2).value = c.value;
    EXPECT_EQ(draw(g.renderer, g.gauge).at(6, 6), c.colour) << "value " << c.value;
  }
}

// An icon frame past the first that the module left out: the gauge still
// prepares and draws, and while the value selects that frame the icon shows
// nothing (the radio stack's lit legends ship one frame of two).
TEST(RenderIcon, AFrameLeftOutDrawsNothing) {
  ImageGauge g;
  g.bitmap(0xA00, picture(4, 4, kRed));  // 0xA01 is not there
  g.add(gauge::icon({.bitmap = 0xA00, .position = {5, 5}, .frames = 2}));
  ASSERT_NO_THROW(g.renderer.prepare(g.gauge));
  const struct {
    double value;
    Rgb colour;
  } cases[] = {{0, kRed}, {1, kGrey}, {5, kGrey}, {-1, kRed}, {NAN, kRed}, {0, kRed}};
  for (const auto& c : cases) {
    g.at(2).value = c.value;
    EXPECT_EQ(draw(g.renderer, g.gauge).at(6, 6), c.colour) << "value " << c.value;
  }
}

TEST(RenderIcon, TheFirstFrameCannotBeLeftOut) {
  ImageGauge g;
  g.bitmap(0xA01, picture(4, 4, kRed));
  g.add(gauge::icon({.bitmap = 0xA00, .position = {5, 5}, .frames = 2}));
  EXPECT_THROW(g.renderer.prepare(g.gauge), host::RenderError);
}

TEST(RenderChain, BlackIsTransparentHiddenIsNotDrawnLaterDrawsOver) {
  ImageGauge g;
  g.add(gauge::static_image(0x700, {10, 10}));                               // black with green pixels
  g.add(gauge::static_image(0x500, {20, 20}));                               // white square
  g.add(gauge::icon({.bitmap = 0x600, .position = {21, 21}, .frames = 3}));  // red over the white
  Drawn d = draw(g.renderer, g.gauge);
  EXPECT_EQ(d.at(10, 10), kGrey) << "black pixels let the background show";
  EXPECT_EQ(d.at(12, 12), kGreen);
  EXPECT_EQ(d.at(20, 20), kWhite);
  EXPECT_EQ(d.at(21, 21), kRed) << "the later element lies over the earlier";

  g.at(4).element->image_flags |= kImageHidden;
  d = draw(g.renderer, g.gauge);
  EXPECT_EQ(d.at(21, 21), kWhite) << "a hidden element is not drawn";
  g.at(2).element->image_flags |= kImageHidden;
  EXPECT_EQ(draw(g.renderer, g.gauge).at(12, 12), kGrey);
}

TEST(RenderScale, WholeScalesKeepEveryPixelOtherScalesFilterThinLines) {
  ImageGauge g;
  g.add(gauge::slider({.bitmap = 0x500, .position = {10, 10}, .scale_x = 1, .scale_y = 1}));
  g.at(2).x = 4;
  const Drawn twice = draw(g.renderer, g.gauge, 2);
  ASSERT_EQ(twice.width, 80);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      const bool in_square = x >= 28 && x < 34 && y >= 20 && y < 26;
      ASSERT_EQ(twice.at(x, y), in_square ? kWhite : kGrey) << x << "," << y;
    }
  }
  // A one-pixel line at a third of the size still shows, wherever it falls.
  for (int column : {9, 10, 11}) {
    ImageGauge lined;
    art::Image line = picture(1, 30, kWhite);
    lined.bitmap(0x800, line);
    lined.add(gauge::static_image(0x800, {column, 0}));
    const Drawn third = draw(lined.renderer, lined.gauge, 1.0 / 3);
    const Rgb c = third.at(3, 5);
    EXPECT_GT(c.r, kGrey.r + 20) << "a line in column " << column << " drops out: " << str(c);
    EXPECT_LT(c.r, 255) << "and is blended with what lies beside it";
  }
}

// --- Strings -------------------------------------------------------------------

struct TextGauge : Synthetic {
  host::Renderer renderer;
  TextGauge() : Synthetic("text") {
    bitmap(0x100, picture(120, 60, art::kBlack));
    add(gauge::static_image(0x100, {0, 0}));
  }
  host::ElementState& text(const char* font, Point at, Size box, uint32_t colour, const std::string& text) {
    host::ElementState& s =
        add(gauge::string({.position = at, .box = box, .font = font, .weight = 400, .color = colour}));
    s.text = text;
    return s;
  }
};

// The box of lit pixels.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
Ink ink(const Drawn& d) {
  Ink k;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      if (!d.lit(x, y)) continue;
      k.left = std::min(k.left, x), k.right = std::max(k.right, x);
      k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
    }
  }
  return k;
}

// The middle of a digit or a capital a third of the way down the box, in
// boxes of the heights the gauges use.
TEST(RenderString, LeftAlignedAThirdDownAndClippedToItsBox) {
  for (const char* font : {"Glass Gauge", "Quartz"}) {
    for (int height : {30, 36, 50}) {
      TextGauge g;
      g.text(font, {10, 5}, {40, height}, 0x00FFFFFF, "8888888888");
      const Drawn d = draw(g.renderer, g.gauge);
      const Ink k = ink(d);
      EXPECT_GE(k.left, 10) << font;
      EXPECT_LE(k.left, 14) << font << ": text starts at the box's left edge";
      EXPECT_LE(k.right, 49) << font << ": the long text is cut at the box's right edge";
      EXPECT_GE(k.right, 44) << font << ": and fills the box up to there";
      EXPECT_GE(k.top, 5) << font;
      EXPECT_NEAR((k.top + k.bottom + 1) / 2.0, 5 + height / 3.0, 1.0)
          << font << " in a box " << height << " high";
    }
  }
}

TEST(RenderString, ColourWordIsBlueGreenRed) {
  TextGauge g;
  g.text("Glass Gauge", {0, 0}, {120, 60}, 0x000000FF, "HHHH");  // 0x00BBGGRR: red
  const Drawn d = draw(g.renderer, g.gauge);
  int red = 0, other = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const Rgb c = d.at(x, y);
      if (c.r > 200 && c.g < 30 && c.b < 30)
        ++red;
      else if (c.g > 30 || c.b > 30)
        ++other;
    }
  }
  EXPECT_GT(red, 50);
  EXPECT_EQ(other, 0);
}

TEST(RenderString, BytesAreWindows1252AndHiddenStringsAreNotDrawn) {
  TextGauge g;
  host::ElementState& s = g.text("Glass Gauge", {0, 0}, {120, 60}, 0x00FFFFFF, "\xB0");  // the degree sign
  EXPECT_GE(ink(draw(g.renderer, g.gauge)).right, 0) << "0xB0 draws a glyph";
  s.element->image_flags |= kImageHidden;
  EXPECT_EQ(ink(draw(g.renderer, g.gauge)).right, -1);
  EXPECT_EQ(host::to_utf8(host::decode_cp1252("12\xB0 \x80")), "12\xC2\xB0 \xE2\x82\xAC");
}

// The inspector's record of a string and the picture read a module's bytes
// by one table: every byte is the same character in both, and the five
// bytes Windows-1252 leaves unassigned are the replacement character.
TEST(RenderString, InspectorShowsEveryByteAsThePictureReadsIt) {
  TextGauge g;
  host::ElementState& s = g.text("Glass Gauge", {0, 0}, {120, 60}, 0x00FFFFFF, "");
  auto inspected = [&](const std::string& bytes) {
    s.text = bytes;
    return nlohmann::json::parse(host::element_record(s))["text"].get<std::string>();
  };
  for (int byte = 1; byte < 256; ++byte) {
    const std::string bytes(1, static_cast<char>(byte));
    EXPECT_EQ(inspected(bytes), host::to_utf8(host::decode_cp1252(bytes))) << "byte 0x" << std::hex << byte;
  }
  const std::map<std::string, std::string> characters = {
      {"A", "A"},         {"\x80", "\u20AC"}, {"\x81", "\uFFFD"}, {"\x8D", "\uFFFD"},
      {"\x8F", "\uFFFD"}, {"\x90", "\uFFFD"}, {"\x9D", "\uFFFD"}, {"\x9F", "\u0178"},
      {"\xA0", "\u00A0"}, {"\xB0", "\u00B0"}, {"\xFF", "\u00FF"},
  };
  for (const auto& [bytes, utf8] : characters) EXPECT_EQ(inspected(bytes), utf8) << host::excerpt(bytes);
}

TEST(RenderString, SideBySideQuartzFieldsReadAsOneLine) {
  // The clock's first line: "L 09" ":05" ":30" in 42-pixel boxes.
  TextGauge g;
  g.bitmap(0x100, picture(345, 70, art::kBlack));
  g.text("Quartz", {171, 22}, {172, 42}, 0x000000FF, "L 09");
  const Drawn first = draw(g.renderer, g.gauge);
  const Ink hours = ink(first);
  g.at(2).element->image_flags |= kImageHidden;
  g.text("Quartz", {226, 22}, {117, 42}, 0x000000FF, ":05");
  const Ink minutes = ink(draw(g.renderer, g.gauge));
  EXPECT_LT(hours.right, 226) << "the hours end before the minutes' box begins";
  EXPECT_GT(hours.right, 226 - 14) << "and no wider gap than a character";
  EXPECT_EQ(hours.bottom, minutes.bottom) << "the fields share a baseline";
  EXPECT_LE(minutes.bottom - minutes.top, 26) << "lines 26 pixels apart do not run into each other";
  EXPECT_GE(minutes.bottom - minutes.top, 16);
  g.at(3).element->image_flags |= kImageHidden;
  g.text("Quartz", {265, 22}, {78, 42}, 0x000000FF, ":30");
  const Ink seconds = ink(draw(g.renderer, g.gauge));
  EXPECT_NEAR(seconds.left - minutes.right, minutes.left - hours.right, 2)
      << "both colons stand as far from the digits before them: 09:05:30, not 09:05 :30";
}

// "Glass Gauge" is the proportional B612, not B612 Mono (which fontconfig
// also lists as a "B612"): an I is narrower than an M. Its space is as wide
// as a digit, so a caption's run of spaces pushes its number out of the
// box (the annunciator's "OIL PRESS", 94 spaces and "0" in 632 pixels).
TEST(RenderString, GlassGaugeIsProportionalWithSpacesAsWideAsDigits) {
  auto ink_of = [](const std::string& text, Size box) {
    TextGauge g;
    g.bitmap(0x100, picture(640, 40, art::kBlack));
    g.text("Glass Gauge", {0, 4}, box, 0x00FFFFFF, text);
    return ink(draw(g.renderer, g.gauge));
  };
  const Ink ii = ink_of("IIII", {120, 32}), mm = ink_of("MMMM", {120, 32});
  EXPECT_LT(ii.right - ii.left, (mm.right - mm.left) / 2);
  EXPECT_EQ(ink_of("8 8", {120, 32}).right, ink_of("888", {120, 32}).right);
  EXPECT_EQ(ink_of("OIL PRESS" + std::string(94, ' ') + "0", {632, 32}).right,
            ink_of("OIL PRESS", {632, 32}).right);
}

// Quartz letters come from a face whose letters read as themselves (a
// segment "V" reads as "I/"), each centred in its digit cell like the
// narrow "1", as tall as about a digit; the decimal point has room of its own.
TEST(RenderString, QuartzLettersTheOneAndThePointReadAtOneToOne) {
  auto drawn_text = [](const std::string& text) {
    TextGauge g;
    g.text("Quartz", {10, 10}, {100, 36}, 0x00FFFFFF, text);
    return draw(g.renderer, g.gauge);
  };
  const Ink eight = ink(drawn_text("8"));
  const double cell_centre = (eight.left + eight.right) / 2.0;
  for (const char* glyph : {"1", "V", "H", "D"}) {
    const Ink k = ink(drawn_text(glyph));
    EXPECT_NEAR((k.left + k.right) / 2.0, cell_centre, 1.0) << glyph;
    EXPECT_GE(k.bottom - k.top, 0.8 * (eight.bottom - eight.top)) << glyph;
    EXPECT_LE(k.bottom - k.top, eight.bottom - eight.top + 1) << glyph;
  }
  // A V meets in one point at the bottom of its cell: no stroke runs down
  // the cell's left side.
  const Drawn drawn = drawn_text("V");
  const Ink v = ink(drawn);
  int bottom_left = 0, bottom_lit = 0, bottom_sum = 0;
  for (int y = v.bottom - 2; y <= v.bottom; ++y) {
    for (int x = v.left; x <= v.right; ++x) {
      if (!drawn.lit(x, y)) continue;
      ++bottom_lit, bottom_sum += x;
      if (x < v.left + (v.right - v.left) / 4) ++bottom_left;
    }
  }
  EXPECT_EQ(bottom_left, 0);
  ASSERT_GT(bottom_lit, 0);
  EXPECT_NEAR(static_cast<double>(bottom_sum) / bottom_lit, cell_centre, 1.5);

  // The decimal point stands apart from the digits on either side, large
  // enough to see: "8.8" is three runs of lit columns with clear gaps.
  const Drawn point = drawn_text("8.8");
  std::vector<std::pair<int, int>> runs;  // first and last column of each run
  for (int x = 0; x < point.width; ++x) {
    bool lit = false;
    for (int y = 0; y < point.height && !lit; ++y) lit = point.lit(x, y);
    if (!lit) continue;
    if (runs.empty() || runs.back().second != x - 1)
      runs.push_back({x, x});
    else
      runs.back().second = x;
  }
  ASSERT_EQ(runs.size(), 3U) << "8, the point, 8";
  EXPECT_GE(runs[1].first - runs[0].second, 3) << "gap before the point";
  EXPECT_GE(runs[2].first - runs[1].second, 3) << "gap after the point";
  EXPECT_GE(runs[1].second - runs[1].first + 1, 2) << "the point's width";
}

// Quartz is fixed-pitch and a space is a blank cell: "8 8" is as wide as
// "888", so a legend's run of spaces pushes its trailing digit (the HSI's
// "ADF" and 41 spaces before "0") out of a box 417 pixels wide.
TEST(RenderString, QuartzSpacesAreBlankDigitCells) {
  auto ink_of = [](const std::string& text, Size box) {
    TextGauge g;
    g.bitmap(0x100, picture(440, 40, art::kBlack));
    g.text("Quartz", {15, 0}, box, 0x00FFFFFF, text);
    return ink(draw(g.renderer, g.gauge));
  };
  EXPECT_EQ(ink_of("8 8", {417, 36}).right, ink_of("888", {417, 36}).right);
  const Ink legend = ink_of("ADF" + std::string(41, ' ') + "0", {417, 36});
  EXPECT_EQ(legend.right, ink_of("ADF", {417, 36}).right) << "the trailing 0 lies past the box";
}

// --- Errors ---------------------------------------------------------------------

TEST(RenderErrors, MissingOrBadBitmapIsOneLineNamingTheFile) {
  ImageGauge g;
  g.add(gauge::static_image(0x900, {0, 0}));
  try {
    g.renderer.prepare(g.gauge);
    FAIL() << "a missing bitmap must be reported";
  } catch (const host::RenderError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("images"), std::string::npos) << m;
    EXPECT_NE(m.find("0x0900.bmp"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

TEST(RenderChain, AGaugeAloneTakesInBitmapsPastItsBackground) {
  ImageGauge g;
  g.add(gauge::slider({.bitmap = 0x500, .position = {39, 45}, .scale_x = 1, .scale_y = 1}));
  g.add(gauge::static_image(0x700, {-3, 2}));  // left of the background: cut off
  const Drawn d = draw(g.renderer, g.gauge);
  EXPECT_EQ(d.width, 42);
  EXPECT_EQ(d.height, 48);
  EXPECT_EQ(d.at(41, 47), kWhite) << "the slider below the background is drawn";
  EXPECT_EQ(d.at(0, 5), kGreen) << "its pixels inside the background are drawn";
  EXPECT_EQ(g.renderer.background_size(g.gauge).width, 40) << "the gauge's own size stays its background's";
}

// --- Gauges that come and go ------------------------------------------------------

// A module rebuilt in its place and loaded again, its gauge landing where the
// gone one stood: drawn from its own bitmaps, with nothing kept for the gone one.
TEST(RenderLifetime, AGaugeAtAGoneGaugesAddressIsPreparedAfresh) {
  Synthetic g("reused");
  g.bitmap(0x100, picture(8, 8, kRed));
  g.add(gauge::static_image(0x100, {0, 0}));
  host::Renderer renderer;
  std::optional<host::Gauge> slot(g.gauge);
  const host::Gauge* first = &*slot;
  EXPECT_EQ(draw(renderer, *slot).at(4, 4), kRed);
  slot.reset();
  g.bitmap(0x100, picture(6, 6, kGreen));
  slot.emplace(g.gauge);
  ASSERT_EQ(&*slot, first);
  const Drawn d = draw(renderer, *slot);
  EXPECT_EQ(d.width, 6);
  EXPECT_EQ(d.at(4, 4), kGreen);
  EXPECT_EQ(renderer.prepared_gauges(), 1U);
}

TEST(RenderErrors, PrepareTakesTheBackgroundSize) {
  ImageGauge g;
  EXPECT_EQ(g.renderer.background_size(g.gauge).width, 0)
      << "not known before the renderer prepares the gauge";
  g.renderer.prepare(g.gauge);
  EXPECT_EQ(g.renderer.background_size(g.gauge).width, 40);
  EXPECT_EQ(g.renderer.background_size(g.gauge).height, 40);
  EXPECT_EQ(host::bitmaps_needed(g.gauge).size(), 1U);
}

}  // namespace
