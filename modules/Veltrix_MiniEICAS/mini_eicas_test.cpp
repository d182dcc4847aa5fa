// The reduced engine-indication display through the host, loaded beside
// the main display: its own definition, the two callbacks that differ (the
// face overlay's frame order and the second gear box's step order), and for
// everything else the same results as the main display's counterparts.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bmp.h"
#include "host.h"

namespace {

using nlohmann::json;

constexpr uint32_t kPower = 769;

using Tokens = std::vector<std::pair<uint32_t, double>>;

struct MiniEicas : ::testing::Test {
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& main = host.load("Veltrix_EICAS");
  host::Gauge& mini = host.load("Veltrix_MiniEICAS");

  void SetUp() override {
    host.start();
    host.set_token(kPower, 1);
  }
  const host::ElementState& element(int i) { return mini.elements.at(i - 1); }
  const host::ElementState& main_element(int i) { return main.elements.at(i - 1); }
  void show(const Tokens& tokens) {
    for (const auto& [token, value] : tokens) host.set_token(token, value);
    host.cycle();
  }
};

TEST_F(MiniEicas, DescribeMatchesTheElementTable) {
  const json described = json::parse(host::describe(mini));
  EXPECT_EQ(described["name"], "Veltrix_MiniEICAS");
  EXPECT_EQ(described["tooltip"], "EICAS");
  EXPECT_EQ(described["rects"], json::array());
  // The first 53 of the main display's variables, up to and including 903.
  json main_vars = json::parse(host::describe(main))["vars"];
  main_vars.erase(main_vars.begin() + 53, main_vars.end());
  EXPECT_EQ(described["vars"], main_vars);
  EXPECT_EQ(described["vars"].back(), 903);

  auto value = [](int x, int y, int w, int weight = 400) {
    return json{{"kind", "string"}, {"bitmap", nullptr}, {"x", x},           {"y", y},
                {"box", {w, 36}},   {"font", "Quartz"},  {"weight", weight}, {"color", 0xFFFFFF}};
  };
  auto label = [](int x, int y, int w) {
    return json{{"kind", "string"}, {"bitmap", nullptr},     {"x", x},        {"y", y},
                {"box", {w, 32}},   {"font", "Glass Gauge"}, {"weight", 400}, {"color", 0xFF871C}};
  };
  auto icon = [](int bitmap, int x, int y, int frames) {
    return json{{"kind", "icon"}, {"bitmap", bitmap}, {"x", x}, {"y", y}, {"frames", frames}};
  };
  auto moving = [](int bitmap, int x, int y, double first, double second) {
    return json{{"kind", "moving"}, {"bitmap", bitmap},      {"x", x},
                {"y", y},           {"range_x", {0.0, 0.0}}, {"range_y", {first, second}}};
  };
  auto slider = [](int bitmap, int x, int y, double scale_y) {
    return json{{"kind", "slider"}, {"bitmap", bitmap}, {"x", x}, {"y", y}, {"scale", {0.0, scale_y}}};
  };
  const double spoiler = -0.00445556640625;
  const json expected = {
      {{"kind", "static"}, {"bitmap", 0x1200}, {"x", 0}, {"y", 0}},
      icon(0x1300, 0, 0, 2),
      value(33, 25, 128),
      slider(0x3400, 2, 123, spoiler),
      moving(0x100, 17, 56, 0, 16384),
      slider(0x3500, 76, 123, spoiler),
      moving(0x1700, 68, 56, 9, 16384),
      value(112, 25, 49),
      slider(0x3200, 99, 50, 1.825),
      moving(0x1400, 113, 56, 40, 0),
      value(95, 171, 66, 100),
      value(97, 171, 64),
      icon(0x6400, 2, 237, 3),
      icon(0x1600, 85, 237, 3),
      icon(0x6500, 2, 271, 3),
      icon(0x6600, 85, 271, 3),
      icon(0x4000, 43, 306, 2),
      label(2, 0, 159),
      label(56, 147, 105),
      label(2, 173, 159),
      label(54, 204, 107),
  };
  const json& elements = described["elements"];
  ASSERT_EQ(elements.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    json want = expected[k];
    want["i"] = k + 1;
    EXPECT_EQ(elements[k], want) << "element " << k + 1;
    if (want["kind"] == "string") {
      EXPECT_EQ(want["x"].get<int>() + want["box"][0].get<int>(), 161);
    }
  }
}

TEST_F(MiniEicas, FaceOverlayFramesAreTheOtherWayRound) {
  for (double power : {1.0, 0.5, 2.0, 0.0, 1.0}) {
    show({{kPower, power}});
    const bool powered = power == 1.0;
    EXPECT_EQ(element(2).value, powered ? 1 : 0) << "power " << power;
    EXPECT_EQ(main_element(2).value, powered ? 0 : 1) << "power " << power;
    EXPECT_FALSE(element(2).hidden());
    EXPECT_TRUE(element(2).bright());
    for (int i = 3; i <= 21; ++i) {
      if ((i == 11 || i == 12) && powered) continue;  // the trim pair shows one of the two
      EXPECT_EQ(element(i).hidden(), !powered) << "element " << i << ", power " << power;
      EXPECT_TRUE(element(i).bright()) << "element " << i;
    }
  }
}

// The first draw clears the power flag once, as in the main display.
TEST_F(MiniEicas, FirstDrawResetsThePowerFlagOnce) {
  Element* face = element(2).element;
  Element* spoiler = element(3).element;
  host.service(mini, kServiceUpdate);
  spoiler->string.callback(spoiler);
  EXPECT_FALSE(element(3).hidden());
  host.service(mini, kServiceDraw);  // the first draw
  spoiler->string.callback(spoiler);
  EXPECT_TRUE(element(3).hidden());
  EXPECT_EQ(face->icon.callback(face), 0) << "the blank frame";
  host.cycle();  // update, callbacks, a second draw
  spoiler->string.callback(spoiler);
  EXPECT_FALSE(element(3).hidden());
  EXPECT_EQ(face->icon.callback(face), 1) << "the scale face";
}

TEST_F(MiniEicas, SecondGearBoxTakesTheTransitStepLast) {
  constexpr double kDown = 0, kTransit = 1, kUp = 2;
  const struct {
    double gear;
    double first_box;   // (2,237), as the main display's boxes
    double second_box;  // (85,237)
  } cases[] = {
      {9, kUp, kUp},
      {9.5, kTransit, kTransit},
      {16374, kTransit, kTransit},
      {16374.5, kDown, kTransit},
      {16374.999, kDown, kTransit},
      {16375, kDown, kDown},
      {16384, kDown, kDown},
      {-1, kUp, kUp},
  };
  for (const auto& c : cases) {
    show({{332, c.gear}});
    EXPECT_EQ(element(13).value, c.first_box) << c.gear;
    EXPECT_EQ(element(14).value, c.second_box) << c.gear;
    EXPECT_EQ(main_element(42).value, c.first_box) << c.gear;
    EXPECT_EQ(main_element(73).value, c.first_box) << c.gear;
  }
}

TEST_F(MiniEicas, ElevatorTrimPair) {
  const struct {
    double radians;
    bool positive_shown;
    const char* shown_text;
  } cases[] = {{0.5, true, "+28.6"}, {-0.5, false, "-28.6"}, {0, true, "+00.0"},
               {10, true, "+100.0"}, {-10, false, "-100.0"}, {-0.0007, false, "-00.0"}};
  for (const auto& c : cases) {
    show({{783, c.radians}});
    EXPECT_EQ(element(11).hidden(), !c.positive_shown) << c.radians;
    EXPECT_EQ(element(12).hidden(), c.positive_shown) << c.radians;
    EXPECT_EQ(element(c.positive_shown ? 11 : 12).text, c.shown_text) << c.radians;
  }
}

// Every other element computes what its counterpart in the main display
// computes from the same tokens.
TEST_F(MiniEicas, OtherElementsMatchTheirMainCounterparts) {
  const std::pair<int, int> counterparts[] = {
      {3, 28},  {4, 29},  {5, 30},  {6, 31},  {7, 32},  {8, 33},  {9, 34},
      {10, 35}, {11, 36}, {12, 37}, {13, 42}, {15, 43}, {16, 44}, {17, 45},
  };
  const Tokens states[] = {
      {{325, 0}, {326, 0}, {327, 0}, {328, 0}, {907, 0}, {783, 0}, {332, 0}, {333, 0}, {334, 0}, {903, 0}},
      {{325, 8000},
       {326, 4096},
       {327, 16384},
       {328, 8151.04},
       {907, 19.9},
       {783, -0.1},
       {332, 8000},
       {333, 16384},
       {334, 9},
       {903, 1}},
      {{325, 20000},
       {326, -5},
       {327, 136.5},
       {328, 16384},
       {907, 50},
       {783, 10},
       {332, 16374.5},
       {333, 9.5},
       {334, 16375},
       {903, 0}},
      {{325, -1},
       {326, 30000},
       {327, -100},
       {328, -500},
       {907, -1},
       {783, -10},
       {332, NAN},
       {333, -3},
       {334, 16374},
       {903, 1}},
  };
  for (size_t s = 0; s < std::size(states); ++s) {
    show(states[s]);
    for (const auto& [i, m] : counterparts) {
      const host::ElementState& a = element(i);
      const host::ElementState& b = main_element(m);
      EXPECT_EQ(a.value, b.value) << "state " << s << ", element " << i << " / " << m;
      EXPECT_EQ(a.x, b.x) << "state " << s << ", element " << i << " / " << m;
      EXPECT_EQ(a.y, b.y) << "state " << s << ", element " << i << " / " << m;
      EXPECT_EQ(a.text, b.text) << "state " << s << ", element " << i << " / " << m;
      EXPECT_EQ(a.hidden(), b.hidden()) << "state " << s << ", element " << i << " / " << m;
    }
  }
}

TEST_F(MiniEicas, CaptionRows) {
  show({});
  const struct {
    int element;
    const char* caption;
    int spaces;
  } rows[] = {{18, "SPOILER  FLAPS", 91}, {19, "TRIM", 137}, {20, "ELEV.\xB0", 161}, {21, "GEAR", 108}};
  for (const auto& row : rows) {
    EXPECT_EQ(element(row.element).text, std::string(row.caption) + std::string(row.spaces, ' ') + "0")
        << "element " << row.element;
    EXPECT_FALSE(element(row.element).hidden());
  }
  EXPECT_EQ(element(20).text.size(), 168U);  // the longest row
}

// --- Bitmaps ---------------------------------------------------------------------

art::Image bitmap(const char* module, uint32_t id) {
  return art::read_bmp(std::string(GAUGES_DIR) + "/" + module + "/" + art::bitmap_file_name(id));
}

TEST(MiniEicasBitmaps, IdsSizesAndTheMainDisplaysPixels) {
  const struct {
    uint32_t id;
    int width, height;
  } own[] = {{0x1200, 159, 338}, {0x1300, 6, 6}, {0x1301, 159, 338}};
  for (const auto& b : own) {
    const art::Image image = bitmap("Veltrix_MiniEICAS", b.id);
    EXPECT_EQ(image.width, b.width) << art::bitmap_file_name(b.id);
    EXPECT_EQ(image.height, b.height) << art::bitmap_file_name(b.id);
    EXPECT_EQ(image.bits, 8) << art::bitmap_file_name(b.id);
  }
  for (uint32_t id : {0x1200U, 0x1300U})
    for (const art::Rgb& p : bitmap("Veltrix_MiniEICAS", id).pixels) ASSERT_EQ(p, art::Rgb{});

  // The same pixels as the main display's, under other ids or the same ones.
  const std::pair<uint32_t, uint32_t> same[] = {
      {0x100, 0x1200},  {0x101, 0x1201},  {0x1700, 0x2600}, {0x1701, 0x2601}, {0x1400, 0x2400},
      {0x1401, 0x2401}, {0x1600, 0x2200}, {0x1601, 0x2201}, {0x1602, 0x2202}, {0x3200, 0x3200},
      {0x3400, 0x3400}, {0x3500, 0x3500}, {0x6400, 0x6400}, {0x6401, 0x6401}, {0x6402, 0x6402},
      {0x6500, 0x6500}, {0x6501, 0x6501}, {0x6502, 0x6502}, {0x6600, 0x6600}, {0x6601, 0x6601},
      {0x6602, 0x6602}, {0x4000, 0x4000}, {0x4001, 0x4001},
  };
  for (const auto& [mini_id, main_id] : same) {
    const art::Image a = bitmap("Veltrix_MiniEICAS", mini_id);
    const art::Image b = bitmap("Veltrix_EICAS", main_id);
    EXPECT_EQ(a.width, b.width) << art::bitmap_file_name(mini_id);
    EXPECT_EQ(a.height, b.height) << art::bitmap_file_name(mini_id);
    EXPECT_TRUE(a.pixels == b.pixels) << art::bitmap_file_name(mini_id) << " differs from the main display's "
                                      << art::bitmap_file_name(main_id);
  }
}

}  // namespace
