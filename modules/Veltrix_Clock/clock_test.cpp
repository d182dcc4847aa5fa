// The clock through the host: its nine fields, the single-precision value
// and the rounding of their formats, and hiding while the avionics are off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/core/token_table.h"
#include "tests/gauge_test.h"

namespace {

namespace token = host::token;

// Chain positions of the fields: the face is element 1, the nine fields
// elements 2 to 10.
constexpr int kFirstField = 2;
constexpr int kLastField = 10;
constexpr int kLocalHoursField = 2;
constexpr int kLocalMinutesField = 3;
constexpr int kLocalSecondsField = 4;
constexpr int kZuluSecondsField = 7;
constexpr int kDateSecondField = 9;
constexpr int kYearField = 10;

struct Clock : gauge_test::GaugeTest {
  Clock() : GaugeTest({.gauge = "Veltrix_Clock", .on_start = gauge_test::kAvionicsOn}) {}
  std::vector<std::string> texts() {
    std::vector<std::string> all;
    for (int field = kFirstField; field <= kLastField; ++field) all.push_back(text(field));
    return all;
  }
};

TEST_F(Clock, FieldsShowTheirTokensInTheirFormats) {
  host.set_token(token::kLocalHours, 9);
  host.set_token(token::kLocalMinutes, 5);
  host.set_token(token::kSeconds, 30);
  host.set_token(token::kZuluHours, 14);
  host.set_token(token::kZuluMinutes, 7);
  host.set_token(token::kDay, 12);
  host.set_token(token::kMonth, 1);
  host.set_token(token::kYear, 2004);
  host.cycle();
  EXPECT_EQ(texts(),
            (std::vector<std::string>{"L 09", ":05", ":30", "Z 14", ":07", ":30", "12", "01", "2004"}));
  for (int field = kFirstField; field <= kLastField; ++field) {
    const host::ElementState& state = element(field);
    EXPECT_FALSE(state.hidden()) << field;
    EXPECT_TRUE(state.bright()) << field;
    EXPECT_EQ(state.value, 0.0) << field;
  }
}

TEST_F(Clock, BothTimeLinesShowTheSecondsToken) {
  host.set_token(token::kLocalMinutes, 11);
  host.set_token(token::kZuluMinutes, 22);
  for (auto [seconds, shown] : {std::pair{0.0, ":00"}, {7.0, ":07"}, {59.0, ":59"}}) {
    host.set_token(token::kSeconds, seconds);
    host.cycle();
    EXPECT_EQ(text(kLocalSecondsField), shown);
    EXPECT_EQ(text(kZuluSecondsField), shown);
  }
}

struct Rounding {
  uint32_t token;
  int field;
  double value;
  const char* text;
};

// The formats round (never truncate), ties away from zero, and they round
// the single-precision value, not the double the simulator sent.
constexpr Rounding kRounding[] = {
    {token::kLocalMinutes, kLocalMinutesField, 59.6, ":60"},
    {token::kLocalMinutes, kLocalMinutesField, 59.4, ":59"},
    {token::kLocalMinutes, kLocalMinutesField, 58.5, ":59"},  // a tie: away from zero, not to even
    {token::kLocalMinutes, kLocalMinutesField, 0.5, ":01"},
    {token::kMonth, kDateSecondField, 2.5, "03"},
    {token::kLocalMinutes, kLocalMinutesField, 58.4999999, ":59"},  // 58.5 in single precision
    {token::kLocalHours, kLocalHoursField, 9.4999999, "L 10"},
    {token::kYear, kYearField, 2004.49999, "2005"},  // 2004.5 in single precision
    {token::kYear, kYearField, 2004.4999, "2004"},
    {token::kLocalMinutes, kLocalMinutesField, 123, ":123"},  // wider than the format: all digits
};

TEST_F(Clock, FormatsRoundTheSinglePrecisionValue) {
  for (const Rounding& c : kRounding) {
    host.set_token(c.token, c.value);
    host.cycle();
    EXPECT_EQ(text(c.field), c.text) << c.value;
  }
}

TEST_F(Clock, FieldsShowOnlyWhilePowerFlagIsOne) {
  // The power flag is the whole part of token 769.
  struct Case {
    double power;
    bool shown;
  };
  for (Case c : {Case{0, false},
                 {0.5, false},
                 {1, true},
                 {1.7, true},
                 {2, false},
                 {-1, false},
                 {NAN, false},
                 {0.999, false}}) {
    host.set_token(token::kAvionicsPower, c.power);
    host.set_token(token::kLocalMinutes, 5);
    host.cycle();
    for (int field = kFirstField; field <= kLastField; ++field) {
      const host::ElementState& state = element(field);
      EXPECT_EQ(state.hidden(), !c.shown) << "power " << c.power << ", element " << field;
      EXPECT_TRUE(state.bright()) << "power " << c.power << ", element " << field;
    }
    // The text is kept up to date while hidden.
    EXPECT_EQ(text(kLocalMinutesField), ":05");
  }
}

TEST_F(Clock, PowerFollowsEveryUpdate) {
  host.cycle();
  EXPECT_FALSE(element(kYearField).hidden());
  host.set_token(token::kAvionicsPower, 0);
  host.cycle();
  EXPECT_TRUE(element(kYearField).hidden());
  host.set_token(token::kAvionicsPower, 1);
  host.cycle();
  EXPECT_FALSE(element(kYearField).hidden());
}

TEST_F(Clock, HasATooltipAndNoClickRectangles) {
  EXPECT_STREQ(gauge.tooltip, "Clock");
  EXPECT_TRUE(gauge.children.empty());
  EXPECT_THROW(host.click(gauge, 1), host::UsageError);
  host.cycle();
  EXPECT_FALSE(host.click_at(gauge, 200, 40));
  EXPECT_TRUE(host.events().empty());
}

}  // namespace
