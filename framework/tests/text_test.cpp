// set_text leaves a text standing when the value and format did not change;
// whatever else changed, the buffer must show what formatting would give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/gauge.h"

// The one gauge the framework's Linkage names; this test has no other use for it.
GaugeHeader gauge::module_gauge{};

namespace {

Element string_element(char* buffer, uint32_t size) {
  Element e{};
  e.kind = kString;
  e.string.text = buffer;
  e.string.text_size = size;
  return e;
}

TEST(SetText, ShowsTheFormattedValueWhateverChangedBetweenCalls) {
  char buffer[32];
  char other[32];
  Element e = string_element(buffer, sizeof buffer);
  Element twin = string_element(other, sizeof other);

  gauge::set_text(&e, "%05.1f", 92.4);
  EXPECT_STREQ(buffer, "092.4");
  gauge::set_text(&e, "%05.1f", 92.4);  // unchanged: the same text
  EXPECT_STREQ(buffer, "092.4");
  gauge::set_text(&e, "%05.1f", 92.5);
  EXPECT_STREQ(buffer, "092.5");
  gauge::set_text(&e, "%05.1f", -0.0);  // equal to 0 but not the same value
  gauge::set_text(&e, "%05.1f", 0.0);
  EXPECT_STREQ(buffer, "000.0");

  // Something else wrote the buffer since: formatted again.
  std::strcpy(buffer, "junk");
  gauge::set_text(&e, "%05.1f", 0.0);
  EXPECT_STREQ(buffer, "000.0");

  // A format at the same address with another text.
  char format[16] = "%04.0f";
  gauge::set_text(&e, format, 7.0);
  EXPECT_STREQ(buffer, "0007");
  std::strcpy(format, "%.1f");
  gauge::set_text(&e, format, 7.0);
  EXPECT_STREQ(buffer, "7.0");

  // The element given another buffer, or a shorter one.
  e.string.text = other;
  gauge::set_text(&e, format, 7.0);
  EXPECT_STREQ(other, "7.0");
  e.string.text = buffer;
  e.string.text_size = 3;
  gauge::set_text(&e, format, 7.0);
  EXPECT_STREQ(buffer, "7.");

  // Two elements never see each other's texts, even sharing a format.
  e.string.text_size = sizeof buffer;
  twin.string.text = other;
  gauge::set_text(&e, "%03.0f", 5.0);
  gauge::set_text(&twin, "%03.0f", 6.0);
  gauge::set_text(&e, "%03.0f", 5.0);
  EXPECT_STREQ(buffer, "005");
  EXPECT_STREQ(other, "006");

  // A caption longer than any kept text is formatted every time.
  const std::string caption = std::string(200, ' ') + "%.0f";
  gauge::set_text(&e, caption.c_str(), 1.0);
  std::strcpy(buffer, "x");
  gauge::set_text(&e, caption.c_str(), 1.0);
  EXPECT_EQ(std::string(buffer), std::string(31, ' '));
}

}  // namespace
