// The reduced engine-indication display through the host, loaded beside
// the main display: its own definition, the power tests both displays share,
// a power flag of its own, the two callbacks that differ (the face overlay's
// frame order and the second gear box's step order), and for everything else
// the same results as the main display's counterparts.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "modules/engine_display_common/display_test.h"
#include "support/bitmaps/bmp.h"

namespace {

using namespace display_test;

struct MiniEicas : DisplayHost {
  MiniEicas() : DisplayHost("Veltrix_MiniEICAS", {"Veltrix_EICAS"}) {}
  host::Gauge& main = host.gauge("Veltrix_EICAS");
  host::Gauge& mini = gauge;

  const host::ElementState& main_element(int i) { return main.elements.at(i - 1); }
};

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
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

  const double spoiler = -0.00445556640625;
  const json expected = {
      static_element(0x1200),
      icon(0x1300, 0, 0, 2),
      value_string(33, 25, 128),
      slider(0x3400, 2, 123, spoiler),
      moving(0x100, 17, 56, 0, 16384),
      slider(0x3500, 76, 123, spoiler),
      moving(0x1700, 68, 56, 9, 16384),
      value_string(112, 25, 49),
      slider(0x3200, 99, 50, 1.825),
      moving(0x1400, 113, 56, 40, 0),
      value_string(95, 171, 66, 100),
      value_string(97, 171, 64),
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
  expect_elements(described["elements"], expected, 161);
}

// The power rule and the first-draw reset (display_test.cpp), as in the main
// display: the face is frame 1 here, the blank frame 0; elements 11 and 12
// are the trim pair; element 3 is the spoiler number.
INSTANTIATE_TEST_SUITE_P(MiniEicas, PoweredDisplay,
                         ::testing::Values(Display{.module = "Veltrix_MiniEICAS",
                                                   .elements = 21,
                                                   .face = 1,
                                                   .blank = 0,
                                                   .first_trim = 11,
                                                   .last_trim = 12,
                                                   .readout = 3}),
                         display_name);

TEST_F(MiniEicas, FaceOverlayFramesAreTheOtherWayRound) {
  for (double power : {1.0, 0.5, 2.0, 0.0, 1.0}) {
    show({{token::kAvionicsPower, power}});
    const bool powered = power == 1.0;
    EXPECT_EQ(element(2).value, powered ? 1 : 0) << "power " << power;
    EXPECT_EQ(main_element(2).value, powered ? 0 : 1) << "power " << power;
  }
}

// Each display keeps its own power flag: the first draw of one leaves the
// other's alone.
TEST_F(MiniEicas, EachDisplayKeepsItsOwnPowerFlag) {
  host.service(main, kServiceUpdate);
  host.service(mini, kServiceUpdate);
  host.service(mini, kServiceDraw);  // the reduced display's first draw only
  Element* spoiler = element(3).element;
  Element* main_spoiler = main_element(28).element;
  spoiler->string.callback(spoiler);
  main_spoiler->string.callback(main_spoiler);
  EXPECT_TRUE(element(3).hidden());
  EXPECT_FALSE(main_element(28).hidden());
}

TEST_F(MiniEicas, SecondGearBoxTakesTheTransitStepLast) {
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
  const CaptionRow rows[] = {
      {18, "SPOILER  FLAPS", 91}, {19, "TRIM", 137}, {20, "ELEV.\xB0", 161}, {21, "GEAR", 108}};
  expect_caption_rows(mini, rows);
  EXPECT_EQ(element(20).text.size(), 168U);  // the longest row
}

// --- Bitmaps ---------------------------------------------------------------------

TEST(MiniEicasBitmaps, TheFaceLabelsTheWaterRudderBox) {
  display_test::expect_water_rudder_label("Veltrix_MiniEICAS", 0x1301, 43, 306);
}

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(MiniEicasBitmaps, IdsSizesAndTheMainDisplaysPixels) {
  const BitmapSize own[] = {{0x1200, 159, 338}, {0x1300, 6, 6}, {0x1301, 159, 338}};
  expect_bitmap_sizes("Veltrix_MiniEICAS", own);
  expect_black("Veltrix_MiniEICAS", {0x1200, 0x1300});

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
