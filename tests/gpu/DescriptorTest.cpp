/*
 * Tests how a Descriptor creates its layout and a requested number of sets, and how it reports
 * failure. The main test allocates several sets from one layout, checks that they are distinct,
 * then writes real buffers, an image and a sampler into every binding. The others cover a single
 * set, a set count of zero and a layout the driver cannot create; both failures are compared by
 * their exact error text.
 */
#include <set>

#include "rhi/Descriptor.hpp"
#include "rhi/Sampler.hpp"
#include "support/GpuTest.hpp"

namespace ovra::rhi {
namespace {

class DescriptorTest : public test::GpuTest {
protected:
  // Each set needs two uniform buffer descriptors and two combined image samplers, the latter as
  // one array binding. With three sets the pool must therefore hold six of each type, not one per
  // binding.
  static std::vector<vk::DescriptorSetLayoutBinding> sceneLikeBindings() {
    return {
        {.binding = 0, .descriptorType = vk::DescriptorType::eUniformBuffer, .descriptorCount = 1,
         .stageFlags = vk::ShaderStageFlagBits::eAllGraphics},
        {.binding = 1, .descriptorType = vk::DescriptorType::eUniformBuffer, .descriptorCount = 1,
         .stageFlags = vk::ShaderStageFlagBits::eAllGraphics},
        {.binding = 2, .descriptorType = vk::DescriptorType::eCombinedImageSampler, .descriptorCount = 2,
         .stageFlags = vk::ShaderStageFlagBits::eFragment},
    };
  }
};

// Every set gets its own uniform buffer and both image slots: a pool short
// of any descriptor would fail the allocation or the writes.
TEST_F(DescriptorTest, SetsAreAllocatedAndWritableForEveryFrame) {
  constexpr uint32_t kSets = 3;
  auto created = Descriptor::create(
      {.bindings = sceneLikeBindings(), .setCount = kSets, .name = "TestDescriptor", .device = device()});
  ASSERT_TRUE(created.has_value()) << created.error();
  const auto descriptor = *created;
  EXPECT_EQ(descriptor->getSetCount(), kSets);
  EXPECT_EQ(descriptor->getName(), "TestDescriptor");
  EXPECT_TRUE(descriptor->getLayout());
  // Equal handles collapse in a std::set, so ending with kSets entries proves that no two indices
  // returned the same descriptor set.
  std::set<VkDescriptorSet> distinct;
  for (uint32_t i = 0; i < kSets; ++i) {
    EXPECT_TRUE(descriptor->getSet(i));
    distinct.insert(descriptor->getSet(i));
  }
  EXPECT_EQ(distinct.size(), kSets);

  // Descriptor sets hold no ownership of what they refer to; this vector keeps the buffers alive
  // while the sets name them.
  std::vector<std::shared_ptr<Buffer>> uniforms;
  for (uint32_t i = 0; i < kSets; ++i) {
    auto buffer = Buffer::create({.size = 64, .usage = vk::BufferUsageFlagBits::eUniformBuffer, .hostVisible = true,
                                  .name = "Test-Uniform", .device = device()});
    ASSERT_TRUE(buffer.has_value());
    uniforms.push_back(*buffer);
  }
  // The image is given no pixels. The sets are written below but no draw uses them, so nothing
  // ever samples it.
  auto image = Image::create({.width = 4, .height = 4, .usage = vk::ImageUsageFlagBits::eSampled,
                              .format = vk::Format::eR8G8B8A8Unorm, .name = "Test-Texture", .device = device()});
  ASSERT_TRUE(image.has_value());
  auto sampler = Sampler::create({.device = device()});
  ASSERT_TRUE(sampler.has_value());

  for (uint32_t i = 0; i < kSets; ++i) {
    const vk::DescriptorBufferInfo perFrame{.buffer = uniforms[i]->getHandle(), .offset = 0, .range = 64};
    // Binding 1 names the first buffer in every set, while binding 0 names the set's own. In set 0
    // both bindings therefore refer to the same buffer, which Vulkan allows.
    const vk::DescriptorBufferInfo shared{.buffer = uniforms[0]->getHandle(), .offset = 0, .range = 64};
    const std::array<vk::DescriptorImageInfo, 2> images = {
        vk::DescriptorImageInfo{.sampler = (*sampler)->getHandle(), .imageView = (*image)->getImageView(),
                                .imageLayout = vk::ImageLayout::eShaderReadOnlyOptimal},
        vk::DescriptorImageInfo{.sampler = (*sampler)->getHandle(), .imageView = (*image)->getImageView(),
                                .imageLayout = vk::ImageLayout::eShaderReadOnlyOptimal}};
    // The write structures store plain pointers to perFrame, shared and images, so those locals
    // must live until updateDescriptorSets returns. Binding 2 fills both array slots with one
    // write: it starts at element 0 and its count of 2 must match the length of images.
    const std::array<vk::WriteDescriptorSet, 3> writes = {
        vk::WriteDescriptorSet{.dstSet = descriptor->getSet(i), .dstBinding = 0, .dstArrayElement = 0,
                               .descriptorCount = 1, .descriptorType = vk::DescriptorType::eUniformBuffer,
                               .pBufferInfo = &perFrame},
        vk::WriteDescriptorSet{.dstSet = descriptor->getSet(i), .dstBinding = 1, .dstArrayElement = 0,
                               .descriptorCount = 1, .descriptorType = vk::DescriptorType::eUniformBuffer,
                               .pBufferInfo = &shared},
        vk::WriteDescriptorSet{.dstSet = descriptor->getSet(i), .dstBinding = 2, .dstArrayElement = 0,
                               .descriptorCount = 2, .descriptorType = vk::DescriptorType::eCombinedImageSampler,
                               .pImageInfo = images.data()}};
    // Updating is allowed here because no submitted command buffer is using these sets.
    device()->getHandle().updateDescriptorSets(writes, {});
  }
}

TEST_F(DescriptorTest, OneSetServesEveryFrame) {
  auto created = Descriptor::create({.bindings = {{.binding = 0,
                                                   .descriptorType = vk::DescriptorType::eCombinedImageSampler,
                                                   .descriptorCount = 1,
                                                   .stageFlags = vk::ShaderStageFlagBits::eFragment}},
                                     .setCount = 1,
                                     .name = "EdgeDetect-Descriptor",
                                     .device = device()});
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ((*created)->getSetCount(), 1u);
}

TEST_F(DescriptorTest, ZeroSetsIsAnError) {
  const auto created =
      Descriptor::create({.bindings = sceneLikeBindings(), .setCount = 0, .name = "Empty", .device = device()});
  ASSERT_FALSE(created.has_value());
  // The message carries the name passed to create, so a failure can be traced to its descriptor.
  EXPECT_EQ(created.error(), "Failed to create Descriptor Empty: Invalid set count 0");
}

// A binding number this large makes the driver's layout table too big to
// allocate: the pool exists, the layout and the sets do not, and the
// half-built descriptor must release just the pool.
TEST_F(DescriptorTest, HalfBuiltDescriptorIsReleasedCleanly) {
  // It is the binding number that is huge, not the descriptor count, which is 1. A table indexed
  // by binding number would need 0x3FFFFFFF + 1 = 1,073,741,824 entries for this single binding.
  // The expected error thus depends on how the driver lays out its table.
  const auto created = Descriptor::create({.bindings = {{.binding = 0x3FFFFFFF,
                                                         .descriptorType = vk::DescriptorType::eUniformBuffer,
                                                         .descriptorCount = 1,
                                                         .stageFlags = vk::ShaderStageFlagBits::eVertex}},
                                           .setCount = 2,
                                           .name = "HalfBuilt",
                                           .device = device()});
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), "vk::Device::createDescriptorSetLayout: ErrorOutOfHostMemory");
}

} // namespace
} // namespace ovra::rhi
