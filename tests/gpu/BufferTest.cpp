/*
 * Exercises buffer creation, host access and buffer-to-buffer copies on the device that the
 * GpuTest fixture supplies. Host-visible buffers are filled with setData and checked with getData;
 * device-local data goes in through uploadBuffer and comes back by a copy into a readback buffer.
 * Copies are recorded in a submitImmediate callback and their results read as soon as it returns,
 * so the tests rely on the work being finished by then.
 */
#include <array>
#include <numeric>

#include "rhi/Upload.hpp"
#include "support/GpuTest.hpp"

namespace ovra::rhi {
namespace {

class BufferTest : public test::GpuTest {
protected:
  static std::shared_ptr<Buffer> hostBuffer(uint64_t size, std::string_view name = "Test-Buffer") {
    auto buffer = Buffer::create({.size = size, .usage = {}, .hostVisible = true, .name = name, .device = device()});
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // result that holds a buffer.
    EXPECT_TRUE(buffer.has_value()) << buffer.error();
    return *buffer;
  }
};

TEST_F(BufferTest, SizeZeroIsAnErrorAndCreatesNothing) {
  const auto buffer = Buffer::create({.size = 0, .usage = vk::BufferUsageFlagBits::eUniformBuffer,
                                      .hostVisible = true, .device = device()});
  ASSERT_FALSE(buffer.has_value());
  EXPECT_EQ(buffer.error(), "Failed to create Buffer: Invalid size 0");
}

TEST_F(BufferTest, DefaultsToTheUnknownName) {
  auto buffer = Buffer::create({.size = 16, .usage = {}, .hostVisible = true, .device = device()});
  ASSERT_TRUE(buffer.has_value());
  EXPECT_EQ((*buffer)->getName(), "Unknown Buffer");
  EXPECT_EQ(hostBuffer(16, "CameraUniformBuffer[i=0]")->getName(), "CameraUniformBuffer[i=0]");
}

// Usage 0 still gives a copy source and destination with a device address:
// the validation layer would object to the copy or the address query if the
// added bits were missing.
TEST_F(BufferTest, UsageZeroStillCopiesAndHasAnAddress) {
  const auto source = hostBuffer(64);
  const auto target = hostBuffer(64);
  EXPECT_NE(source->getAddress(), 0u);
  EXPECT_NE(target->getAddress(), 0u);
  EXPECT_NE(source->getAddress(), target->getAddress());

  std::array<uint8_t, 64> bytes{};
  // The bytes run from 1 to 64, all different and none zero, so a skipped or shifted copy cannot
  // match the zeroed array it is read into.
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  source->setData(bytes.data(), bytes.size(), 0);
  context().submitImmediate([&](const vk::CommandBuffer& cmd) { copyBuffer(cmd, *source, *target); });
  std::array<uint8_t, 64> copied{};
  target->getData(copied.data(), copied.size(), 0);
  EXPECT_EQ(copied, bytes);
}

TEST_F(BufferTest, SetDataFillsExactlyTheRangeGiven) {
  const auto buffer = hostBuffer(64);
  std::array<uint8_t, 64> full{};
  full.fill(0xAA);
  buffer->setData(full.data(), full.size(), 0);
  const std::array<uint8_t, 4> tail = {1, 2, 3, 4};
  // Four bytes at offset 60 end exactly at 64, the last place a write of this length fits. Byte 59
  // must keep its 0xAA, which shows that nothing before the offset changes.
  buffer->setData(tail.data(), tail.size(), 60);

  std::array<uint8_t, 64> read{};
  buffer->getData(read.data(), read.size(), 0);
  EXPECT_EQ(read[59], 0xAA);
  EXPECT_EQ(read[60], 1);
  EXPECT_EQ(read[63], 4);
}

TEST_F(BufferTest, WritesPastTheEndOrIntoDeviceMemoryAreFatal) {
  const auto buffer = hostBuffer(64);
  std::array<uint8_t, 64> bytes{};
  // 64 bytes from offset 1 would end at 65, one past the end. EXPECT_EXIT runs the call in a child
  // process, so its exit with code 1 does not end the test run.
  EXPECT_EXIT(buffer->setData(bytes.data(), 64, 1), ::testing::ExitedWithCode(1),
              "Failed to set Buffer data \\(Size 64 out of bounds for Buffer of size 64\\)");
  // An offset so large that offset + size wraps around must not pass.
  EXPECT_EXIT(buffer->setData(bytes.data(), 2, SIZE_MAX), ::testing::ExitedWithCode(1),
              "Failed to set Buffer data \\(Size 2 out of bounds for Buffer of size 64\\)");

  auto local = Buffer::create({.size = 64, .usage = vk::BufferUsageFlagBits::eVertexBuffer, .hostVisible = false,
                               .device = device()});
  ASSERT_TRUE(local.has_value());
  // Four bytes at offset 0 fit in the 64, so the range is valid and the refusal can only come from
  // the kind of memory.
  EXPECT_EXIT((*local)->setData(bytes.data(), 4, 0), ::testing::ExitedWithCode(1),
              "Failed to set Buffer data \\(not host visible\\)");
}

TEST_F(BufferTest, DeviceLocalDataArrivesThroughStaging) {
  std::array<uint32_t, 1000> indices{};
  std::iota(indices.begin(), indices.end(), 7u);
  const auto buffer = uploadBuffer(context(), std::as_bytes(std::span(indices)),
                                   vk::BufferUsageFlagBits::eIndexBuffer, "Test-IndexBuffer");
  ASSERT_TRUE(buffer);
  EXPECT_FALSE(buffer->isHostVisible());
  EXPECT_EQ(buffer->getSize(), sizeof(indices));
  EXPECT_EQ(buffer->getName(), "Test-IndexBuffer");

  // The uploaded buffer is not host visible, so its bytes are copied into one that getData can
  // read.
  const auto readback = readbackBuffer(sizeof(indices));
  context().submitImmediate([&](const vk::CommandBuffer& cmd) { copyBuffer(cmd, *buffer, *readback); });
  std::array<uint32_t, 1000> read{};
  readback->getData(read.data(), sizeof(read), 0);
  EXPECT_EQ(read, indices);
}

TEST_F(BufferTest, CopyRegionsPlaceBytesAtTheirOffsets) {
  const std::array<uint32_t, 4> words = {10, 20, 30, 40};
  const auto staging = hostBuffer(sizeof(words));
  staging->setData(words.data(), sizeof(words), 0);
  const auto target = hostBuffer(32);
  const std::array<uint32_t, 8> zeros{};
  target->setData(zeros.data(), sizeof(zeros), 0);
  context().submitImmediate([&](const vk::CommandBuffer& cmd) {
    // Offsets and sizes are in bytes, four to a word. The first region takes 10 and 20 to byte 16,
    // which is word 4; the second takes 30 and 40 to word 0. Words 2, 3, 6 and 7 lie in neither
    // region and keep the zeros written before the copy.
    copyBuffer(cmd, *staging, *target, {{.srcOffset = 0, .dstOffset = 16, .size = 8}, {.srcOffset = 8, .dstOffset = 0, .size = 8}});
  });
  std::array<uint32_t, 8> read{};
  target->getData(read.data(), sizeof(read), 0);
  EXPECT_EQ(read, (std::array<uint32_t, 8>{30, 40, 0, 0, 10, 20, 0, 0}));
}

} // namespace
} // namespace ovra::rhi
