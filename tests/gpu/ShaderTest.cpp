/*
 * Compiles GLSL files written to a temporary directory and checks the modules that come back, or
 * the message with which the program stops. compileShaders() takes a list of requests and returns
 * one result per request in the same order. Failures end the process with code 1, so they are
 * tested in child processes whose error output is matched against a pattern.
 */
#include "rhi/ShaderInfo.hpp"
#include "support/GpuTest.hpp"
#include "support/TestShaders.hpp"

namespace ovra::rhi {
namespace {

class ShaderTest : public test::GpuTest {
protected:
  test::TempDir mDir;
};

TEST_F(ShaderTest, EveryStageBecomesANamedModuleInOrder) {
  using Stage = vk::ShaderStageFlagBits;
  const std::string vert = mDir.write("patch.vert.glsl", test::shaders::kPatchVert).string();
  const std::string tesc = mDir.write("patch.tesc.glsl", test::shaders::kPatchTesc).string();
  const std::string tese = mDir.write("patch.tese.glsl", test::shaders::kPatchTese).string();
  const std::string frag = mDir.write("solid.frag.glsl", test::shaders::kSolidFrag).string();
  // The requests only view their paths, so the strings above must outlive both the call and the
  // comparisons below.
  const std::vector<ShaderInfo> requests = {{vert, Stage::eVertex, "main"},
                                            {tesc, Stage::eTessellationControl, "main"},
                                            {tese, Stage::eTessellationEvaluation, "main"},
                                            {frag, Stage::eFragment, "main"}};

  const auto compiled = compileShaders(requests, device().get());
  ASSERT_EQ(compiled.size(), requests.size());
  for (size_t i = 0; i < compiled.size(); ++i) {
    EXPECT_EQ(compiled[i].info.filePath, requests[i].filePath);
    EXPECT_TRUE(compiled[i].module);
    EXPECT_EQ(compiled[i].stageInfo.stage, requests[i].stage);
    EXPECT_EQ(compiled[i].stageInfo.module, compiled[i].module);
    // Compares characters, not pointers: the name may be stored anywhere as long as it reads
    // "main".
    EXPECT_STREQ(compiled[i].stageInfo.pName, "main");
    EXPECT_EQ(compiled[i].stageInfo.pSpecializationInfo, nullptr);
    EXPECT_EQ(compiled[i].stageInfo.pNext, nullptr);
  }
  for (const CompiledShader& shader : compiled) {
    // The caller owns the modules and has to destroy them before the device goes away.
    device()->getHandle().destroyShaderModule(shader.module);
  }
}

TEST_F(ShaderTest, MissingPathOrBrokenSourceStopsTheProgram) {
  const std::string vert = mDir.write("patch.vert.glsl", test::shaders::kPatchVert).string();
  const std::string broken = mDir.write("broken.frag.glsl", "#version 460\nvoid main() { oops }\n").string();
  // Two complete requests come first, so the reported index 2 shows that counting starts at 0 and
  // that the position in the list is what gets named.
  const std::vector<ShaderInfo> unnamed = {{vert, vk::ShaderStageFlagBits::eVertex},
                                           {vert, vk::ShaderStageFlagBits::eVertex},
                                           {"", vk::ShaderStageFlagBits::eFragment}};
  EXPECT_EXIT(compileShaders(unnamed, device().get()), ::testing::ExitedWithCode(1),
              "ShaderInfo with index 2 didn't specify filePath\\.");
  EXPECT_EXIT(compileShaders({{broken, vk::ShaderStageFlagBits::eFragment}}, device().get()),
              ::testing::ExitedWithCode(1), "Failed to compile shader \\(.*broken\\.frag\\.glsl\\): ");
}

// The stages compile side by side, yet the failure reported is that of the
// first failing stage in the request's order, whichever finishes first.
TEST_F(ShaderTest, FirstFailingStageInOrderIsTheOneReported) {
  using Stage = vk::ShaderStageFlagBits;
  const std::string vert = mDir.write("patch.vert.glsl", test::shaders::kPatchVert).string();
  // The 20000 blank lines give the compiler more to read before it reaches the error, so the short
  // file is likely to fail earlier even when it is requested later.
  const std::string slow = mDir.write("slow.frag.glsl", std::string("#version 460\n") +
                                                            std::string(20000, '\n') + "void main() { first }\n")
                               .string();
  const std::string quick = mDir.write("quick.frag.glsl", "#version 460\nvoid main() { second }\n").string();
  struct Case {
    std::vector<ShaderInfo> requests;
    const char* reported;
  };
  // The first two cases swap the broken files, and the reported name must follow the order. The
  // third puts a compile error before an empty path, so paths may not be rejected ahead of earlier
  // failures. The fourth expects a missing file to win over a later compile error.
  const Case cases[] = {
      {{{vert, Stage::eVertex}, {slow, Stage::eFragment}, {quick, Stage::eFragment}}, "slow\\.frag\\.glsl"},
      {{{vert, Stage::eVertex}, {quick, Stage::eFragment}, {slow, Stage::eFragment}}, "quick\\.frag\\.glsl"},
      {{{slow, Stage::eFragment}, {"", Stage::eVertex}}, "slow\\.frag\\.glsl"},
      {{{vert, Stage::eVertex}, {"missing.frag.glsl", Stage::eFragment}, {quick, Stage::eFragment}},
       "The specified shader file \\(missing\\.frag\\.glsl\\) does not exist\\."},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(compileShaders(c.requests, device().get()), ::testing::ExitedWithCode(1), c.reported);
  }
}

} // namespace
} // namespace ovra::rhi
