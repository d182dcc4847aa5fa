#include <gtest/gtest.h>
TEST(Airspeed, Placeholder) {}
