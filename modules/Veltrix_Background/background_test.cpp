// The panel background: one static image, no callbacks, no variables, no
// switches, and the service skeleton still runs.
#include <gtest/gtest.h>

#include "host.h"

namespace {

TEST(Background, IsOneStaticImageWithoutSwitchesOrTooltip) {
  host::Host host{{.gauges_dir = GAUGES_DIR}};
  host::Gauge& gauge = host.load("Veltrix_Background");
  host.start();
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

}  // namespace
