// Shader sources as the pipeline builder reads them: the file is read line
// by line into "\n"-terminated lines, then the language is told from the
// file name's extension or the source text. Any bytes, any name.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FuzzSupport.hpp"
#include "rhi/ShaderInfo.hpp"

using namespace ovra;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::array<fuzz::ScratchFile, 5> kFiles = {
      fuzz::ScratchFile("shader.glsl"), fuzz::ScratchFile("shader.hlsl"), fuzz::ScratchFile("shader.vert"),
      fuzz::ScratchFile("shader"), fuzz::ScratchFile("shader.GLSL")};
  fuzz::Input input(data, size);
  const fuzz::ScratchFile& file = kFiles[input.u8() % kFiles.size()];
  const std::span<const std::uint8_t> bytes = input.rest();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  const auto& path = file.write(bytes);
  const std::string source = rhi::readShaderSource(path.string());
  // One "\n" per line of the file, a last line without one included, and
  // nothing longer than that.
  const std::size_t lines = std::ranges::count(text, '\n') + (text.empty() || text.back() == '\n' ? 0 : 1);
  FUZZ_CHECK(std::size_t(std::ranges::count(source, '\n')) == lines);
  FUZZ_CHECK(source.empty() || source.back() == '\n');
  FUZZ_CHECK(source.size() <= text.size() + 1);

  const auto language = rhi::detectShaderLanguage(path.string(), source);
  FUZZ_CHECK(language == shaderc_source_language_glsl || language == shaderc_source_language_hlsl);
  // The same text under a name made of the input's first bytes.
  const std::string_view name = text.substr(0, std::min<std::size_t>(text.size(), 16));
  const auto named = rhi::detectShaderLanguage(name, text);
  FUZZ_CHECK(named == shaderc_source_language_glsl || named == shaderc_source_language_hlsl);
  return 0;
}
