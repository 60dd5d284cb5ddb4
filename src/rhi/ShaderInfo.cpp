#include "rhi/ShaderInfo.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "base/Log.hpp"
#include "base/World.hpp"
#include "rhi/BuildCaches.hpp"
#include "rhi/ShaderCache.hpp"

namespace ovra::rhi {

namespace {
constexpr std::string_view kGlslExtension = ".glsl";
constexpr std::string_view kHlslExtension = ".hlsl";
// Semantics that only HLSL sources carry, tried in this order.
constexpr std::array<std::string_view, 8> kHlslMarkers = {"SV_Position", "SV_Target0", "SV_Depth", "SV_VertexID",
                                                          ": SV_",       ": POSITION", ": NORMAL", ": COLOR0"};
constexpr const char* kEntryPoint = "main";
constexpr shaderc_env_version kTargetVersion = shaderc_env_version_vulkan_1_4;

/// Whether "#version", at least one blank and three digits appear anywhere
/// in the source. A plain scan: the standard regex matcher recurses once per
/// character of a run of blanks and overflows the stack on a long one.
bool hasVersionDirective(std::string_view source) {
  constexpr std::string_view kDirective = "#version";
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t at = source.find(kDirective); at != std::string_view::npos; at = source.find(kDirective, at + 1)) {
    const size_t blanksStart = at + kDirective.size();
    const size_t digits = std::min(source.find_first_not_of(kBlanks, blanksStart), source.size());
    if (digits > blanksStart && digits + 3 <= source.size() && isDigit(source[digits]) &&
        isDigit(source[digits + 1]) && isDigit(source[digits + 2])) {
      return true;
    }
  }
  return false;
}

template <typename T, void (*Release)(T*)> struct ShadercDeleter {
  void operator()(T* object) const { Release(object); }
};
using Compiler = std::unique_ptr<shaderc_compiler, ShadercDeleter<shaderc_compiler, shaderc_compiler_release>>;
using Options =
    std::unique_ptr<shaderc_compile_options, ShadercDeleter<shaderc_compile_options, shaderc_compile_options_release>>;
using Result = std::unique_ptr<shaderc_compilation_result,
                               ShadercDeleter<shaderc_compilation_result, shaderc_result_release>>;

/// What the include callbacks of one compilation share.
struct IncludeContext {
  std::filesystem::path shaderFolder;
  /// The read error of the first include whose file could not be read.
  std::string readError;
};

/// One answer to shaderc: the file's name and text, or an empty name and the
/// error. shaderc hands it back to releaseInclude when done with it.
struct IncludeAnswer {
  shaderc_include_result result{};
  std::string sourceName;
  std::string content;
};

shaderc_include_result* resolveInclude(void* userData, const char* requestedSource, int /*type*/,
                                       const char* /*requestingSource*/, size_t /*includeDepth*/) {
  auto* context = static_cast<IncludeContext*>(userData);
  auto answer = std::make_unique<IncludeAnswer>();
  const auto path = resolveShaderInclude(context->shaderFolder, requestedSource);
  if (!path) {
    answer->content = path.error();
  } else if (auto source = tryReadShaderSource(path->string())) {
    answer->sourceName = path->string();
    answer->content = std::move(*source);
  } else {
    answer->content = source.error();
    if (context->readError.empty()) {
      context->readError = source.error();
    }
  }
  answer->result = {.source_name = answer->sourceName.data(),
                    .source_name_length = answer->sourceName.size(),
                    .content = answer->content.data(),
                    .content_length = answer->content.size(),
                    .user_data = answer.get()};
  return &answer.release()->result;
}

void releaseInclude(void* /*userData*/, shaderc_include_result* result) {
  delete static_cast<IncludeAnswer*>(result->user_data);
}

/// The shortest text that reads back as `value`, with a decimal point so
/// that GLSL takes it as a float.
std::string glslFloat(float value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) {
    text += ".0";
  }
  return text;
}
} // namespace

shaderc_source_language detectShaderLanguage(std::string_view filePath, std::string_view source) {
  const std::string extension = std::filesystem::path(filePath).extension().string();
  if (extension == kGlslExtension) {
    return shaderc_source_language_glsl;
  }
  if (extension == kHlslExtension) {
    return shaderc_source_language_hlsl;
  }
  if (hasVersionDirective(source)) {
    return shaderc_source_language_glsl;
  }
  for (const std::string_view marker : kHlslMarkers) {
    if (source.find(marker) != std::string_view::npos) {
      return shaderc_source_language_hlsl;
    }
  }
  return shaderc_source_language_glsl;
}

std::optional<shaderc_shader_kind> shaderKindOf(vk::ShaderStageFlagBits stage) {
  using Stage = vk::ShaderStageFlagBits;
  switch (stage) {
  case Stage::eVertex: return shaderc_vertex_shader;
  case Stage::eTessellationControl: return shaderc_tess_control_shader;
  case Stage::eTessellationEvaluation: return shaderc_tess_evaluation_shader;
  case Stage::eGeometry: return shaderc_geometry_shader;
  case Stage::eFragment: return shaderc_fragment_shader;
  case Stage::eCompute: return shaderc_compute_shader;
  case Stage::eTaskEXT: return shaderc_task_shader;
  case Stage::eMeshEXT: return shaderc_mesh_shader;
  case Stage::eRaygenKHR: return shaderc_raygen_shader;
  case Stage::eAnyHitKHR: return shaderc_anyhit_shader;
  case Stage::eClosestHitKHR: return shaderc_closesthit_shader;
  case Stage::eMissKHR: return shaderc_miss_shader;
  case Stage::eIntersectionKHR: return shaderc_intersection_shader;
  case Stage::eCallableKHR: return shaderc_callable_shader;
  default: return std::nullopt;
  }
}

std::expected<std::string, std::string> tryReadShaderSource(std::string_view filePath) {
  const std::filesystem::path path(filePath);
  if (!std::filesystem::exists(path)) {
    return std::unexpected(fmt::format("The specified shader file ({}) does not exist.", filePath));
  }
  std::ifstream file(path);
  if (!file.is_open()) {
    return std::unexpected(fmt::format("Failed to open file: {}", filePath));
  }
  std::string source;
  std::string line;
  while (std::getline(file, line)) {
    // getline keeps the carriage return of a CRLF line; drop it so every
    // line ends in a single newline.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    source += fmt::format("{}\n", line);
  }
  return source;
}

std::string readShaderSource(std::string_view filePath) {
  auto source = tryReadShaderSource(filePath);
  if (!source) {
    fatal("{}", source.error());
  }
  return std::move(*source);
}

std::expected<std::filesystem::path, std::string> resolveShaderInclude(const std::filesystem::path& shaderFolder,
                                                                      std::string_view name) {
  const std::filesystem::path relative(name);
  const bool climbs = std::any_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
  if (name.empty() || relative.has_root_path() || climbs) {
    return std::unexpected(fmt::format("Shader include {} must be a path inside {}", name, shaderFolder.string()));
  }
  return shaderFolder / relative;
}

std::vector<std::pair<std::string, std::string>> worldShaderMacros() {
  std::vector<std::pair<std::string, std::string>> macros;
  for (const WorldShaderConstant& constant : kWorldShaderConstants) {
    macros.emplace_back(constant.name, glslFloat(constant.value));
  }
  return macros;
}

std::string shaderCompileOptionsText(const ShaderInfo& info, std::string_view source) {
  const auto kind = shaderKindOf(info.stage);
  std::string text = fmt::format("kind {} language {} vulkan {:#x} entry {}", kind ? int(*kind) : -1,
                                 int(detectShaderLanguage(info.filePath, source)), int(kTargetVersion), kEntryPoint);
  for (const auto& [name, value] : worldShaderMacros()) {
    text += fmt::format(" -D{}={}", name, value);
  }
  return text;
}

std::expected<std::vector<uint32_t>, std::string> tryCompileToSpirv(const ShaderInfo& info,
                                                                   const std::string& source) {
  const std::string path(info.filePath);
  const auto kind = shaderKindOf(info.stage);
  if (!kind) {
    return std::unexpected(fmt::format("Unknown shader kind for stage: {}", vk::to_string(info.stage)));
  }
  Compiler compiler(shaderc_compiler_initialize());
  // Every option set here must also be in shaderCompileOptionsText: the
  // shader cache keys compiles by it.
  Options options(shaderc_compile_options_initialize());
  shaderc_compile_options_set_source_language(options.get(), detectShaderLanguage(info.filePath, source));
  shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, kTargetVersion);
  for (const auto& [name, value] : worldShaderMacros()) {
    shaderc_compile_options_add_macro_definition(options.get(), name.data(), name.size(), value.data(), value.size());
  }
  IncludeContext includes{.shaderFolder = std::filesystem::path(path).parent_path(), .readError = {}};
  shaderc_compile_options_set_include_callbacks(options.get(), resolveInclude, releaseInclude, &includes);

  const Result result(shaderc_compile_into_spv(compiler.get(), source.data(), source.size(), *kind, path.c_str(),
                                               kEntryPoint, options.get()));
  if (!result || shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
    const std::string message = result ? shaderc_result_get_error_message(result.get()) : "";
    // A missing include is reported as a missing shader file is, so that the
    // first words name the file to restore.
    const std::string prefix = includes.readError.empty() ? "" : includes.readError + " ";
    return std::unexpected(fmt::format("{}Failed to compile shader ({}): {}", prefix, path, errorText(message)));
  }
  const size_t bytes = shaderc_result_get_length(result.get());
  std::vector<uint32_t> code(bytes / sizeof(uint32_t));
  std::memcpy(code.data(), shaderc_result_get_bytes(result.get()), code.size() * sizeof(uint32_t));
  return code;
}

std::vector<uint32_t> compileToSpirv(const ShaderInfo& info, const std::string& source) {
  auto code = tryCompileToSpirv(info, source);
  if (!code) {
    fatal("{}", code.error());
  }
  return std::move(*code);
}

// shaderc sets up glslang's process-wide state, above all its tables of
// built-in functions and variables, when the first compiler of the process is
// created, and tears it down when the last one is released. Every file gets
// its own compiler, so without a compiler that outlives them all the tables
// were parsed again for every shader: most of the start-up time. One idle
// compiler held until the process ends keeps them; no shader output is kept.
namespace {
void keepCompilerLibraryLoaded() {
  static const Compiler idle(shaderc_compiler_initialize());
}
} // namespace

std::vector<CompiledShader> compileShaders(const std::vector<ShaderInfo>& shaders, const Device* device) {
  if (device == nullptr) {
    fatal("Device is null");
  }
  // The stages of a pipeline are read and compiled side by side (shaderc
  // compilers are independent objects); their outcomes are then taken in
  // order, so the first failing stage is the one reported, as if compiled
  // one after another.
  keepCompilerLibraryLoaded();
  ShaderCache* cache = BuildCaches::shaderCacheOf(device->getHandle());
  std::vector<std::expected<std::vector<uint32_t>, std::string>> codes(shaders.size());
  const auto compileOne = [&](size_t i) {
    const ShaderInfo& info = shaders[i];
    if (info.filePath.empty()) {
      codes[i] = std::unexpected(fmt::format("ShaderInfo with index {} didn't specify filePath.", i));
      return;
    }
    const auto source = tryReadShaderSource(info.filePath);
    if (!source) {
      codes[i] = std::unexpected(source.error());
      return;
    }
    if (cache == nullptr) {
      codes[i] = tryCompileToSpirv(info, *source);
      return;
    }
    const std::string options = shaderCompileOptionsText(info, *source);
    const std::string key = shaderCacheKey(info, *source, {.options = options, .compiler = shaderCompilerIdentity()});
    codes[i] = cache->loadOrCompile(key, [&] { return tryCompileToSpirv(info, *source); });
  };
  {
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < shaders.size(); ++i) {
      workers.emplace_back(compileOne, i);
    }
    if (!shaders.empty()) {
      compileOne(0);
    }
  }

  std::vector<CompiledShader> compiled;
  compiled.reserve(shaders.size());
  for (size_t i = 0; i < shaders.size(); ++i) {
    const ShaderInfo& info = shaders[i];
    if (!codes[i]) {
      fatal("{}", codes[i].error());
    }
    const std::vector<uint32_t>& code = *codes[i];

    vk::ShaderModuleCreateInfo moduleInfo{};
    moduleInfo.codeSize = code.size() * sizeof(uint32_t);
    moduleInfo.pCode = code.data();
    const vk::ShaderModule module = device->getHandle().createShaderModule(moduleInfo);
    device->setObjectName(ObjectNameInfo<vk::ShaderModule>{info.filePath, module});

    vk::PipelineShaderStageCreateInfo stageInfo{};
    stageInfo.stage = info.stage;
    stageInfo.module = module;
    stageInfo.pName = info.entryPoint.data();
    compiled.push_back({info, module, stageInfo});
    spdlog::debug("Compiled shader: {}", info.filePath);
  }
  return compiled;
}

} // namespace ovra::rhi
