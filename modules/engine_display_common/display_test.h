// What the tests of the engine-indication display and its reduced twin
// share: a host fixture, the `panel describe` records of their element kinds,
// the checks of a described chain, of caption rows and of bitmap files, and
// the power tests both displays run (display_test.cpp), which each display's
// test instantiates with its own elements.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "support/bitmaps/bmp.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_described.h"
#include "tests/gauge_test.h"

namespace display_test {

using nlohmann::json;

namespace token = host::token;

using gauge_test::Tokens;

// A host without the sound library holding the display under test, after
// `before`; once started, the avionics are powered.
struct DisplayHost : gauge_test::GaugeTest {
  explicit DisplayHost(const char* display, std::vector<std::string> before = {})
      : GaugeTest({.gauge = display,
                   .sound = false,
                   .before = std::move(before),
                   .on_start = gauge_test::kAvionicsOn}) {}
};

// --- Definition ------------------------------------------------------------------

using gauge_test::expect_elements;
using gauge_test::icon;
using gauge_test::moving;
using gauge_test::static_element;

// The displays' own kinds of record: white value strings and blue captions,
// needles turning about (5, 5), sliders moving up and down.
inline json value_string(int x, int y, int width, int weight = 400) {
  return gauge_test::string_element(x, y, width, 36, 0xFFFFFF, "Quartz", weight);
}
inline json label(int x, int y, int width) {
  return gauge_test::string_element(x, y, width, 32, 0xFF871C, "Glass Gauge");
}
inline json needle(int bitmap, int x, int y, json table) {
  return gauge_test::needle(bitmap, x, y, 5, 5, std::move(table));
}
inline json slider(int bitmap, int x, int y, double scale_y) {
  return gauge_test::slider(bitmap, x, y, 0.0, scale_y);
}

// --- Gear boxes ------------------------------------------------------------------

// The frames of the boxed words.
constexpr double kDown = 0, kTransit = 1, kUp = 2;

// --- Caption rows ----------------------------------------------------------------

struct CaptionRow {
  int element;
  const char* caption;
  int spaces;
};

// Each row shows its caption, its run of spaces and the number 0 (its own
// value) beyond the box, and is shown.
inline void expect_caption_rows(const host::Gauge& gauge, std::span<const CaptionRow> rows) {
  for (const CaptionRow& row : rows) {
    const host::ElementState& element = gauge.elements.at(row.element - 1);
    EXPECT_EQ(element.text, std::string(row.caption) + std::string(row.spaces, ' ') + "0")
        << "element " << row.element;
    EXPECT_FALSE(element.hidden());
  }
}

// --- Bitmaps ---------------------------------------------------------------------

using gauge_test::bitmap;

struct BitmapSize {
  uint32_t id;
  int width, height;
};

// Each bitmap has its size and 8-bit depth.
inline void expect_bitmap_sizes(const char* module, std::span<const BitmapSize> bitmaps) {
  for (const BitmapSize& b : bitmaps) {
    const art::Image image = bitmap(module, b.id);
    EXPECT_EQ(image.width, b.width) << art::bitmap_file_name(b.id);
    EXPECT_EQ(image.height, b.height) << art::bitmap_file_name(b.id);
    EXPECT_EQ(image.bits, 8) << art::bitmap_file_name(b.id);
  }
}

// Each bitmap is entirely black.
inline void expect_black(const char* module, std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids)
    for (const art::Rgb& p : bitmap(module, id).pixels) ASSERT_EQ(p, art::Rgb{}) << art::bitmap_file_name(id);
}

// The face labels the water-rudder box whose top left corner is at
// (`box_x`, `box_y`): blue writing on the box's rows in the 43 pixels left
// of it, tall enough to read at 1:1.
inline void expect_water_rudder_label(const char* module, uint32_t face, int box_x, int box_y) {
  constexpr int kBoxHeight = 27;
  const art::Image image = bitmap(module, face);
  int lit = 0, blue = 0, top = image.height, bottom = -1;
  for (int y = box_y; y < box_y + kBoxHeight; ++y) {
    for (int x = std::max(0, box_x - 43); x < box_x; ++x) {
      const art::Rgb p = image.at(x, y);
      if (p == art::Rgb{}) continue;
      ++lit;
      if (p.b > p.r && p.b >= p.g) ++blue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(lit, 40) << module << ": the water-rudder box has no label left of it";
  EXPECT_GT(blue, lit * 3 / 4) << module << ": the label in the captions' blue";
  EXPECT_GE(bottom - top + 1, 8) << module << ": the label is " << bottom - top + 1 << " pixels high";
  for (int x = box_x - 3; x < box_x; ++x)
    for (int y = box_y; y < box_y + kBoxHeight; ++y)
      EXPECT_EQ(image.at(x, y), art::Rgb{})
          << module << ": the label keeps off the box, at " << x << "," << y;
}

// --- Power (display_test.cpp) ----------------------------------------------------

// What the power tests need to know of a display.
struct Display {
  const char* module;
  int elements;               // the chain's length; element 1 is the background, 2 the face overlay
  double face;                // the overlay's frame while powered (the scale face)
  double blank;               // its frame otherwise (the 6 x 6 black frame)
  int first_trim, last_trim;  // the trim pairs' strings: one of each pair shows while powered
  int readout;                // a value string
};

inline void PrintTo(const Display& display, std::ostream* os) { *os << display.module; }
inline std::string display_name(const ::testing::TestParamInfo<Display>& info) { return info.param.module; }

struct PoweredDisplay : DisplayHost, ::testing::WithParamInterface<Display> {
  PoweredDisplay() : DisplayHost(GetParam().module) {}
};

}  // namespace display_test
