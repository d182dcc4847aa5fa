// The value helpers every gauge relies on: formatting, truncation, single
// precision and the clamp.
#include "values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

std::string formatted(const char* format, double value, std::size_t size = 256) {
  std::string buffer(size, 'x');
  gauge::format(buffer.data(), size, format, value);
  return buffer.c_str();
}

struct FormatCase {
  const char* format;
  double value;
  const char* expected;
};

TEST(Format, PrintsAsTheGaugesExpect) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FormatCase cases[] = {
      // exact ties round away from zero
      {"%04.0f", 1350.5, "1351"},
      {"%02.0f", 58.5, "59"},
      {"%.1f", 0.25, "0.3"},
      {"%.0f", 0.5, "1"},
      {"%.0f", 2.5, "3"},
      {"%.0f", -2.5, "-3"},
      {"%.2f", 1.125, "1.13"},
      // near a tie, but not on it: ordinary rounding
      {"%.1f", 0.35, "0.3"},  // 0.35 is stored just below the tie
      {"%.0f", 0.49999999999999994, "0"},
      {"%.2f", 2.675, "2.67"},
      // carries through nines
      {"%.0f", 999.5, "1000"},
      {"%05.1f", 99.95, "100.0"},  // stored just above the tie
      {"%.1f", 9.96, "10.0"},
      // negative values that round to zero keep their sign
      {"%05.0f", -0.4, "-0000"},
      {"%.0f", -0.4, "-0"},
      {"%+04.0f", -0.0, "-000"},
      // flags and widths
      {"%+04.0f", 12.0, "+012"},
      {"%+05.1f", 3.25, "+03.3"},
      {"% 05.0f", 7.0, " 0007"},
      {"%5.1f", 3.14159, "  3.1"},
      {"%-5.0f|", 42.0, "42   |"},
      {"%06.2f", -1.5, "-01.50"},
      {"%f", 1.0, "1.000000"},
      {"%3.0f", 7.0, "  7"},
      {"%3.0f", 12345.0, "12345"},
      // the odd formats the gauges store
      {"%00.0f", 12.6, "13"},
      {"%0.0f", 7.5, "8"},
      {"VOR %00.0f", 1.0, "VOR 1"},
      {"%03.0f", 5.0, "005"},
      // captions with the value pushed past the box
      {"N1   %.0f", 0.0, "N1   0"},
      {"OIL \xB0"
       "C %.0f",
       0.0,
       "OIL \xB0"
       "C 0"},
      // integers, literal percent
      {"%d", 118.0, "118"},
      {"%03d", 7.9, "007"},
      {"%d", -7.9, "-7"},
      {"100%%", 0.0, "100%"},
      // values the simulator may deliver
      {"%04.0f", nan, " nan"},  // zero padding does not apply to nan
      {"%05.1f", inf, "  inf"},
      {"%+.0f", -inf, "-inf"},
      {"%d", nan, "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatted(c.format, c.value), c.expected) << c.format << " of " << c.value;
  }
}

TEST(Format, NeverWritesPastTheBuffer) {
  char buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  std::size_t length = gauge::format(buffer, 6, "%.0f", 1e300);
  EXPECT_EQ(length, 5U);
  EXPECT_EQ(std::string(buffer), "10000");
  EXPECT_EQ(buffer[6], 'x');

  // The largest double printed whole still fits a large buffer without harm.
  EXPECT_EQ(formatted("%.0f", std::numeric_limits<double>::max()).size(), 255U);
  EXPECT_EQ(formatted("%.2f", -std::numeric_limits<double>::max(), 400).size(), 313U);

  char empty[1] = {'x'};
  EXPECT_EQ(gauge::format(empty, 0, "%f", 1.0), 0U);
  EXPECT_EQ(empty[0], 'x');
}

TEST(Whole, TruncatesTowardZeroWithADefinedResultForEveryInput) {
  const struct {
    double value;
    int32_t expected;
  } cases[] = {
      {0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {110.7, 110},
      {2147483647.0, INT32_MAX},
      {2147483647.9, INT32_MAX},
      {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},
      {2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {1e300, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MIN},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(gauge::whole(c.value), c.expected) << c.value;
}

TEST(Single, RoundsToFloat) {
  EXPECT_EQ(gauge::single(0.1), static_cast<double>(0.1F));
  EXPECT_EQ(gauge::single(99.99), 99.98999786376953);
  EXPECT_EQ(gauge::single(16777217.0), 16777216.0);  // beyond 24 bits of mantissa
  EXPECT_TRUE(std::isnan(gauge::single(std::nan(""))));
  EXPECT_EQ(gauge::single(1e300), std::numeric_limits<double>::infinity());
  EXPECT_EQ(gauge::single(-1e300), -std::numeric_limits<double>::infinity());
  // Just past the largest float, rounding still lands on it.
  EXPECT_EQ(gauge::single(0x1.fffffe8p127), static_cast<double>(std::numeric_limits<float>::max()));
  EXPECT_EQ(gauge::single(0x1.ffffffp127), std::numeric_limits<double>::infinity());
}

TEST(Clamp, TestsTheUpperBoundFirstAndLetsNaNPass) {
  EXPECT_EQ(gauge::clamp(5.0, 0.0, 10.0), 5.0);
  EXPECT_EQ(gauge::clamp(-1.0, 0.0, 10.0), 0.0);
  EXPECT_EQ(gauge::clamp(11.0, 0.0, 10.0), 10.0);
  EXPECT_EQ(gauge::clamp(10.0, 0.0, 10.0), 10.0);
  // With crossed bounds the upper one wins for values above it.
  EXPECT_EQ(gauge::clamp(5.0, 8.0, 2.0), 2.0);
  EXPECT_TRUE(std::isnan(gauge::clamp(std::nan(""), 0.0, 10.0)));
  EXPECT_EQ(gauge::clamp(std::numeric_limits<double>::infinity(), 0.0, 10.0), 10.0);
}

TEST(EqualsOne, IsExact) {
  EXPECT_EQ(gauge::equals_one(1.0), 1);
  EXPECT_EQ(gauge::equals_one(0.5), 0);
  EXPECT_EQ(gauge::equals_one(2.0), 0);
  EXPECT_EQ(gauge::equals_one(std::nan("")), 0);
}

}  // namespace
