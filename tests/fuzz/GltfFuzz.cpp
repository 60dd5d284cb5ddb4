// The glTF loader over arbitrary .gltf / .glb bytes: parse, embedded
// buffers, validation and the flattening of the node tree. Whatever the
// input, the loader must return, and every index it keeps must name one of
// its vertices (the GPU would read past the vertex buffer otherwise).

#include <array>
#include <cstdint>
#include <span>

#include "FuzzSupport.hpp"
#include "scene/GLTF.hpp"

using namespace ovra;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The filters the game uses (none) and ones that name nodes of the models,
  // chosen by the input's length so that the bytes stay a plain file.
  static const std::array<NodeFilter, 3> kFilters = {
      NodeFilter{},
      NodeFilter{.include = {"wheel_FR", "trunk", "star"}, .exclude = {}},
      NodeFilter{.include = {}, .exclude = {"body", "crown", "wheel"}},
  };
  const glTF model(std::span(data, size), "fuzz.gltf", kFilters[size % kFilters.size()]);
  for (const std::uint32_t index : model.indices) {
    FUZZ_CHECK(index < model.vertices.size());
  }
  return 0;
}
