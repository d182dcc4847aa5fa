// The annunciator through the host, loaded with the utility strip that owns
// "testbutton": its definition, the binding in either load order, the test,
// every caption's condition and threshold, the AMPS count, the cover, the
// first-draw reset and its bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "host/scenario/scenario.h"
#include "support/bitmaps/bmp.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_test.h"

namespace {

using nlohmann::json;

namespace token = host::token;
constexpr int kAnnunciatorTestButton = 5;  // the utility strip's child rectangle
// Element numbers in these tests count from 1, as in the description's "i" field. Tests that read
// elements.at() directly count from 0, so the cover is at(29) there.
constexpr int kCover = 30;

// Captions in chain order: element, caption, spaces before "%.0f",
// position, box width and colour.
struct Caption {
  int element;
  const char* caption;
  // The run of spaces pushes the trailing number out past the caption's box. The count differs
  // from caption to caption and must match the gauge's caption_format argument.
  int spaces;
  int x, y, width;
  // Blue is in the high byte and red in the low one, so 0x0000FF is red.
  uint32_t colour;
};
constexpr uint32_t kRed = 0x0000FF, kAmber = 0x00ECFF, kGrey = 0x9F9F9F, kGreen = 0x00FF00,
                   kYellow = 0x00EEFF;
// Written out separately from the gauge's own table, so a moved, recoloured or reordered caption
// has to be changed in both places.
constexpr Caption kCaptions[] = {
    {2, "FIRE ENG", 102, 0, 0, 632, kRed},        {3, "PROP DE-ICE", 81, 468, 125, 164, kAmber},
    {4, "FAILURE", 100, 0, 25, 632, kRed},        {5, "STRC DE-ICE", 86, 468, 150, 164, kAmber},
    {6, "OIL TEMP", 100, 0, 50, 632, kRed},       {7, "----------", 85, 468, 100, 164, kGrey},
    {8, "OIL PRESS", 94, 0, 75, 632, kRed},       {9, "----------", 81, 156, 75, 476, kGrey},
    {10, "GEN OFF", 98, 0, 100, 632, kAmber},     {11, "----------", 108, 156, 100, 476, kGrey},
    {12, "ENG OFF", 120, 0, 125, 632, kAmber},    {13, "----------", 107, 156, 125, 476, kGrey},
    {14, "START ENG", 101, 0, 150, 632, kGreen},  {15, "----------", 94, 156, 150, 476, kGrey},
    {16, "REVERSER", 86, 156, 50, 476, kAmber},   {17, "----------", 70, 312, 75, 320, kGrey},
    {18, "VOLTS", 107, 468, 0, 164, kAmber},      {19, "AMPS", 28, 468, 25, 164, kAmber},
    {20, "HYDRAULICS", 76, 468, 75, 164, kAmber}, {21, "VACUUM", 74, 468, 50, 164, kAmber},
    {22, "SPOILERS", 79, 312, 100, 320, kAmber},  {23, "WATER RUDDER", 71, 312, 50, 320, kYellow},
    {24, "BRAKES", 80, 312, 125, 320, kAmber},    {25, "PARK.BRAKE", 36, 312, 150, 320, kAmber},
    {26, "FUEL LOW", 45, 312, 0, 320, kYellow},   {27, "DOOR OPEN", 72, 312, 25, 320, kAmber},
    {28, "STALL", 114, 156, 0, 476, kRed},        {29, "OVERSPEED", 70, 156, 25, 476, kRed},
};
// AMPS has its own callback with a counter, and it is the one caption whose number changes: 1
// while lit, 0 otherwise.
constexpr int kAmps = 19;

// A powered aircraft in cruise: every condition at rest, no caption lit.
const gauge_test::Tokens kCruise = {
    {token::kAvionicsPower, 1},
    {token::kOilTemperature, 560.0},
    {token::kOilPressure, 6000.0},
    {token::kGeneratorOn, 1},
    {token::kN1, 70},
    {token::kBatteryVolts, 28},
    {token::kHydraulics, 3000},
    {token::kLeftTank, 100},
    {token::kRightTank, 100},
    {token::kBatteryAmps, 5.0},
};

struct Annunciator : gauge_test::GaugeTest {
  Annunciator()
      : GaugeTest({.gauge = "Veltrix_Annunciator",
                   .sound = false,
                   .before = {"Veltrix_utils"},
                   .on_start = kCruise}) {}
  host::Gauge& utils = host.gauge("Veltrix_utils");

  void SetUp() override {
    GaugeTest::SetUp();
    host.cycle();
  }
  // The elements shown, among the captions.
  std::vector<int> lit() {
    std::vector<int> shown;
    for (int i = 2; i <= 29; ++i)
      if (!element(i).hidden()) shown.push_back(i);
    return shown;
  }
};

// --- Definition ------------------------------------------------------------------

// The expected rows are copied from the gauge's published element table, not
// from gauge.cpp: the definition is held to what the gauge must be.
TEST_F(Annunciator, DescribeMatchesTheElementTable) {
  const json d = json::parse(host::describe(gauge));
  EXPECT_EQ(d["name"], "Veltrix_Annunciator");
  EXPECT_EQ(d["tooltip"], nullptr);
  EXPECT_EQ(d["rects"], json::array());
  // Array comparison is ordered, so this pins the refresh order of the gauge's token table.
  // "testbutton" is absent because it is bound by name and is not one of the module's declared
  // variables.
  EXPECT_EQ(d["vars"], json({769, 887, 564, 561, 562, 566, 626, 563, 67,  68,  641, 304, 303,
                             868, 903, 325, 322, 323, 382, 752, 751, 824, 378, 904, 13}));
  // The outer braces make an array holding one object, to which the captions and the cover are
  // appended in chain order.
  json expected = {{{"i", 1}, {"kind", "static"}, {"bitmap", 0x1400}, {"x", 0}, {"y", 0}}};
  for (const Caption& c : kCaptions) {
    expected.push_back({{"i", c.element},
                        {"kind", "string"},
                        {"bitmap", nullptr},
                        {"x", c.x},
                        {"y", c.y},
                        {"box", {c.width, 32}},
                        {"font", "Glass Gauge"},
                        {"weight", 400},
                        {"color", c.colour}});
    // Boxes share a right edge 2 pixels past the 630-pixel panel, for example 468 + 164 = 632.
    EXPECT_EQ(c.x + c.width, 632) << c.caption;
  }
  expected.push_back({{"i", 30}, {"kind", "icon"}, {"bitmap", 0x1100}, {"x", 0}, {"y", 0}, {"frames", 2}});
  EXPECT_EQ(d["elements"], expected);
}

// --- Test ------------------------------------------------------------------------

TEST_F(Annunciator, TestButtonLightsEveryCaptionAndTheDashes) {
  // Nothing may be lit beforehand, or the count after the click would not prove that the test lit
  // the captions.
  EXPECT_TRUE(lit().empty());
  host.click(utils, kAnnunciatorTestButton);
  // The click changes the named variable at once, but the gauge copies it into its test word
  // during an update, so a cycle must follow.
  host.cycle();
  EXPECT_EQ(lit().size(), 28U);
  for (const Caption& c : kCaptions) {
    const host::ElementState& e = element(c.element);
    EXPECT_TRUE(e.bright()) << c.caption;
    // The caption, its run of spaces and the number: 0, or 1 for AMPS lit.
    const std::string number = c.element == kAmps ? "1" : "0";
    EXPECT_EQ(e.text, std::string(c.caption) + std::string(c.spaces, ' ') + number) << c.caption;
  }
  host.click(utils, kAnnunciatorTestButton);
  host.cycle();
  EXPECT_TRUE(lit().empty());
  // The text is set even while the caption is hidden. During the test the count was forced to 20,
  // then cleared in the same draw because the current of 5.0 is above -1.0, so the number is back
  // to 0.
  EXPECT_EQ(element(kAmps).text, "AMPS" + std::string(28, ' ') + "0");
}

TEST_F(Annunciator, OnlyATestButtonOfExactlyOneTests) {
  for (int32_t value : {2, -1, 5}) {
    host.set_named("testbutton", value);
    host.cycle();
    EXPECT_TRUE(lit().empty()) << value;
  }
}

TEST_F(Annunciator, UnpoweredTheCoverHidesEverythingAndTheTestIsOff) {
  host.set_named("testbutton", 1);
  host.set_token(token::kFireCaption, 1);
  for (double power : {0.0, 0.99, -0.5}) {
    host.set_token(token::kAvionicsPower, power);
    host.cycle();
    EXPECT_EQ(element(kCover).value, 1.0) << power;
    EXPECT_FALSE(element(kCover).hidden());
    // The test word is 0: only the captions whose conditions hold are drawn,
    // and the cover lies over them.
    EXPECT_EQ(lit(), std::vector<int>{2}) << power;
  }
  // Any non-zero whole part powers the panel and lets the test through.
  for (double power : {1.0, 2.0, -1.0}) {
    host.set_token(token::kAvionicsPower, power);
    host.cycle();
    EXPECT_EQ(element(kCover).value, 0.0) << power;
    EXPECT_EQ(lit().size(), 28U) << power;
  }
  EXPECT_EQ(element(kCover).element->image_flags, 0x83U);  // the cover touches no flag
}

// --- Binding ---------------------------------------------------------------------

TEST(AnnunciatorBinding, TheTestReachesTheAnnunciatorInEitherLoadOrder) {
  for (bool utils_first : {true, false}) {
    SCOPED_TRACE(utils_first ? "utility strip first" : "annunciator first");
    host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
    host::Gauge* utils = nullptr;
    host::Gauge* annunciator = nullptr;
    if (utils_first) {
      utils = &host.load("Veltrix_utils");
      annunciator = &host.load("Veltrix_Annunciator");
    } else {
      annunciator = &host.load("Veltrix_Annunciator");
      utils = &host.load("Veltrix_utils");
    }
    host.start();  // every install before any initialise
    host.set_token(token::kAvionicsPower, 1);
    host.set_token(token::kGeneratorOn, 1);
    host.cycle();
    EXPECT_TRUE(annunciator->elements.at(9).hidden());  // GEN OFF
    host.click(*utils, kAnnunciatorTestButton);
    EXPECT_EQ(host.named().at("testbutton"), 1);
    host.cycle();
    EXPECT_FALSE(annunciator->elements.at(9).hidden());
    EXPECT_FALSE(annunciator->elements.at(6).hidden());  // a placeholder dash
    host.kill();
  }
}

TEST(AnnunciatorBinding, WithoutTheUtilityStripNoTestAndNoFault) {
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& annunciator = host.load("Veltrix_Annunciator");
  host::Gauge& utils = host.load("Veltrix_utils");
  // Initialised before the strip registered its names: the binding is empty.
  host.service(annunciator, kServiceInstall);
  host.service(annunciator, kServiceInitialise);
  host.service(utils, kServiceInstall);
  host.service(utils, kServiceInitialise);
  host.set_token(token::kAvionicsPower, 1);
  host.set_token(token::kGeneratorOn, 1);
  host.cycle(2);
  host.set_named("testbutton", 1);
  host.cycle();
  EXPECT_TRUE(annunciator.elements.at(9).hidden());
  EXPECT_EQ(annunciator.elements.at(kCover - 1).value, 0.0);
  host.kill();
}

// --- Conditions ------------------------------------------------------------------

// The conditions name their tokens by number, as the gauge's published
// caption table does: the rows are copied from it, not from gauge.cpp.
TEST_F(Annunciator, EachCaptionLightsOnItsOwnCondition) {
  // Values sit just either side of each limit. Oil temperature 527.6 converts to 19.95 and lights,
  // 527.7 to 20.002 and does not; 599.6 gives 59.95, 599.7 gives 60.005. Oil pressure 2881 gives
  // 19.994 and 2882 gives 20.001; 10086 gives 69.997 and 10087 gives 70.004. NaN fails both
  // comparisons, so it lights nothing. AMPS is tested separately because it needs repeated
  // updates.
  const struct {
    uint32_t token;
    double value;
    // The complete list of lit captions, so a value that also lit a neighbour would fail.
    std::vector<int> lit;
  } cases[] = {
      {887, 1.0, {2}},    {887, 0.999, {}},   {904, 1.0, {3}},     {564, 1.0, {4}},     {13, 1.0, {5}},
      {561, 527.6, {6}},  {561, 527.7, {}},   {561, 599.6, {}},    {561, 599.7, {6}},   {561, NAN, {}},
      {562, 2881.0, {8}}, {562, 2882.0, {}},  {562, 10086.0, {}},  {562, 10087.0, {8}}, {566, 0.0, {10}},
      {566, 0.5, {}},     {626, 14.99, {12}}, {626, 15.0, {}},     {563, 1.0, {14}},    {641, 0.0101, {16}},
      {641, 0.01, {}},    {382, 1.0, {18}},   {752, 21.99, {18}},  {752, 22.0, {}},     {824, 0.99, {20}},
      {824, 1.0, {}},     {378, 1.0, {21}},   {325, 100.01, {22}}, {325, 100.0, {}},    {903, 1.0, {23}},
      {322, 10.01, {24}}, {322, 10.0, {}},    {323, 100.01, {25}}, {323, 100.0, {}},    {304, 24.9, {26}},
      {303, 24.9, {26}},  {304, 25.0, {}},    {868, 1.0, {27}},    {67, 1.0, {28}},     {68, 1.0, {29}},
  };
  for (const auto& c : cases) {
    // The cruise value is put back after each case, so one token at a time is away from rest.
    const double before = host.token(c.token);
    host.set_token(c.token, c.value);
    host.cycle();
    EXPECT_EQ(lit(), c.lit) << "token " << c.token << " at " << c.value;
    host.set_token(c.token, before);
  }
}

// --- AMPS ------------------------------------------------------------------------

TEST_F(Annunciator, AmpsLightsAfterTwentyDischargingUpdates) {
  host.set_token(token::kBatteryAmps, -1.5);
  host.cycle(19);
  EXPECT_TRUE(element(kAmps).hidden());
  host.cycle();
  EXPECT_FALSE(element(kAmps).hidden());
  EXPECT_EQ(element(kAmps).text, "AMPS" + std::string(28, ' ') + "1");
  host.cycle(50);  // stays lit while discharging
  EXPECT_FALSE(element(kAmps).hidden());
  // Exactly -1.0 holds the count.
  host.set_token(token::kBatteryAmps, -1.0);
  host.cycle(3);
  EXPECT_FALSE(element(kAmps).hidden());
  // One update above -1.0 puts it out and restarts the count.
  host.set_token(token::kBatteryAmps, -0.5);
  host.cycle();
  EXPECT_TRUE(element(kAmps).hidden());
  EXPECT_EQ(element(kAmps).text, "AMPS" + std::string(28, ' ') + "0");
  host.set_token(token::kBatteryAmps, -1.5);
  host.cycle(19);
  EXPECT_TRUE(element(kAmps).hidden());
  host.cycle();
  EXPECT_FALSE(element(kAmps).hidden());
}

TEST_F(Annunciator, AmpsCountOnlyConsecutiveUpdatesAndExactlyMinusOneHolds) {
  host.set_token(token::kBatteryAmps, -1.5);
  host.cycle(10);
  host.set_token(token::kBatteryAmps, -1.0);
  host.cycle(5);  // held at 10
  host.set_token(token::kBatteryAmps, -1.5);
  host.cycle(9);
  EXPECT_TRUE(element(kAmps).hidden());
  host.cycle();
  EXPECT_FALSE(element(kAmps).hidden());
}

TEST_F(Annunciator, AfterTheTestAmpsStaysLitOnlyWhileDischarging) {
  for (auto [current, stays] : {std::pair{-1.5, true}, {-1.0, true}, {-0.5, false}, {5.0, false}}) {
    host.set_token(token::kBatteryAmps, current);
    host.set_named("testbutton", 1);
    host.cycle();
    EXPECT_FALSE(element(kAmps).hidden()) << current;
    host.set_named("testbutton", 0);
    host.cycle();
    EXPECT_EQ(element(kAmps).hidden(), !stays) << current;
    host.set_token(token::kBatteryAmps, 5.0);
    host.cycle();
  }
}

// --- First draw ------------------------------------------------------------------

TEST(AnnunciatorFirstDraw, ClearsTheTestButtonOnce) {
  // A host of its own is used because the fixture's set-up would already have spent the first
  // draw.
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& annunciator = host.load("Veltrix_Annunciator");
  host.load("Veltrix_utils");
  host.start();
  host.set_named("testbutton", 1);
  host.service(annunciator, kServiceDraw);  // the annunciator's first draw, alone
  EXPECT_EQ(host.named().at("testbutton"), 0);
  host.set_named("testbutton", 1);
  host.service(annunciator, kServiceDraw);
  EXPECT_EQ(host.named().at("testbutton"), 1);
  // Not even after kill and a new initialise.
  host.kill();
  // Starting again does not bring the reset back, so a test switched on after a restart survives
  // the next draw.
  host.start();
  host.set_named("testbutton", 1);
  host.service(annunciator, kServiceDraw);
  EXPECT_EQ(host.named().at("testbutton"), 1);
  host.kill();
}

TEST(AnnunciatorFirstDraw, ClearsTheAmpsCount) {
  host::Host host{{.gauges_dir = GAUGES_DIR, .sound = false}};
  host::Gauge& annunciator = host.load("Veltrix_Annunciator");
  host.start();
  host.set_token(token::kAvionicsPower, 1);
  host.set_token(token::kBatteryAmps, -1.5);
  host.cycle();  // counts 1, then the first draw clears the count
  host.cycle(19);
  EXPECT_TRUE(annunciator.elements.at(kAmps - 1).hidden());
  host.cycle();
  EXPECT_FALSE(annunciator.elements.at(kAmps - 1).hidden());
  host.kill();
}

// --- Sample scenario -------------------------------------------------------------

// The sample scenario shows what it says: a dump with every caption lit and
// uncovered, the radar altimeter turned off and on again, and the cover.
TEST(AnnunciatorScenario, SampleShowsTheTestTheRadioAltButtonAndTheCover) {
  std::ostringstream out;
  host::run_scenario_file(SAMPLE_SCENARIO, {.gauges_dir = GAUGES_DIR, .sound = false}, out);
  std::vector<json> dumps;
  std::istringstream lines(out.str());
  // The scenario output holds one JSON object per line, in the order the dumps were taken.
  for (std::string line; std::getline(lines, line);) dumps.push_back(json::parse(line));
  ASSERT_FALSE(dumps.empty());
  bool all_lit = false;
  std::vector<int> radar_modes;
  for (const json& dump : dumps) {
    const json& elements = dump["gauges"]["Veltrix_Annunciator"];
    int shown = 0;
    // Each visible string adds 1; the icon and the static image are skipped by their kind.
    for (const json& e : elements) shown += e["kind"] == "string" && !e["hidden"].get<bool>();
    // Both must hold in the same dump: 28 captions shown and the cover, the last element, on its
    // tiny frame.
    all_lit = all_lit || (shown == 28 && elements.back()["value"] == 0.0);
    radar_modes.push_back(dump["named"]["ra_mode_r"]);
  }
  EXPECT_TRUE(all_lit);
  // The search for 1 below starts from this first 0, so a mode that was on only before being
  // turned off does not pass.
  const auto off = std::find(radar_modes.begin(), radar_modes.end(), 0);
  ASSERT_NE(off, radar_modes.end());
  EXPECT_NE(std::find(off, radar_modes.end(), 1), radar_modes.end());
  EXPECT_EQ(dumps.back()["gauges"]["Veltrix_Annunciator"].back()["value"], 1.0);
}

// --- Bitmaps ---------------------------------------------------------------------

art::Image bitmap(uint32_t id) { return gauge_test::bitmap("Veltrix_Annunciator", id); }

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(AnnunciatorBitmaps, BlackFieldTinyFrameAndNearBlackCover) {
  const struct {
    uint32_t id;
    int width, height;
    art::Rgb colour;
  } bitmaps[] = {{0x1400, 630, 186, {0, 0, 0}}, {0x1100, 4, 3, {0, 0, 0}}, {0x1101, 630, 186, {5, 5, 5}}};
  for (const auto& b : bitmaps) {
    const art::Image image = bitmap(b.id);
    EXPECT_EQ(image.width, b.width) << art::bitmap_file_name(b.id);
    EXPECT_EQ(image.height, b.height) << art::bitmap_file_name(b.id);
    EXPECT_EQ(image.bits, 8) << art::bitmap_file_name(b.id);
    // An empty pixel list would pass this check, so the size checks above are needed beside it.
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [&](const art::Rgb& p) {
      return p == b.colour;
    })) << art::bitmap_file_name(b.id);
  }
}

}  // namespace
