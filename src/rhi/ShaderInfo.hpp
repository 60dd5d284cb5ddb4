#pragma once
// Run-time shader compilation: source files are read, compiled to SPIR-V with
// shaderc and turned into shader modules for one pipeline build.
//
// A shader may `#include "name"` a file of shared code; the name is taken
// relative to the folder of the stage being compiled, in the stage and in
// every file it includes, and may not leave that folder. Every shader also
// sees the world's constants (base/World.hpp) as macros, WORLD_EXTENT and so on.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <shaderc/shaderc.h>

#include "rhi/Device.hpp"

namespace ovra::rhi {

/// One stage of a pipeline as its owner names it. The views must outlive the
/// pipeline build (callers pass literals).
struct ShaderInfo {
  std::string_view filePath{};
  vk::ShaderStageFlagBits stage = vk::ShaderStageFlagBits::eVertex;
  std::string_view entryPoint = "main";
};

struct CompiledShader {
  ShaderInfo info;
  vk::ShaderModule module;
  vk::PipelineShaderStageCreateInfo stageInfo;
};

/// GLSL or HLSL: by the extension ".glsl" / ".hlsl" first, then a "#version"
/// directive means GLSL, then HLSL semantics mean HLSL; GLSL otherwise.
shaderc_source_language detectShaderLanguage(std::string_view filePath, std::string_view source);

/// The shaderc kind compiling a stage, or none for combined masks and stages
/// shaderc does not know.
std::optional<shaderc_shader_kind> shaderKindOf(vk::ShaderStageFlagBits stage);

/// The file's lines, each ending in one "\n", whatever line endings the file
/// has, or the fatal message for a missing or unreadable file.
std::expected<std::string, std::string> tryReadShaderSource(std::string_view filePath);
/// As above; a missing or unreadable file is fatal.
std::string readShaderSource(std::string_view filePath);

/// The file `#include "name"` reads for a stage in `shaderFolder`, or why the
/// name is refused: absolute names and names with a ".." part could reach
/// outside the folder.
std::expected<std::filesystem::path, std::string> resolveShaderInclude(const std::filesystem::path& shaderFolder,
                                                                      std::string_view name);

/// The macros every shader is compiled with: the name and GLSL float literal
/// of each of the world's shader constants (kWorldShaderConstants).
std::vector<std::pair<std::string, std::string>> worldShaderMacros();

/// SPIR-V of `source` compiled for Vulkan 1.4 as `info`'s stage, or the
/// fatal message for a compile error or an unknown stage. Includes are read
/// next to `info.filePath`; an include that cannot be read gives the same
/// message as a stage that cannot be read, followed by the compile error.
std::expected<std::vector<uint32_t>, std::string> tryCompileToSpirv(const ShaderInfo& info,
                                                                   const std::string& source);
/// As above; a compile error or an unknown stage is fatal.
std::vector<uint32_t> compileToSpirv(const ShaderInfo& info, const std::string& source);

/// Compiles every stage into a named shader module, the stages side by side;
/// the first stage (in order) that fails is fatal. The caller destroys the
/// modules once the pipeline exists.
std::vector<CompiledShader> compileShaders(const std::vector<ShaderInfo>& shaders, const Device* device);

} // namespace ovra::rhi
