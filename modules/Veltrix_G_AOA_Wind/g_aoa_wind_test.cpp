#include <gtest/gtest.h>
TEST(GAoaWind, Placeholder) {}
