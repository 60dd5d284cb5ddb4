// pipelines.bin on lavapipe, through the caches the program opens: the cache
// this device wrote is taken back at the next open; one of another vendor, device or driver build, or a file cut
// short, is refused with a warning naming it, and written again for this device.

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "base/WholeFile.hpp"
#include "rhi/BuildCaches.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "support/GpuTest.hpp"
#include "support/LogCapture.hpp"

namespace ovra::rhi {
namespace {

constexpr std::string_view kVertex = R"(#version 460
void main() {
  gl_Position = vec4(float(gl_VertexIndex & 1), float(gl_VertexIndex >> 1), 0.5, 1.0);
}
)";
constexpr std::string_view kFragment = R"(#version 460
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0, 0.5, 0.25, 1.0); }
)";

class PipelineCacheTest : public test::GpuTest {
protected:
  void SetUp() override {
    mVertex = mDir.write("cache.vert.glsl", kVertex).string();
    mFragment = mDir.write("cache.frag.glsl", kFragment).string();
  }

  /// A pipeline built while `caches` are open, so the driver has something
  /// to keep in their pipeline cache.
  void buildThrough(const BuildCaches& caches) const {
    ASSERT_TRUE(BuildCaches::pipelineCacheOf(device()->getHandle()));
    (void)caches;
    PipelineBuilder builder;
    builder.setName("Test-Cached")
        .addShader({.filePath = mVertex, .stage = vk::ShaderStageFlagBits::eVertex})
        .addShader({.filePath = mFragment, .stage = vk::ShaderStageFlagBits::eFragment})
        .addColorAttachment(vk::Format::eR8G8B8A8Unorm, {.blendEnable = VK_FALSE,
                                                        .colorWriteMask = vk::ColorComponentFlagBits::eR |
                                                                          vk::ColorComponentFlagBits::eG |
                                                                          vk::ColorComponentFlagBits::eB |
                                                                          vk::ColorComponentFlagBits::eA})
        .configure([](GraphicsPipelineState& state) {
          state.depthStencil.depthTestEnable = VK_FALSE;
          state.depthStencil.depthWriteEnable = VK_FALSE;
        });
    const auto pipeline = builder.build(device());
    EXPECT_TRUE(pipeline->getHandle());
  }

  static std::string readFile(const std::filesystem::path& path) {
    return readWholeFile(path, 1u << 30).bytes;
  }

  test::TempDir mDir;
  std::string mVertex;
  std::string mFragment;
};

TEST_F(PipelineCacheTest, OwnCacheIsTakenBackForeignOrBrokenOnesAreReplaced) {
  const std::filesystem::path folder = mDir.path() / "cache";
  const std::filesystem::path file = folder / "pipelines.bin";
  const auto identity = PipelineCacheIdentity::of(device()->getPhysicalDevice().getProperties());
  // lavapipe keeps no pipelines in a pipeline cache: its data is the header
  // alone, which is what the checks look at.
  {
    const test::LogCapture log;
    const auto caches = BuildCaches::open(device(), folder); // no file yet: empty, and no warning
    ASSERT_TRUE(caches);
    buildThrough(*caches);
    caches->getPipelineCache().save();
    EXPECT_EQ(log.count(spdlog::level::warn), 0u);
  }
  const std::string written = readFile(file);
  const auto data = decodePipelineCacheFile(written, identity);
  ASSERT_TRUE(data) << data.error();
  {
    const test::LogCapture log;
    const auto before = std::filesystem::last_write_time(file);
    {
      const auto caches = BuildCaches::open(device(), folder);
      buildThrough(*caches);
    }
    EXPECT_EQ(log.count(spdlog::level::warn), 0u) << "our own cache is taken back";
    EXPECT_EQ(std::filesystem::last_write_time(file), before) << "and not written again unchanged";
  }

  // The driver's data with one field of its header changed, put back in a
  // file whose own checks pass: only the header check can refuse it.
  const auto withByteChanged = [&](size_t at) {
    std::string changed = *data;
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    return encodePipelineCacheFile(changed);
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string_view reason;
  };
  const Case cases[] = {
      {"another vendor", withByteChanged(8), "made by device"},
      {"another device", withByteChanged(12), "made by device"},
      {"another driver build", withByteChanged(16 + 7), "UUID"},
      {"cut short", written.substr(0, written.size() - 1), "not the"},
      {"cut in the header", written.substr(0, 10), "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(writeWholeFile(file, c.bytes), FileStatus::Ok);
    const test::LogCapture log;
    auto caches = BuildCaches::open(device(), folder);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, spdlog::level::warn);
    EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
    buildThrough(*caches);
    caches.reset(); // written at the end
    const auto rewritten = decodePipelineCacheFile(readFile(file), identity);
    EXPECT_TRUE(rewritten) << "written again for this device: " << rewritten.error();
  }
}

} // namespace
} // namespace ovra::rhi
