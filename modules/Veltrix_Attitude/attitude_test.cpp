#include <gtest/gtest.h>

#include "host.h"

TEST(Attitude, Loads) {
  host::Host host({.gauges_dir = GAUGES_DIR, .sound = false});
  host.load("Veltrix_Attitude");
}
