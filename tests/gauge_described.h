// The records `panel describe` prints for a gauge's elements, one builder a
// kind, as the module tests write the chains they expect, and the check of a
// described chain against such a list.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace gauge_test {

using nlohmann::json;

inline json static_element(int bitmap) {
  return {{"kind", "static"}, {"bitmap", bitmap}, {"x", 0}, {"y", 0}};
}
inline json icon(int bitmap, int x, int y, int frames = 2) {
  return {{"kind", "icon"}, {"bitmap", bitmap}, {"x", x}, {"y", y}, {"frames", frames}};
}
inline json string_element(int x, int y, int width, int height, uint32_t colour, const char* font = "Quartz",
                           int weight = 400) {
  return {{"kind", "string"},       {"bitmap", nullptr}, {"x", x},           {"y", y},
          {"box", {width, height}}, {"font", font},      {"weight", weight}, {"color", colour}};
}
inline json needle(int bitmap, int x, int y, int offset_x, int offset_y, json table) {
  return {
      {"kind", "needle"},         {"bitmap", bitmap}, {"x", x}, {"y", y}, {"offset", {offset_x, offset_y}},
      {"table", std::move(table)}};
}
// Moving up and down only: the horizontal range is 0 to 0.
inline json moving(int bitmap, int x, int y, double first, double second) {
  return {{"kind", "moving"}, {"bitmap", bitmap},      {"x", x},
          {"y", y},           {"range_x", {0.0, 0.0}}, {"range_y", {first, second}}};
}
inline json slider(int bitmap, int x, int y, double scale_x, double scale_y) {
  return {{"kind", "slider"}, {"bitmap", bitmap}, {"x", x}, {"y", y}, {"scale", {scale_x, scale_y}}};
}

// The described elements are `expected` in chain order, numbered from 1;
// with `string_end`, every string box ends there (two pixels past the
// gauge's right edge, in every gauge that has strings).
inline void expect_elements(const json& elements, const json& expected, std::optional<int> string_end = {}) {
  ASSERT_EQ(elements.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    json want = expected[k];
    want["i"] = k + 1;
    EXPECT_EQ(elements[k], want) << "element " << k + 1;
    if (string_end && want["kind"] == "string") {
      EXPECT_EQ(want["x"].get<int>() + want["box"][0].get<int>(), *string_end) << "element " << k + 1;
    }
  }
}

}  // namespace gauge_test
