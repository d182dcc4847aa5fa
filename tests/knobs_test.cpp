// Which pairs of click rectangles make one knob: every knob of the built
// modules and nothing else (their buttons, the halves of two neighbouring
// knobs), and the rule's edges on small rectangle lists.
#include "host/core/knobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "tests/built_modules.h"

namespace {

using host::Knob;
constexpr host::KnobAxis kX = host::KnobAxis::kX;
constexpr host::KnobAxis kY = host::KnobAxis::kY;

using host_test::built_modules;

std::string describe(const std::vector<Knob>& knobs) {
  std::string out;
  for (const Knob& k : knobs) {
    out += "(-" + std::to_string(k.decrease) + " +" + std::to_string(k.increase) +
           (k.axis == kX ? " x) " : " y) ");
  }
  return out.empty() ? "none" : out;
}

// The knobs of each module, as the gauges' rectangle lists lay them out
// (rectangle numbers among the children); a module not listed has none.
const std::map<std::string, std::vector<Knob>> kKnobsOfModules = {
    {"Veltrix_trimpanel",
     {
         {1, 2, kX},  // RUD knob: left half down, right half up
         {3, 4, kX},  // aileron trim toggle switch
         {6, 5, kY},  // elevator trim rocker: upper half up, lower down
     }},
    {"Veltrix_Autopilot",
     {
         {3, 4, kX},    // speed knob (the MCH and IAS buttons around it are none)
         {7, 8, kX},    // altitude
         {9, 10, kX},   // vertical speed
         {12, 13, kX},  // heading: its halves overlap by a pixel
         {15, 16, kX},  // course
     }},
    {"Brimhaven_Radiostack",
     {
         // COM 1, COM 2, NAV 1, NAV 2: the kHz pair, then the MHz pair, "+"
         // on the left; the MHz "-" lies nearer the kHz "+" than its own "+"
         // but belongs to its own pair.
         {14, 13, kX},
         {16, 15, kX},
         {18, 17, kX},
         {20, 19, kX},
         {22, 21, kX},
         {24, 23, kX},
         {26, 25, kX},
         {28, 27, kX},
         // The transponder's four digits and the ADF's three: "+" above,
         // "-" below, the digit between them.
         {30, 29, kY},
         {32, 31, kY},
         {34, 33, kY},
         {36, 35, kY},
         {38, 37, kY},
         {40, 39, kY},
         {42, 41, kY},
     }},
};

TEST(Knobs, TheBuiltModulesHaveTheirKnobsAndNoOthers) {
  const std::vector<std::string> modules = built_modules();
  for (const auto& [module, knobs] : kKnobsOfModules) {
    ASSERT_NE(std::find(modules.begin(), modules.end(), module), modules.end()) << module << " is built";
  }
  for (const std::string& module : modules) {
    SCOPED_TRACE(module);
    host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
    const host::Gauge& gauge = host.load(module);
    const auto expected = kKnobsOfModules.find(module);
    EXPECT_EQ(describe(host::find_knobs(gauge.children)),
              describe(expected == kKnobsOfModules.end() ? std::vector<Knob>{} : expected->second));
  }
}

MouseRect rect(Cursor cursor, int x, int y, int width, int height) {
  return {
      .kind = kRectChild, .box = {x, y, width, height}, .cursor = cursor, .mouse_flags = kMouseLeftSingle};
}
constexpr Cursor kDown = kCursorDownArrow;
constexpr Cursor kUp = kCursorUpArrow;

std::string knobs_of(const std::vector<MouseRect>& rects) {
  std::vector<const MouseRect*> children(rects.size());
  for (size_t i = 0; i < rects.size(); ++i) children[i] = &rects[i];
  return describe(host::find_knobs(children));
}

TEST(Knobs, TwoHalvesMustFollowOneAnotherWithOppositeArrowsSideBySideOrStacked) {
  struct Case {
    const char* what;
    std::vector<MouseRect> rects;
    const char* knobs;
  };
  const Case cases[] = {
      {"touching, down then up", {rect(kDown, 0, 0, 20, 40), rect(kUp, 20, 0, 20, 40)}, "(-1 +2 x) "},
      {"up on the left", {rect(kUp, 0, 0, 20, 40), rect(kDown, 30, 5, 20, 30)}, "(-2 +1 x) "},
      {"stacked", {rect(kUp, 0, 0, 20, 20), rect(kDown, 2, 30, 20, 20)}, "(-2 +1 y) "},
      {"a gap as wide as the narrower half",
       {rect(kDown, 0, 0, 20, 40), rect(kUp, 40, 0, 30, 40)},
       "(-1 +2 x) "},
      {"a gap a pixel wider", {rect(kDown, 0, 0, 20, 40), rect(kUp, 41, 0, 30, 40)}, "none"},
      {"sharing half the shorter height",
       {rect(kDown, 0, 0, 20, 40), rect(kUp, 20, 30, 20, 20)},
       "(-1 +2 x) "},
      {"sharing less", {rect(kDown, 0, 0, 20, 40), rect(kUp, 20, 31, 20, 20)}, "none"},
      {"diagonal", {rect(kDown, 0, 0, 20, 20), rect(kUp, 20, 20, 20, 20)}, "none"},
      {"overlapping by less than half", {rect(kDown, 0, 0, 20, 40), rect(kUp, 11, 0, 20, 40)}, "(-1 +2 x) "},
      {"overlapping by half", {rect(kDown, 0, 0, 20, 40), rect(kUp, 10, 0, 20, 40)}, "none"},
      {"one arrow inside the other", {rect(kDown, 0, 0, 60, 60), rect(kUp, 10, 10, 10, 10)}, "none"},
      {"two up arrows", {rect(kUp, 0, 0, 20, 40), rect(kUp, 20, 0, 20, 40)}, "none"},
      {"a button and an arrow", {rect(kCursorHand, 0, 0, 20, 40), rect(kUp, 20, 0, 20, 40)}, "none"},
      {"a button between the halves",
       {rect(kDown, 0, 0, 20, 40), rect(kCursorHand, 50, 0, 20, 40), rect(kUp, 20, 0, 20, 40)},
       "none"},
      {"an empty half", {rect(kDown, 0, 0, 0, 40), rect(kUp, 0, 0, 20, 40)}, "none"},
      {"each half in one knob",
       {rect(kDown, 0, 0, 20, 40), rect(kUp, 20, 0, 20, 40), rect(kDown, 40, 0, 20, 40)},
       "(-1 +2 x) "},
      {"boxes at the ends of 32 bits",
       {rect(kDown, INT32_MAX - 10, INT32_MIN, INT32_MAX, INT32_MAX), rect(kUp, INT32_MIN, 0, INT32_MAX, 10)},
       "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(knobs_of(c.rects), c.knobs) << c.what;
}

}  // namespace
