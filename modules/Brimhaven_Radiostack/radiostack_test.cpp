// The radio stack through the host: the binary-coded frequencies and codes
// as the host delivers them (32-bit words), the rounding of their read-back
// numbers, the legends, the audio-select lights, navigation power, every
// button's key event, and the bitmaps with the lit legends' missing frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "art/art.h"
#include "host/core/host.h"
#include "host/core/key_events.h"
#include "host/core/token_table.h"
#include "host/drawing/render.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_drawing.h"
#include "tests/gauge_test.h"

namespace key_event = host::key_event;

namespace {

namespace token = host::token;

// Chain positions, 1-based as in the element table.
constexpr int kLitLegends = 2;
constexpr int kTransponderCode = 11;
constexpr int kAdfFrequency = 12;
constexpr int kFirstLight = 13;
constexpr int kFirstLegend = 21;
constexpr int kLastElement = 25;

using Events = std::vector<host::KeyEvent>;

struct Radiostack : gauge_test::GaugeTest {
  Radiostack() : GaugeTest({.gauge = "Brimhaven_Radiostack", .on_start = {{token::kNavigationPower, 1}}}) {}
  // Sets a binary-coded token as the simulator holds it and runs a cycle.
  void tune(uint32_t token, uint32_t word) {
    host.set_token(token, word);
    host.cycle();
  }
};

TEST_F(Radiostack, DeclaresItsVariablesAndTooltip) {
  EXPECT_STREQ(gauge.header->name, "Brimhaven_Radiostack");
  EXPECT_STREQ(gauge.tooltip, "Radio Stack");
  std::vector<uint32_t> tokens;
  for (uint32_t i = 0; i < gauge.header->var_count; ++i) tokens.push_back(gauge.header->vars[i].token);
  EXPECT_EQ(tokens, (std::vector<uint32_t>{769, 18, 874, 773}));
  EXPECT_EQ(gauge.elements.size(), 25U);
}

// --- Frequencies and codes ---------------------------------------------------------

// The eight COM and NAV fields: chain position and own source token.
struct Field {
  int element;
  uint32_t token;
};
constexpr Field kComNavFields[] = {
    {3, 23}, {4, 617}, {5, 870}, {6, 871}, {7, 24}, {8, 872}, {9, 27}, {10, 873},
};

struct Decoded {
  uint32_t word;
  const char* text;
};

// A leading 1, then the four low nibbles; a nibble above 9 prints as two
// digits and the number grows; bits above the four nibbles are not read.
constexpr Decoded kComNav[] = {
    {0x1800, "118.00"},
    {0x0805, "108.05"},
    {0x2345, "123.45"},
    {0x0000, "100.00"},
    {0x9999, "199.99"},
    {0x3697, "136.97"},
    {0x1A00, "1110.00"},
    {0x00F0, "100.15"},
    {0xFFFF, "11515.15"},
    {0x12345, "123.45"},
    {0xFFFF1800, "118.00"},
    // The read-back number is rounded to single precision before it is
    // formatted: 100.015 is 100.01499... there, 100.315 is 100.31500...
    {0x000F, "100.01"},
    {0x003F, "100.32"},
};

TEST_F(Radiostack, ComAndNavFieldsReadOneXxDotXx) {
  for (const Field& field : kComNavFields) {
    for (const Decoded& c : kComNav) {
      tune(field.token, c.word);
      EXPECT_EQ(text(field.element), c.text) << "token " << field.token << " = " << std::hex << c.word;
    }
    // Each field reads its own token only.
    tune(field.token, 0x2280);
    for (const Field& other : kComNavFields) {
      if (other.token != field.token) {
        EXPECT_EQ(text(other.element), "100.00") << other.token;
      }
    }
    tune(field.token, 0);
  }
}

TEST_F(Radiostack, TransponderCodeKeepsItsLeadingZeros) {
  const Decoded cases[] = {
      {0x0000, "0000"}, {0x7700, "7700"}, {0x0700, "0700"},     {0x1200, "1200"},
      {0x0007, "0007"}, {0x00A0, "0100"}, {0xFFFF, "15151515"}, {0xABCD7000, "7000"},
  };
  for (const Decoded& c : cases) {
    tune(token::kTransponderCode, c.word);
    EXPECT_EQ(text(kTransponderCode), c.text) << std::hex << c.word;
  }
}

TEST_F(Radiostack, AdfTenthsOnlyRoundTheWholeKilohertz) {
  const struct {
    uint32_t adf, extension;
    const char* text;
  } cases[] = {
      {0x0350, 0x0000, "0350"},
      {0x0350, 0x0105, "1351"},  // 1350.5: a half rounds away from zero
      {0x0350, 0x0104, "1350"},
      {0x0350, 0x0106, "1351"},
      {0x0002, 0x0005, "0003"},  // 2.5 rounds up, not to the even 2
      {0x0000, 0x0005, "0001"},
      {0x0999, 0x0109, "2000"},   // 1999.9
      {0x0345, 0x00F0, "0345"},   // bits 4-7 of the extension are not read
      {0x0A00, 0x0000, "1000"},   // hundreds nibble 10: 0,10,0,0 reads 1000
      {0x0350, 0x0F05, "15351"},  // thousands nibble 15
      {0xFFFF0350, 0xFFFF0000, "0350"},
      {0x0AAA, 0x0204, "2101011"},  // 2101010.4 is 2101010.5 in single precision
  };
  for (const auto& c : cases) {
    host.set_token(token::kAdfFrequencyExtension, c.extension);
    tune(token::kAdfFrequency, c.adf);
    EXPECT_EQ(text(kAdfFrequency), c.text) << std::hex << c.adf << " " << c.extension;
  }
}

// --- Legends and lights --------------------------------------------------------------

TEST_F(Radiostack, LegendsAreTheirCaptionsThenSpacesThenTheirOwnValue) {
  const struct {
    int element;
    std::string text;
  } cases[] = {
      {21, "COM 1" + std::string(74, ' ') + "0"},       {22, "COM 2" + std::string(65, ' ') + "0"},
      {23, "NAV 1" + std::string(75, ' ') + "0"},       {24, "NAV 2" + std::string(64, ' ') + "0"},
      {25, "ATC    ADF" + std::string(133, ' ') + "0"},
  };
  host.cycle();
  for (const auto& c : cases) EXPECT_EQ(text(c.element), c.text) << "element " << c.element;
  EXPECT_EQ(element(kLitLegends).value, 0.0) << "the lit legends always show their first frame";
}

TEST_F(Radiostack, EachAudioLightShowsItsOwnToken) {
  // CM1, CM2, BTH, MKR, NV1, NV2, DME, ADF in chain order.
  const uint32_t tokens[] = {874, 875, 876, 881, 877, 878, 879, 880};
  for (int lit = 0; lit < 8; ++lit) {
    for (int i = 0; i < 8; ++i) host.set_token(tokens[i], i == lit ? 1 : 0);
    host.cycle();
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(element(kFirstLight + i).value, i == lit ? 1.0 : 0.0) << "token " << tokens[lit];
  }
}

// --- Power ---------------------------------------------------------------------------

TEST_F(Radiostack, EverythingButTheFaceShowsOnlyWhileNavigationPowerIsExactlyOne) {
  host.set_token(token::kAvionicsPower, 0);  // not read: the stack runs on navigation power
  for (double power : {1.0, 0.0, 0.5, 0.999, 2.0, -1.0, double(NAN), 1.0}) {
    host.set_token(token::kNavigationPower, power);
    host.cycle();
    const bool shown = power == 1.0;
    EXPECT_FALSE(element(1).hidden());
    EXPECT_FALSE(element(1).bright()) << "the face has no callback";
    for (int i = 2; i <= kLastElement; ++i) {
      EXPECT_EQ(element(i).hidden(), !shown) << "power " << power << ", element " << i;
      EXPECT_TRUE(element(i).bright()) << "power " << power << ", element " << i;
    }
  }
}

TEST_F(Radiostack, TextsFollowTheTokensWhileHidden) {
  host.set_token(token::kNavigationPower, 0);
  tune(23, 0x1800);
  EXPECT_TRUE(element(3).hidden());
  EXPECT_EQ(text(3), "118.00");
  EXPECT_EQ(text(kFirstLegend), "COM 1" + std::string(74, ' ') + "0");
}

// --- Buttons -------------------------------------------------------------------------

constexpr uint32_t kPress = 0x20000000;
constexpr uint32_t kRepeat = 0x20200000;

struct Button {
  const char* area;
  Box box;
  Cursor cursor;
  uint32_t flags;
  uint32_t event;
};

// The 42 child rectangles in list order.
constexpr Button kButtons[] = {
    {"COM 1 S", {159, 63, 21, 29}, kCursorHand, kPress, key_event::kCom1Swap},
    {"NAV 1 S", {163, 253, 16, 23}, kCursorHand, kPress, key_event::kNav1Swap},
    {"COM 2 S", {163, 161, 16, 24}, kCursorHand, kPress, key_event::kCom2Swap},
    {"NAV 2 S", {162, 344, 17, 25}, kCursorHand, kPress, key_event::kNav2Swap},
    {"CM1", {27, 515, 62, 43}, kCursorHand, kPress, key_event::kAudioCm1Button},
    {"CM2", {26, 564, 63, 42}, kCursorHand, kPress, key_event::kAudioCm2Button},
    {"BTH", {102, 515, 62, 43}, kCursorHand, kPress, key_event::kAudioBthButton},
    {"MKR", {102, 564, 60, 41}, kCursorHand, kPress, key_event::kAudioMkrButton},
    {"NV1", {177, 515, 63, 42}, kCursorHand, kPress, key_event::kAudioNv1Button},
    {"NV2", {177, 564, 62, 41}, kCursorHand, kPress, key_event::kAudioNv2Button},
    {"DME", {251, 515, 62, 43}, kCursorHand, kPress, key_event::kAudioDmeButton},
    {"ADF", {251, 563, 62, 42}, kCursorHand, kPress, key_event::kAudioAdfButton},
    {"COM 1 right +", {255, 62, 17, 30}, kCursorUpArrow, kRepeat, key_event::kCom1StandbyKhzUp},
    {"COM 1 right -", {286, 63, 19, 29}, kCursorDownArrow, kRepeat, key_event::kCom1StandbyKhzDown},
    {"COM 1 left +", {192, 63, 17, 28}, kCursorUpArrow, kRepeat, key_event::kCom1StandbyMhzUp},
    {"COM 1 left -", {223, 62, 20, 30}, kCursorDownArrow, kRepeat, key_event::kCom1StandbyMhzDown},
    {"COM 2 right +", {254, 153, 19, 34}, kCursorUpArrow, kRepeat, key_event::kCom2StandbyKhzUp},
    {"COM 2 right -", {286, 154, 18, 31}, kCursorDownArrow, kRepeat, key_event::kCom2StandbyKhzDown},
    {"COM 2 left +", {193, 157, 18, 27}, kCursorUpArrow, kRepeat, key_event::kCom2StandbyMhzUp},
    {"COM 2 left -", {223, 155, 19, 30}, kCursorDownArrow, kRepeat, key_event::kCom2StandbyMhzDown},
    {"NAV 1 right +", {256, 247, 17, 31}, kCursorUpArrow, kRepeat, key_event::kNav1StandbyKhzUp},
    {"NAV 1 right -", {287, 248, 16, 30}, kCursorDownArrow, kRepeat, key_event::kNav1StandbyKhzDown},
    {"NAV 1 left +", {193, 247, 17, 32}, kCursorUpArrow, kRepeat, key_event::kNav1StandbyMhzUp},
    {"NAV 1 left -", {224, 248, 17, 29}, kCursorDownArrow, kRepeat, key_event::kNav1StandbyMhzDown},
    {"NAV 2 right +", {254, 342, 19, 28}, kCursorUpArrow, kRepeat, key_event::kNav2StandbyKhzUp},
    {"NAV 2 right -", {287, 343, 16, 30}, kCursorDownArrow, kRepeat, key_event::kNav2StandbyKhzDown},
    {"NAV 2 left +", {194, 344, 16, 26}, kCursorUpArrow, kRepeat, key_event::kNav2StandbyMhzUp},
    {"NAV 2 left -", {224, 341, 18, 30}, kCursorDownArrow, kRepeat, key_event::kNav2StandbyMhzDown},
    {"transponder digit 4 +", {130, 441, 17, 18}, kCursorUpArrow, kPress, key_event::kTransponderDigit4Up},
    {"transponder digit 4 -",
     {130, 470, 19, 20},
     kCursorDownArrow,
     kPress,
     key_event::kTransponderDigit4Down},
    {"transponder digit 3 +", {98, 440, 19, 19}, kCursorUpArrow, kPress, key_event::kTransponderDigit3Up},
    {"transponder digit 3 -", {99, 470, 19, 18}, kCursorDownArrow, kPress, key_event::kTransponderDigit3Down},
    {"transponder digit 2 +", {66, 438, 20, 21}, kCursorUpArrow, kRepeat, key_event::kTransponderDigit2Up},
    {"transponder digit 2 -", {67, 469, 20, 20}, kCursorDownArrow, kPress, key_event::kTransponderDigit2Down},
    {"transponder digit 1 +", {36, 440, 19, 19}, kCursorUpArrow, kPress, key_event::kTransponderDigit1Up},
    {"transponder digit 1 -", {34, 469, 22, 19}, kCursorDownArrow, kPress, key_event::kTransponderDigit1Down},
    {"ADF digit 3 +", {287, 440, 17, 20}, kCursorUpArrow, kPress, key_event::kAdfDigit3Up},
    {"ADF digit 3 -", {286, 471, 17, 18}, kCursorDownArrow, kPress, key_event::kAdfDigit3Down},
    {"ADF digit 2 +", {255, 440, 18, 19}, kCursorUpArrow, kPress, key_event::kAdfDigit2Up},
    {"ADF digit 2 -", {254, 469, 21, 20}, kCursorDownArrow, kPress, key_event::kAdfDigit2Down},
    {"ADF digit 1 +", {221, 439, 22, 20}, kCursorUpArrow, kPress, key_event::kAdfDigit1Up},
    {"ADF digit 1 -", {224, 469, 19, 20}, kCursorDownArrow, kPress, key_event::kAdfDigit1Down},
};

TEST_F(Radiostack, EveryButtonHasItsBoxCursorAndFlags) {
  ASSERT_EQ(gauge.children.size(), std::size(kButtons));
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const Button& b = kButtons[i];
    const MouseRect& r = *gauge.children[i];
    EXPECT_EQ(r.kind, kRectChild) << b.area;
    EXPECT_EQ((std::vector<int>{r.box.x, r.box.y, r.box.width, r.box.height}),
              (std::vector<int>{b.box.x, b.box.y, b.box.width, b.box.height}))
        << b.area;
    EXPECT_EQ(r.cursor, b.cursor) << b.area;
    EXPECT_EQ(r.mouse_flags, b.flags) << b.area;
  }
}

// Each button, powered or not, sends its one event with value 0 per press,
// and again at every repeat only with the repeat flag; the display does not
// change until the simulator's variable does.
TEST_F(Radiostack, EveryButtonSendsItsEventOncePerPressRepeatingOnlyWithTheRepeatFlag) {
  host.set_token(token::kCom1Active, 0x1800);
  host.set_token(token::kTransponderCode, 0x1200);
  for (double power : {1.0, 0.0}) {
    host.set_token(token::kNavigationPower, power);
    host.cycle();
    const std::vector<host::ElementState> before = gauge.elements;
    for (size_t i = 0; i < std::size(kButtons); ++i) {
      const Button& b = kButtons[i];
      SCOPED_TRACE(std::string(b.area) + (power == 1.0 ? ", powered" : ", unpowered"));
      host.click(gauge, static_cast<int>(i) + 1);
      EXPECT_EQ(host.take_events(), (Events{{b.event, 0}}));
      host.click(gauge, static_cast<int>(i) + 1, /*repeats=*/3);
      EXPECT_EQ(host.take_events(), Events(b.flags == kRepeat ? 4 : 1, {b.event, 0}));
      // Through the hit test, at the box's corners: no earlier box covers them.
      EXPECT_TRUE(host.click_at(gauge, b.box.x, b.box.y));
      EXPECT_TRUE(host.click_at(gauge, b.box.x + b.box.width - 1, b.box.y + b.box.height - 1));
      EXPECT_EQ(host.take_events(), (Events{{b.event, 0}, {b.event, 0}}));
    }
    host.cycle();
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(gauge.elements[i].text, before[i].text) << "element " << i + 1;
      EXPECT_EQ(gauge.elements[i].value, before[i].value) << "element " << i + 1;
    }
  }
}

TEST_F(Radiostack, OutsideTheButtonsNothingIsSent) {
  host.cycle();
  for (auto [x, y] : {std::pair{100, 40}, {150, 80}, {5, 5}, {320, 600}, {180, 480}, {95, 560}}) {
    EXPECT_FALSE(host.click_at(gauge, x, y)) << x << "," << y;
  }
  EXPECT_TRUE(host.events().empty());
}

// --- Bitmaps -------------------------------------------------------------------------

std::string bitmap_path(uint32_t id) { return gauge_test::bitmap_path("Brimhaven_Radiostack", id); }

bool greenish(art::Rgb c) { return c.g > 150 && c.r < 120 && c.b < 120; }

// The ids and sizes are copied from the gauge's published element and bitmap
// tables, not from art.cpp.
TEST(RadiostackBitmaps, FaceLegendsAndLightsHaveTheirSizes) {
  const struct {
    uint32_t id;
    int width, height;
  } bitmaps[] = {
      {0x3800, 341, 629}, {0x3900, 341, 629}, {0x2600, 62, 42}, {0x2601, 62, 42}, {0x2700, 62, 42},
      {0x2701, 62, 42},   {0x2400, 62, 42},   {0x2401, 62, 42}, {0x2900, 62, 42}, {0x2901, 62, 42},
      {0x2800, 62, 42},   {0x2801, 62, 42},   {0x3100, 62, 42}, {0x3101, 62, 42}, {0x3000, 62, 42},
      {0x3001, 62, 42},   {0x3300, 62, 42},   {0x3301, 62, 42},
  };
  for (const auto& b : bitmaps) {
    const art::Image image = art::read_bmp(bitmap_path(b.id));
    EXPECT_EQ(image.width, b.width) << std::hex << b.id;
    EXPECT_EQ(image.height, b.height) << std::hex << b.id;
    if (b.id != 0x3800) {
      EXPECT_EQ(image.bits, 8) << std::hex << b.id;
    }
    // A lit light has green in it, an unlit one none.
    if (b.width == 62) {
      const bool green = std::any_of(image.pixels.begin(), image.pixels.end(), greenish);
      EXPECT_EQ(green, (b.id & 1) == 1) << std::hex << b.id;
    }
  }
  // The lit legends have no second frame, and the module's list says so.
  EXPECT_FALSE(std::filesystem::exists(bitmap_path(0x3901)));
  const art::BitmapList list =
      art::read_bitmap_list(std::string(GAUGES_DIR) + "/Brimhaven_Radiostack/" + art::kBitmapListName);
  EXPECT_FALSE(list.contains(0x3901));
  EXPECT_EQ(list.size(), std::size(bitmaps));
}

TEST(RadiostackBitmaps, TheFaceIsOpaqueAndDarkBehindEveryDisplayField) {
  const art::Image face = art::read_bmp(bitmap_path(0x3800));
  EXPECT_EQ(std::count(face.pixels.begin(), face.pixels.end(), art::kBlack), 0)
      << "the face covers whatever lies beneath it";
  // Where each field's digits stand (the first 60 pixels of its box, its
  // middle rows), the window is dark.
  for (auto [x, y] : {std::pair{41, 23},
                      {218, 23},
                      {40, 115},
                      {218, 115},
                      {40, 209},
                      {218, 209},
                      {40, 302},
                      {218, 302},
                      {40, 395},
                      {247, 395}}) {
    for (int dy = 10; dy < 32; ++dy) {
      for (int dx = 0; dx < 60; ++dx) {
        const art::Rgb c = face.at(x + dx, y + dy);
        ASSERT_LT(c.r + c.g + c.b, 90)
            << "field at " << x << "," << y << ": pixel " << x + dx << "," << y + dy;
      }
    }
  }
}

// Drawn through the renderer: the gauge draws although the lit legends'
// second frame is missing, and the legends are brighter while powered.
TEST_F(Radiostack, DrawsWithTheLitLegendsWhilePowered) {
  host::Renderer renderer;
  auto brightness_at = [&](int x, int y) {
    const art::Rgb c = gauge_test::draw(renderer, gauge).at(x, y);
    return int(c.r) + int(c.g) + int(c.b);
  };
  // The centre of the COM 1 left + legend: the crossing of its bars.
  host.cycle();
  const int lit = brightness_at(201, 77);
  host.set_token(token::kNavigationPower, 0);
  host.cycle();
  const int unlit = brightness_at(201, 77);
  EXPECT_GT(lit, 600);
  EXPECT_LT(unlit, 400);
}

}  // namespace
