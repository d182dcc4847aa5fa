// The panel background: one static image, no callbacks, no variables, no
// switches, and the service skeleton still runs.
#include <gtest/gtest.h>

#include <string>

#include "host/core/host.h"
#include "support/bitmaps/bmp.h"
#include "tests/gauge_bitmaps.h"
#include "tests/gauge_test.h"

namespace {

struct Background : gauge_test::GaugeTest {
  Background() : GaugeTest("Veltrix_Background") {}
};

TEST_F(Background, IsOneStaticImageWithoutSwitchesOrTooltip) {
  host.cycle(2);
  ASSERT_EQ(gauge.elements.size(), 1U);
  EXPECT_EQ(gauge.elements[0].element->kind, kStaticImage);
  EXPECT_EQ(gauge.elements[0].element->bitmap, 0x1400U);
  EXPECT_EQ(gauge.elements[0].element->image_flags, kImageDefinitionFlags);
  EXPECT_EQ(gauge.header->var_count, 0U);
  EXPECT_TRUE(gauge.children.empty());
  EXPECT_EQ(gauge.tooltip, nullptr);
  EXPECT_THROW(host.click(gauge, 1), host::UsageError);
  EXPECT_FALSE(host.click_at(gauge, 10, 10));
  host.kill();
  EXPECT_TRUE(host.events().empty());
}

// The bezel's soft keys do nothing but the CDI key, the eighth of the
// twelve, which the HSI's navigation-source area covers: only that key has
// a legend above it.
TEST_F(Background, OnlyTheCdiKeyCarriesALegend) {
  const art::Image bezel = gauge_test::bitmap("Veltrix_Background", 0x1400);
  constexpr int kFirstKeyX = 69, kKeyPitch = 52, kKeyWidth = 26, kKeyTop = 727;
  for (int key = 0; key < 12; ++key) {
    int legend = 0;
    for (int y = kKeyTop - 16; y < kKeyTop - 1; ++y) {
      for (int x = kFirstKeyX + key * kKeyPitch - 12; x < kFirstKeyX + key * kKeyPitch + kKeyWidth + 12;
           ++x) {
        const art::Rgb c = bezel.at(x, y);
        legend += c.r > 120 && c.g > 120 && c.b > 120;
      }
    }
    if (key == 7) {
      EXPECT_GT(legend, 10) << "the CDI key's legend";
    } else {
      EXPECT_EQ(legend, 0) << "key " << key + 1 << " has no function and no legend";
    }
  }
}

}  // namespace
