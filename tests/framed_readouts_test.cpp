// Every readout that a gauge's bitmap frames, drawn through the host: the
// module loaded and cycled with tokens that make it show a readout, the
// gauge drawn by the renderer, and the readout's ink (the pixels that change
// when only that string is hidden) found inside the frame the gauge's
// geometry gives it. The host places every string in its box by one rule,
// so this holds the rule to every framed readout at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"
#include "host/drawing/render.h"
#include "tests/gauge_drawing.h"
#include "tests/gauge_test.h"

namespace {

using gauge_test::Drawn;

// Pixel rows and columns, both ends included.
struct Frame {
  int top, bottom, left, right;
};

// The frames, each from the gauge's own geometry.
// Airspeed: the speed box 0x1200 is outlined round rows 134 to 176; across,
// the bitmap stands from column 1 to 97 and the readout's box starts at 19.
constexpr Frame kSpeedBox{134, 176, 19, 97};
// Altimeter: its box is round the centre rows of the 310-row tape window,
// as the speed box is beside it (rows 134 to 176); across, from the
// readout's box at 30 to the window's right edge (114 wide at 0).
constexpr Frame kAltitudeBox{134, 176, 30, 113};
// Clock: the display window is the right half of the 341 x 128 face.
constexpr Frame kClockWindow{0, 127, 171, 340};
// Radio stack: each unit's display window lies above its buttons, from its
// strings' row (the topmost button of COM 1 at row 62, COM 2 at 153, NAV 1
// at 247, NAV 2 at 341, the transponder and ADF digits at 438) and runs to
// the face's right edge (341 wide).
constexpr Frame kCom1Window{23, 61, 40, 340};
constexpr Frame kCom2Window{115, 152, 40, 340};
constexpr Frame kNav1Window{209, 246, 40, 340};
constexpr Frame kNav2Window{302, 340, 40, 340};
constexpr Frame kCodeWindow{395, 437, 40, 340};
// Autopilot: two windows in the top row, from the FD light's top (row 8) to
// above the middle row's lights (row 57); the left one between the FD light
// (to column 88) and the APR light (from 271), the right one from the IAS
// column (421) to the right edge (770 wide).
constexpr Frame kCourseWindow{8, 56, 89, 270};
constexpr Frame kTargetWindow{8, 56, 421, 769};

constexpr int kNoRow = -1;

struct Readout {
  const char* name;
  const char* module;
  gauge_test::Tokens tokens;
  int element;       // chain position of the string
  const char* text;  // what it shows with these tokens
  Frame frame;
  int level_row = kNoRow;  // the row its digits stand level with, where a pointer points
};

void PrintTo(const Readout& r, std::ostream* os) { *os << r.name; }

// The tokens that power each gauge and give its readouts values.
const gauge_test::Tokens kAirspeedAt165 = {{769, 1}, {61, 165}};
const gauge_test::Tokens kAltitudeAt8500 = {{769, 1}, {74, 8500}};
const gauge_test::Tokens kClockAt = {{769, 1}, {3, 9},    {4, 5},    {5, 30},    {6, 23},
                                     {7, 59},  {745, 12}, {746, 31}, {747, 2004}};
const gauge_test::Tokens kRadios = {{773, 1},      {23, 0x1800}, {617, 0x2297}, {870, 0x2450},
                                    {871, 0x3697}, {24, 0x0830}, {872, 0x1795}, {27, 0x1090},
                                    {873, 0x1710}, {38, 0x7700}, {16, 0x0350},  {18, 0x0105}};
const gauge_test::Tokens kTargets = {{769, 1}, {854, 45}, {107, 320}, {116, 150}, {109, 13000}, {120, 700}};

const Readout kReadouts[] = {
    {"speed", "Veltrix_Airspeed_PFD", kAirspeedAt165, 4, "165", kSpeedBox, 155},
    {"top speed", "Veltrix_Airspeed_PFD", {{769, 1}, {61, 999}}, 4, "999", kSpeedBox, 155},
    {"altitude", "Veltrix_PFD_Altimeter", kAltitudeAt8500, 5, "08500", kAltitudeBox, 155},
    {"negative altitude", "Veltrix_PFD_Altimeter", {{769, 1}, {74, -150}}, 6, "-0150", kAltitudeBox, 155},
    {"local hours", "Veltrix_Clock", kClockAt, 2, "L 09", kClockWindow},
    {"local minutes", "Veltrix_Clock", kClockAt, 3, ":05", kClockWindow},
    {"local seconds", "Veltrix_Clock", kClockAt, 4, ":30", kClockWindow},
    {"Z hours", "Veltrix_Clock", kClockAt, 5, "Z 23", kClockWindow},
    {"Z minutes", "Veltrix_Clock", kClockAt, 6, ":59", kClockWindow},
    {"Z seconds", "Veltrix_Clock", kClockAt, 7, ":30", kClockWindow},
    {"date day", "Veltrix_Clock", kClockAt, 8, "12", kClockWindow},
    {"date month", "Veltrix_Clock", kClockAt, 9, "31", kClockWindow},
    {"date year", "Veltrix_Clock", kClockAt, 10, "2004", kClockWindow},
    {"COM 1 active", "Brimhaven_Radiostack", kRadios, 3, "118.00", kCom1Window},
    {"COM 1 standby", "Brimhaven_Radiostack", kRadios, 4, "122.97", kCom1Window},
    {"COM 2 active", "Brimhaven_Radiostack", kRadios, 5, "124.50", kCom2Window},
    {"COM 2 standby", "Brimhaven_Radiostack", kRadios, 6, "136.97", kCom2Window},
    {"NAV 1 active", "Brimhaven_Radiostack", kRadios, 7, "108.30", kNav1Window},
    {"NAV 1 standby", "Brimhaven_Radiostack", kRadios, 8, "117.95", kNav1Window},
    {"NAV 2 active", "Brimhaven_Radiostack", kRadios, 9, "110.90", kNav2Window},
    {"NAV 2 standby", "Brimhaven_Radiostack", kRadios, 10, "117.10", kNav2Window},
    {"transponder", "Brimhaven_Radiostack", kRadios, 11, "7700", kCodeWindow},
    {"ADF", "Brimhaven_Radiostack", kRadios, 12, "1351", kCodeWindow},
    {"course target", "Veltrix_Autopilot", kTargets, 14, "045", kCourseWindow},
    {"heading target", "Veltrix_Autopilot", kTargets, 15, "320", kCourseWindow},
    {"airspeed target", "Veltrix_Autopilot", kTargets, 16, "150", kTargetWindow},
    {"altitude target", "Veltrix_Autopilot", kTargets, 18, "13000", kTargetWindow},
    {"climb target", "Veltrix_Autopilot", kTargets, 19, "+0700", kTargetWindow},
    {"descent target", "Veltrix_Autopilot", {{769, 1}, {120, -1500}}, 20, "-1500", kTargetWindow},
};

// The pixels of `with` that differ from `without`, as a box.
struct Ink {
  int top = 1 << 20, bottom = -1, left = 1 << 20, right = -1;
  bool found() const { return bottom >= 0; }
};
Ink difference(const Drawn& with, const Drawn& without) {
  Ink ink;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      if (with.argb[static_cast<size_t>(y) * with.width + x] ==
          without.argb[static_cast<size_t>(y) * without.width + x])
        continue;
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

class FramedReadout : public ::testing::TestWithParam<Readout> {};

TEST_P(FramedReadout, DigitsLieInsideTheirFrame) {
  const Readout& r = GetParam();
  gauge_test::GaugeHost gauge({.gauge = r.module, .sound = false});
  gauge.host.start();
  gauge.show(r.tokens);
  ASSERT_EQ(gauge.text(r.element), r.text);
  ASSERT_TRUE(gauge.shown(r.element));
  host::Renderer renderer;
  const Drawn with = gauge_test::draw(renderer, gauge.gauge);
  gauge.element(r.element).element->image_flags |= kImageHidden;
  const Drawn without = gauge_test::draw(renderer, gauge.gauge);
  const Ink ink = difference(with, without);
  ASSERT_TRUE(ink.found()) << "the readout draws nothing";
  const Frame& f = r.frame;
  EXPECT_GE(ink.top, f.top) << "digits on rows " << ink.top << " to " << ink.bottom;
  EXPECT_LE(ink.bottom, f.bottom) << "digits on rows " << ink.top << " to " << ink.bottom;
  EXPECT_GE(ink.left, f.left) << "digits in columns " << ink.left << " to " << ink.right;
  EXPECT_LE(ink.right, f.right) << "digits in columns " << ink.left << " to " << ink.right;
  if (r.level_row != kNoRow) {
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, r.level_row, 1.5)
        << "digits on rows " << ink.top << " to " << ink.bottom << " stand level with the pointer";
  }
}

std::string case_name(const ::testing::TestParamInfo<Readout>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Gauges, FramedReadout, ::testing::ValuesIn(kReadouts), case_name);

}  // namespace
