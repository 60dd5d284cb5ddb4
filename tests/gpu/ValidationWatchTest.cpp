#include <cstdlib>
#include <string_view>

#include "support/GpuTest.hpp"

namespace ovra {
namespace {

class ValidationWatchTest : public test::GpuTest {};

// Every GPU test counts on the watch to turn validation messages into
// failures; this proves it hears them when the layer is on.
TEST_F(ValidationWatchTest, HearsInvalidUsage) {
  const char* layers = std::getenv("VK_INSTANCE_LAYERS");
  if (layers == nullptr || !std::string_view(layers).contains("VK_LAYER_KHRONOS_validation")) {
    GTEST_SKIP() << "the validation layer is not enabled";
  }
  vk::SamplerCreateInfo invalid{};
  invalid.minLod = 2.0f;
  invalid.maxLod = 1.0f; // below minLod
  const vk::Sampler sampler = device()->getHandle().createSampler(invalid);
  device()->getHandle().destroySampler(sampler);
  const auto messages = sEnvironment->watch->take();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.front().find("maxLod"), std::string::npos) << messages.front();
}

} // namespace
} // namespace ovra
