// The value helpers every gauge relies on: formatting, truncation, single
// precision and the clamp.
#include "framework/values.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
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

// Exactly halfway between two results at `precision` decimals: the exact
// decimal expansion (the C library prints every digit of a double) is the
// kept digits, a 5 and nothing after it.
bool is_tie(double value, int precision) {
  static char exact[1600];
  std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));
  const char* dropped = std::strchr(exact, '.') + 1 + precision;
  if (*dropped != '5') return false;
  for (const char* p = dropped + 1; *p != '\0'; ++p)
    if (*p != '0') return false;
  return true;
}

TEST(Format, AgreesWithTheCLibraryExceptOnExactTies) {
  // Values of every magnitude a readout meets and far beyond, with the
  // formats of the gauges, flags and precisions around them. The C library
  // rounds exact ties to even, so those are left out here (the table above
  // holds them); everything else must print alike.
  const char* const formats[] = {"%03.0f", "%02.0f",   "%04.0f",  ":%02.0f", "%05.0f", "%5.1f",  "%04.1f",
                                 "%.0f",   "Z %02.0f", "+%04.1f", "%05.2f",  "%04.2f", "%05.1f", "%+.3f",
                                 "% 8.4f", "%-9.2f|",  "%.6f",    "%f",      "%.9f",   "%.15f",  "%.19f",
                                 "%.25f",  "%d",       "%05d",    "%.3d"};
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 70);
  std::uniform_int_distribution<uint64_t> any_bits;
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    double value = 0;
    switch (i % 4) {
      case 0: value = mantissa(random) * std::ldexp(1.0, exponent(random)); break;
      case 1: value = std::round(mantissa(random) * 1e6) / 100.0; break;  // near two-decimal values
      case 2:
        value = static_cast<float>(mantissa(random) * 2000.0);
        break;  // single precision, as gauges show
      default: {
        value = std::bit_cast<double>(any_bits(random));
        if (!std::isfinite(value)) continue;
      }
    }
    const char* f = formats[static_cast<size_t>(i) % std::size(formats)];
    const char* conversion = std::strchr(f, '%');
    const char* point = std::strchr(conversion, '.');
    const bool is_float = std::strchr(conversion, 'f') != nullptr;
    if (is_float) {
      const int precision = point != nullptr ? std::atoi(point + 1) : 6;
      if (is_tie(value, precision)) continue;
    } else if (!(std::fabs(value) < 2147483647.0)) {
      continue;  // the integer conversion's own out-of-range rule, in the table
    }
    char expected[1600];
    if (is_float)
      std::snprintf(expected, sizeof expected, f, value);
    else
      std::snprintf(expected, sizeof expected, f, static_cast<int>(value));
    ASSERT_EQ(formatted(f, value, sizeof expected), expected) << f << " of " << std::hexfloat << value;
    ++compared;
  }
  EXPECT_GT(compared, 15000);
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
