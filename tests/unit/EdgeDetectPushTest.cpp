#include <cstddef>

#include <gtest/gtest.h>

#include "scene/EdgeDetect.hpp"

// The block must match the fragment shader's push_constant layout byte for byte.
TEST(EdgeDetectPush, MatchesTheShadersBlock) {
  EXPECT_EQ(sizeof(EdgeDetectPush), 32u);
  EXPECT_EQ(offsetof(EdgeDetectPush, edgeColor), 0u);
  EXPECT_EQ(offsetof(EdgeDetectPush, threshold), 16u);
  EXPECT_EQ(offsetof(EdgeDetectPush, mode), 20u);
  EXPECT_EQ(offsetof(EdgeDetectPush, nearPlane), 24u);
  EXPECT_EQ(offsetof(EdgeDetectPush, farPlane), 28u);
}
