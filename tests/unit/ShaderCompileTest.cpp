/*
 * Follows a shader from its file to SPIR-V words: choosing GLSL or HLSL, mapping the Vulkan stage
 * to a shaderc kind, reading the text, resolving includes and passing in the world constants. The
 * tests write sources into a temporary folder, read them with readShaderSource and hand the result
 * to a compile function. compileToSpirv ends the process on failure, so its failures are checked
 * in child processes. tryCompileToSpirv returns the error text instead, which lets one test look
 * at many failures.
 */
#include <algorithm>
#include <bit>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/World.hpp"
#include "rhi/ShaderInfo.hpp"
#include "support/StderrLog.hpp"
#include "support/TempDir.hpp"

namespace ovra::rhi {
namespace {

// What readShaderSource must return for both vertex sources: line feeds only, and a newline at the
// end.
constexpr std::string_view kVertexLf = "#version 460\n"
                                       "layout(location = 0) in vec3 inPosition;\n"
                                       "void main() {\n"
                                       "  gl_Position = vec4(inPosition, 1.0);\n"
                                       "}\n";
constexpr std::string_view kVertexCrlf = "#version 460\r\n"
                                         "layout(location = 0) in vec3 inPosition;\r\n"
                                         "void main() {\r\n"
                                         "  gl_Position = vec4(inPosition, 1.0);\r\n"
                                         "}"; // and no newline at the end
// The first word of a SPIR-V module; finding it in front shows that the words are a module in the
// expected byte order.
constexpr uint32_t kSpirvMagic = 0x07230203;

// The rule has an order: a .glsl or .hlsl extension, then a version directive, then HLSL
// semantics, and GLSL when none is found. A directive is #version, at least one blank and three
// digits.
TEST(ShaderLanguage, ExtensionThenVersionThenHlslMarkers) {
  struct Case {
    std::string_view path;
    std::string_view source;
    shaderc_source_language language;
  };
  constexpr auto glsl = shaderc_source_language_glsl;
  constexpr auto hlsl = shaderc_source_language_hlsl;
  // A megabyte of blanks after the directive once overflowed the stack.
  const std::string longBlanks = "#version" + std::string(1 << 20, ' ') + "460";
  // Over a million newlines and then no digit: the search for a directive must fail without deep
  // recursion, and NORMAL then decides for HLSL.
  const std::string longBlanksNoDigits = "#version" + std::string(1 << 20, '\n') + "x : NORMAL";
  // Several cases pair a near miss with a semantic, to show which rule decided. "#version 45"
  // alone gives GLSL by default, and with ": NORMAL" after it gives HLSL, so it was not taken for
  // a directive. In "#version x : NORMAL" followed by "#version 460", the first attempt fails and
  // the search goes on to the second line, which wins over the semantic.
  const Case cases[] = {
      // The extension decides without looking at the text.
      {"assets/shaders/terrain.vert.glsl", "float4 main() : SV_Position", glsl},
      {"shaders/sky.hlsl", "#version 460", hlsl},
      // Otherwise a version directive means GLSL, even beside HLSL semantics.
      {"shaders/sky.vert", "#version 450\nout : SV_Target0", glsl},
      {"shaders/sky.vert", "#version\t \t460 core", glsl},
      {"shaders/sky.vert", "#version 45", glsl},          // neither: GLSL
      {"shaders/sky.vert", "#version 45\n: NORMAL", hlsl}, // two digits are no directive
      {"shaders/sky.vert", "float4 main(float3 p : POSITION)", hlsl},
      {"shaders/sky.vert", "uint id : SV_VertexID;", hlsl},
      {"shaders/sky.vert", "float4 c : COLOR0;", hlsl},
      {"shaders/sky.vert", "void main() {}", glsl},
      {"shaders.glsl/sky", "float4 main() : SV_Position", hlsl}, // a dot in a folder is no extension
      {"shaders/sky.vert", "#version450\n: NORMAL", hlsl},       // no blank: no directive
      {"shaders/sky.vert", "#version\r\n\v\f460", glsl},          // every kind of blank
      {"shaders/sky.vert", "#version x : NORMAL\n#version 460", glsl}, // a later directive counts
      {"shaders/sky.vert", "float4 c : COLOR0; // #version ", hlsl},   // cut off at the end
      {"shaders/sky.vert", longBlanks, glsl},
      {"shaders/sky.vert", longBlanksNoDigits, hlsl},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detectShaderLanguage(c.path, c.source), c.language) << c.path << " / " << c.source;
  }
}

TEST(ShaderKind, EveryShaderStageHasItsOwnKind) {
  using Stage = vk::ShaderStageFlagBits;
  // One pair for each stage that shaderc has a kind for; a new stage in shaderKindOf needs a row
  // here.
  const std::pair<Stage, shaderc_shader_kind> cases[] = {
      {Stage::eVertex, shaderc_vertex_shader},
      {Stage::eTessellationControl, shaderc_tess_control_shader},
      {Stage::eTessellationEvaluation, shaderc_tess_evaluation_shader},
      {Stage::eGeometry, shaderc_geometry_shader},
      {Stage::eFragment, shaderc_fragment_shader},
      {Stage::eCompute, shaderc_compute_shader},
      {Stage::eTaskEXT, shaderc_task_shader},
      {Stage::eMeshEXT, shaderc_mesh_shader},
      {Stage::eRaygenKHR, shaderc_raygen_shader},
      {Stage::eAnyHitKHR, shaderc_anyhit_shader},
      {Stage::eClosestHitKHR, shaderc_closesthit_shader},
      {Stage::eMissKHR, shaderc_miss_shader},
      {Stage::eIntersectionKHR, shaderc_intersection_shader},
      {Stage::eCallableKHR, shaderc_callable_shader},
  };
  for (const auto& [stage, kind] : cases) {
    EXPECT_EQ(shaderKindOf(stage), kind) << vk::to_string(stage);
  }
  // eAllGraphics and eAll are masks of several stages, and the other two have no shaderc kind. All
  // must give an empty result and not some default kind.
  for (const Stage stage : {Stage::eAllGraphics, Stage::eAll, Stage::eSubpassShadingHUAWEI,
                            Stage::eClusterCullingHUAWEI}) {
    EXPECT_FALSE(shaderKindOf(stage).has_value()) << vk::to_string(stage);
  }
}

// Gives each test its own folder for source files. ShaderInclude derives from it and inherits the
// log set-up.
class ShaderSource : public ::testing::Test {
protected:
  // EXPECT_EXIT matches its pattern against the child's stderr, so the fatal messages have to be
  // logged there. Once for the suite is enough.
  static void SetUpTestSuite() { test::logToStderr(); }
  test::TempDir mDir;
};

TEST_F(ShaderSource, WindowsLineEndingsGiveTheSameSourceAndCode) {
  const std::string lf = mDir.write("lf.vert.glsl", kVertexLf).string();
  const std::string crlf = mDir.write("crlf.vert.glsl", kVertexCrlf).string();
  EXPECT_EQ(readShaderSource(lf), kVertexLf);
  // The CRLF file must come back with plain line feeds and with the final newline that it lacks on
  // disk.
  EXPECT_EQ(readShaderSource(crlf), kVertexLf);

  const auto fromLf = compileToSpirv({lf, vk::ShaderStageFlagBits::eVertex}, readShaderSource(lf));
  const auto fromCrlf = compileToSpirv({crlf, vk::ShaderStageFlagBits::eVertex}, readShaderSource(crlf));
  // An ASSERT, because front() on an empty vector is undefined.
  ASSERT_FALSE(fromLf.empty());
  EXPECT_EQ(fromLf.front(), kSpirvMagic);
  // The two files also have different names, so the name must not find its way into the code.
  EXPECT_EQ(fromLf, fromCrlf);
}

TEST_F(ShaderSource, HlslIsRecognisedByItsSemantics) {
  // The .vs extension names no language and the text has no version directive, so POSITION and
  // SV_Position must lead to HLSL. Taken for GLSL, this text would not compile.
  const std::string path = mDir.write("passthrough.vs", "float4 main(float3 position : POSITION) : SV_Position\n"
                                                        "{\n"
                                                        "  return float4(position, 1.0);\n"
                                                        "}\n")
                               .string();
  const auto code = compileToSpirv({path, vk::ShaderStageFlagBits::eVertex}, readShaderSource(path));
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.front(), kSpirvMagic);
}

// Each EXPECT_EXIT runs its statement in a child process, so the test goes on after a fatal error.
// The messages are regular expressions, hence the escaped brackets and dots, and .* stands for the
// temporary folder.
TEST_F(ShaderSource, FailuresAreFatalWithTheirMessages) {
  const std::string missing = (mDir.path() / "missing.frag.glsl").string();
  EXPECT_EXIT(readShaderSource(missing), ::testing::ExitedWithCode(1),
              "The specified shader file \\(.*missing\\.frag\\.glsl\\) does not exist\\.");

  const std::string broken = mDir.write("broken.frag.glsl", "#version 460\nvoid main() { undeclared = 1; }\n").string();
  EXPECT_EXIT(compileToSpirv({broken, vk::ShaderStageFlagBits::eFragment}, readShaderSource(broken)),
              ::testing::ExitedWithCode(1), "Failed to compile shader \\(.*broken\\.frag\\.glsl\\): .*undeclared");

  // This source compiles as a vertex stage, so the failure below can only come from the stage
  // mask.
  const std::string fine = mDir.write("fine.vert.glsl", kVertexLf).string();
  EXPECT_EXIT(compileToSpirv({fine, vk::ShaderStageFlagBits::eAllGraphics}, readShaderSource(fine)),
              ::testing::ExitedWithCode(1), "Unknown shader kind for stage: AllGraphics");

  // Stage and file are valid here, which leaves the null device as the only fault.
  EXPECT_EXIT(compileShaders({{fine, vk::ShaderStageFlagBits::eVertex}}, nullptr), ::testing::ExitedWithCode(1),
              "Device is null");
}


// Shared shader code: `#include "name"` reads name relative to the stage's
// folder, nested includes too, and nothing outside that folder.
class ShaderInclude : public ShaderSource {
protected:
  // white.glsl and outer.glsl both define white(), one directly and one through inner.glsl, so the
  // same stage body works with either. broken_outer.glsl exists but names a file that does not,
  // which puts the failure one level down.
  void SetUp() override {
    std::filesystem::create_directories(mDir.path() / "shaders" / "include");
    mDir.write("shaders/include/white.glsl", "vec3 white() { return vec3(1.0); }\n");
    mDir.write("shaders/include/outer.glsl", "#include \"include/inner.glsl\"\n"
                                             "vec3 white() { return inner(); }\n");
    mDir.write("shaders/include/inner.glsl", "vec3 inner() { return vec3(1.0); }\n");
    mDir.write("shaders/include/broken_outer.glsl", "#include \"include/absent.glsl\"\n");
    // A valid file outside the shader folder: refusing it is not for want of a file.
    mDir.write("outside.glsl", "vec3 white() { return vec3(1.0); }\n");
  }

  /// Compiles a fragment stage in shaders/ that starts with `includeLine`
  /// and calls white().
  std::expected<std::vector<uint32_t>, std::string> compileWith(const std::string& includeLine) const {
    const std::string path = stagePath();
    const std::string source = "#version 460\n" + includeLine +
                               "\nlayout(location = 0) out vec4 outColor;\n"
                               "void main() { outColor = vec4(white(), 1.0); }\n";
    // Each call overwrites the same stage file, so a result belongs to the latest include line
    // only.
    mDir.write("shaders/stage.frag.glsl", source);
    return tryCompileToSpirv({path, vk::ShaderStageFlagBits::eFragment}, readShaderSource(path));
  }

  std::string stagePath() const { return (mDir.path() / "shaders" / "stage.frag.glsl").string(); }
  std::string shaderFile(const std::string& name) const { return (mDir.path() / "shaders" / name).string(); }
};

// Runs each include line through a real compile. The error must start with a given text, which
// fixes the order of the messages, and must contain another that names the include.
TEST_F(ShaderInclude, FoundNestedMissingAndEscapingIncludes) {
  struct Case {
    const char* name;
    std::string includeLine;
    /// Where the error must start; none: the stage compiles.
    std::optional<std::string> errorStart;
    /// A text the error must contain besides.
    std::string errorText;
  };
  const std::string outside = (mDir.path() / "outside.glsl").string();
  // Two messages in one string: first that the include does not exist, then the compile error of
  // the stage. The first names the missing file in full, even when a nested include asked for it.
  const auto missing = [&](const std::string& name) {
    return fmt::format("The specified shader file ({}) does not exist. Failed to compile shader ({}): ",
                       shaderFile(name), stagePath());
  };
  // A refused path has no "does not exist" message in front: its error starts with the compile
  // failure.
  const std::string failed = fmt::format("Failed to compile shader ({}): ", stagePath());
  const Case cases[] = {
      {"found", "#include \"include/white.glsl\"", std::nullopt, ""},
      {"angle brackets", "#include <include/white.glsl>", std::nullopt, ""},
      {"nested, named from the stage's folder", "#include \"include/outer.glsl\"", std::nullopt, ""},
      // A missing include reads like a missing stage, then the compile error.
      {"missing", "#include \"include/absent.glsl\"", missing("include/absent.glsl"), "include/absent.glsl"},
      {"missing below a nested include", "#include \"include/broken_outer.glsl\"",
       missing("include/absent.glsl"), "include/absent.glsl"},
      {"up and out", "#include \"../outside.glsl\"", failed, "../outside.glsl must be a path inside"},
      {"up and out further down", "#include \"include/../../outside.glsl\"", failed,
       "include/../../outside.glsl must be a path inside"},
      {"absolute", "#include \"" + outside + "\"", failed, outside + " must be a path inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto code = compileWith(c.includeLine);
    // No errorStart means success is expected; the checks after the continue are for failures
    // only.
    if (!c.errorStart) {
      ASSERT_TRUE(code.has_value()) << code.error();
      EXPECT_EQ(code->front(), kSpirvMagic);
      continue;
    }
    ASSERT_FALSE(code.has_value());
    EXPECT_TRUE(code.error().starts_with(*c.errorStart)) << code.error();
    EXPECT_NE(code.error().find(c.errorText), std::string::npos) << code.error();
  }
}

TEST(ShaderIncludePath, RelativeNamesStayInTheFolderAndNothingElseResolves) {
  // A relative folder, so the expected results are relative too: the function joins the paths and
  // does not make them absolute.
  const std::filesystem::path folder = "assets/shaders";
  // An accepted name is joined as it stands, so "include/./display.glsl" keeps its dot. An
  // absolute name has to be refused before the join, because folder / "/etc/passwd" is
  // "/etc/passwd" in std::filesystem. An empty name would give the folder itself.
  const std::pair<std::string_view, std::optional<std::filesystem::path>> cases[] = {
      {"include/camera.glsl", folder / "include/camera.glsl"},
      {"lights.glsl", folder / "lights.glsl"},
      {"include/./display.glsl", folder / "include/./display.glsl"},
      {"../terrain.frag.glsl", std::nullopt},
      {"include/../../x.glsl", std::nullopt},
      {"include/../camera.glsl", std::nullopt}, // stays inside, but no name may climb
      {"/etc/passwd", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    const auto path = resolveShaderInclude(folder, name);
    if (expected) {
      // An ASSERT, because the next line dereferences the result.
      ASSERT_TRUE(path.has_value()) << name << ": " << path.error();
      EXPECT_EQ(*path, *expected) << name;
    } else {
      EXPECT_FALSE(path.has_value()) << name;
    }
  }
}

// The shaders see each world constant as a macro whose text is a GLSL float
// literal of exactly the C++ value.
TEST_F(ShaderSource, WorldConstantsReachTheShadersExactly) {
  const auto macros = worldShaderMacros();
  // With each constant looked up by name below, equal counts also show that there are no macros
  // besides the constants.
  ASSERT_EQ(macros.size(), std::size(kWorldShaderConstants));
  for (const WorldShaderConstant& constant : kWorldShaderConstants) {
    SCOPED_TRACE(constant.name);
    const auto macro = std::ranges::find(macros, std::string(constant.name), [](const auto& m) { return m.first; });
    ASSERT_NE(macro, macros.end());
    const std::string& text = macro->second;
    // A whole value such as 2 has to be written like 2.0 or 2e0. As a plain 2 it would make 1 / 2
    // an integer division in a shader.
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text << " would be an int in GLSL";
    float parsed = 0.0f;
    // from_chars stops at the first character it cannot use, so the check on end refuses a suffix
    // such as "f" or any stray text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    // Compared exactly: the text needs enough digits to give back the same float.
    EXPECT_EQ(parsed, constant.value) << text;

    // Compiled, the value is a 32-bit float constant of the same bits.
    const std::string path =
        mDir.write("world.frag.glsl", fmt::format("#version 460\n"
                                                  "layout(location = 0) out float outValue;\n"
                                                  "void main() {{ outValue = {}; }}\n",
                                                  constant.name))
            .string();
    // The source uses the constant's name without defining it, so it compiles only if the macros
    // are handed to the compiler.
    const auto code = tryCompileToSpirv({path, vk::ShaderStageFlagBits::eFragment}, readShaderSource(path));
    ASSERT_TRUE(code.has_value()) << code.error();
    // SPIR-V keeps a 32-bit float constant as one word holding its bits, so the value can be
    // searched for as an integer. A value that was off by one bit would not be found.
    EXPECT_NE(std::ranges::find(*code, std::bit_cast<uint32_t>(constant.value)), code->end());
  }
}

} // namespace
} // namespace ovra::rhi
