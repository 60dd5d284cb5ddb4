#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "scene/GLTF.hpp"

namespace ovra {
namespace {

// A tiny glTF with its buffer inline. Mesh 0 is a triangle (3 positions,
// 3 indices); mesh 1 has two primitives: an indexed triangle and a
// non-indexed pair of triangles (6 positions). Nodes:
//   0 "body" (translation 1,0,0) -> child 1 "wheel_FR" (matrix: translate 0,0,5,
//     and a TRS that must be ignored) -> child 2 "hub" (mesh 0)
//   3 "other" (mesh 1, scale 2)
// The buffer: nine positions (108 bytes), then three uint32 indices (12 bytes).
std::string fixture() {
  std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0,  // the triangle
                                  0, 0, 0, 1, 0, 0, 1, 1, 0,  // the non-indexed pair
                                  0, 0, 0, 1, 1, 0, 0, 1, 0};
  std::vector<uint32_t> indices = {0, 1, 2};
  std::string bytes(reinterpret_cast<const char*>(positions.data()), positions.size() * 4);
  bytes += std::string(reinterpret_cast<const char*>(indices.data()), indices.size() * 4);
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= uint8_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
    b64 += kAlphabet[(n >> 18) & 63];
    b64 += kAlphabet[(n >> 12) & 63];
    b64 += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    b64 += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 3]}],
  "nodes": [
    {"name": "body", "translation": [1, 0, 0], "children": [1]},
    {"name": "wheel_FR", "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1], "translation": [9, 9, 9], "children": [2]},
    {"name": "hub", "mesh": 0},
    {"name": "other", "mesh": 1, "scale": [2, 2, 2]}
  ],
  "meshes": [
    {"primitives": [{"attributes": {"POSITION": 0}, "indices": 3}]},
    {"primitives": [{"attributes": {"POSITION": 0}, "indices": 3}, {"attributes": {"POSITION": 1}}]}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
    {"bufferView": 0, "byteOffset": 36, "componentType": 5126, "count": 6, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
    {"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3", "min": [0,0,0], "max": [0,0,0]},
    {"bufferView": 1, "componentType": 5125, "count": 3, "type": "SCALAR"}
  ],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 108},
    {"buffer": 0, "byteOffset": 108, "byteLength": 12}
  ],
  "buffers": [{"byteLength": 120, "uri": "data:application/octet-stream;base64,)" +
         b64 + R"("}]
})";
}

class GltfLoading : public ::testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("gltf-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir);
    std::ofstream(mDir / "model.gltf") << fixture();
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  std::filesystem::path path(const char* name) const { return mDir / name; }
  std::filesystem::path mDir;
};

TEST_F(GltfLoading, WholeFileFlattensIntoModelSpace) {
  glTF model(path("model.gltf"));
  // hub triangle (3) + other: indexed triangle (3) and six non-indexed positions.
  ASSERT_EQ(model.vertices.size(), 3u + 3u + 6u);
  ASSERT_EQ(model.indices.size(), 3u + 3u + 6u);
  // The hub sits under body (x + 1) and the wheel's matrix (z + 5); the TRS of
  // the wheel node is ignored because it has a matrix.
  EXPECT_EQ(model.vertices[1].position, glm::vec3(2, 0, 5));
  // "other" is scaled by 2; its second primitive is offset by the first's vertices.
  EXPECT_EQ(model.vertices[4].position, glm::vec3(2, 0, 0));
  EXPECT_EQ(std::vector<uint32_t>(model.indices.begin() + 3, model.indices.end()),
            (std::vector<uint32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(model.getNodeTransform("wheel_FR"),
            glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0)) * glm::translate(glm::mat4(1.0f), {0, 0, 5}));
  EXPECT_EQ(model.getNodeTransform("no such node"), glm::mat4(1.0f));
}

TEST_F(GltfLoading, ExcludeDropsTheSubtreeButKeepsItsTransform) {
  glTF model(path("model.gltf"), NodeFilter{.exclude = {"wheel_FR"}});
  EXPECT_EQ(model.vertices.size(), 9u); // only "other"
  EXPECT_EQ(model.getNodeTransform("wheel_FR")[3], glm::vec4(1, 0, 5, 1));
  EXPECT_FALSE(model.nodeTransforms.contains("hub")); // below the excluded node
}

TEST_F(GltfLoading, IncludeTakesOnlyThatSubtree) {
  glTF model(path("model.gltf"), NodeFilter{.include = {"wheel_FR"}});
  ASSERT_EQ(model.vertices.size(), 3u);
  EXPECT_EQ(model.vertices[2].position, glm::vec3(1, 1, 5));
  EXPECT_EQ(model.indices, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(GltfLoading, UnreadableFilesGiveAnEmptyGeometry) {
  std::ofstream(path("broken.gltf")) << "{ this is not json";
  std::string noBuffer = fixture();
  noBuffer.replace(noBuffer.find("data:application"), 5, "missing.bin#");
  std::ofstream(path("nobuffer.gltf")) << noBuffer;
  for (const char* name : {"absent.gltf", "broken.gltf", "nobuffer.gltf"}) {
    glTF model(path(name));
    EXPECT_TRUE(model.vertices.empty()) << name;
    EXPECT_TRUE(model.indices.empty()) << name;
  }
}

TEST_F(GltfLoading, BytesInMemoryLoadLikeTheFile) {
  const std::string text = fixture();
  const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const glTF fromFile(path("model.gltf"), NodeFilter{.exclude = {"hub"}});
  const glTF fromMemory(bytes, "in-memory", NodeFilter{.exclude = {"hub"}});
  EXPECT_EQ(fromMemory.name, "in-memory");
  ASSERT_EQ(fromMemory.vertices.size(), fromFile.vertices.size());
  for (size_t i = 0; i < fromFile.vertices.size(); ++i) {
    EXPECT_EQ(fromMemory.vertices[i].position, fromFile.vertices[i].position) << i;
  }
  EXPECT_EQ(fromMemory.indices, fromFile.indices);
  EXPECT_EQ(fromMemory.nodeTransforms, fromFile.nodeTransforms);

  // In memory there is no folder to find an external buffer in, even one
  // that exists beside the working directory's files.
  std::string external = text;
  external.replace(external.find("data:application"), 5, "model.gltf#");
  const glTF withoutBuffer(std::span(reinterpret_cast<const uint8_t*>(external.data()), external.size()), "external");
  EXPECT_TRUE(withoutBuffer.vertices.empty());
  EXPECT_TRUE(glTF(std::span<const uint8_t>(), "empty").vertices.empty());
}

TEST(GltfBrokenData, PrimitivesWithoutReadableDataAreSkipped) {
  // Each file parses and validates, but its one primitive asks for far more
  // vertices or indices than it has bytes for, or for misaligned floats:
  // loading once tried to reserve gigabytes, read past the buffer after the
  // validator's size sum wrapped, or loaded floats from odd addresses.
  const std::string head = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0})";
  // One triangle's positions (36 bytes of zeros) and three byte indices.
  const std::string data = R"("buffers": [{"byteLength": 40, "uri": "data:application/octet-stream;base64,)" +
                           std::string(52, 'A') + "AAAAAA==\"}]";
  const std::string view = R"("bufferViews": [{"buffer": 0, "byteLength": 36, "byteStride": 16}, {"buffer": 0, "byteOffset": 36, "byteLength": 3}],)";
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"positions without a buffer view",
       head + R"(}]}], "accessors": [{"componentType": 5126, "count": 1000000000, "type": "VEC3"}]})"},
      {"indices without a buffer view",
       head + R"(, "indices": 1}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"},
         {"componentType": 5125, "count": 1000000000, "type": "SCALAR"}], )" + view + data + "}"},
      {"a buffer with no data behind its length",
       head + R"(}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 100000000, "type": "VEC3"}],
         "bufferViews": [{"buffer": 0, "byteLength": 1200000000}], "buffers": [{"byteLength": 1200000000}]})"},
      {"a count whose size sum wraps (2^60 + 1 elements of stride 16)",
       head + R"(}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1152921504606846977, "type": "VEC3"}], )" +
           view + data + "}"},
      {"16-bit indices at an odd byte offset",
       head + R"(, "indices": 1}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"},
         {"bufferView": 1, "byteOffset": 1, "componentType": 5123, "count": 1, "type": "SCALAR"}], )" + view + data + "}"},
      {"an embedded buffer declaring far more bytes than its text holds",
       head + R"(}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"}], )" + view +
           R"("buffers": [{"byteLength": 9223372036854775807, "uri": "data:application/octet-stream;base64,AAAA"}]})"},
      {"positions at an odd byte offset",
       head + R"(}]}], "accessors": [{"bufferView": 0, "byteOffset": 1, "componentType": 5126, "count": 2, "type": "VEC3"}], )" +
           view + data + "}"},
  };
  for (const Case& c : cases) {
    const glTF model(std::span(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()), "broken");
    EXPECT_TRUE(model.vertices.empty()) << c.what;
    EXPECT_TRUE(model.indices.empty()) << c.what;
  }
  // The same data with honest counts loads.
  const std::string honest = head + R"(, "indices": 1}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5121, "count": 3, "type": "SCALAR"}], )" + view + data + "}";
  const glTF model(std::span(reinterpret_cast<const uint8_t*>(honest.data()), honest.size()), "honest");
  EXPECT_EQ(model.vertices.size(), 2u);
  EXPECT_EQ(model.indices.size(), 3u);
}

TEST(GltfBrokenData, ADeepNodeChainIsWalkedWithoutRecursion) {
  // 25000 nested nodes once overflowed the stack of the recursive walk. The
  // deepest node carries the mesh; every level moves it up by one.
  constexpr int kDepth = 25000;
  std::string nodes;
  for (int i = 0; i + 1 < kDepth; ++i) {
    nodes += R"({"translation": [0, 1, 0], "children": [)" + std::to_string(i + 1) + "]},";
  }
  nodes += R"({"name": "deepest", "mesh": 0})";
  const std::string file = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
                           R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1, "type": "VEC3"}],
    "bufferViews": [{"buffer": 0, "byteLength": 12}],
    "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}]})";
  const glTF model(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), "deep");
  ASSERT_EQ(model.vertices.size(), 1u);
  EXPECT_EQ(model.vertices[0].position, glm::vec3(0, kDepth - 1, 0));
  EXPECT_EQ(model.getNodeTransform("deepest")[3], glm::vec4(0, kDepth - 1, 0, 1));
}

TEST(Cube, SizesAndLayout) {
  const Geometry unit = createCube();
  ASSERT_EQ(unit.vertices.size(), 24u);
  ASSERT_EQ(unit.indices.size(), 36u);
  EXPECT_EQ(unit.name, "cube");
  EXPECT_EQ(unit.vertices[0].position, glm::vec3(-0.5f));
  EXPECT_EQ(unit.vertices[0].normal, glm::vec3(0, 0, -1));
  EXPECT_EQ(std::vector<uint32_t>(unit.indices.begin() + 6, unit.indices.begin() + 12),
            (std::vector<uint32_t>{4, 5, 6, 6, 7, 4}));
  EXPECT_EQ(createCube(2.0f).vertices[6].position, glm::vec3(1.0f));
}

TEST(SharedCorners, TheCubesTrianglesOverItsEightCorners) {
  const Geometry cube = createCube();
  const Geometry shared = sharedCorners(cube, "cube-corners");
  EXPECT_EQ(shared.name, "cube-corners");
  ASSERT_EQ(shared.vertices.size(), 8u);
  ASSERT_EQ(shared.indices.size(), cube.indices.size());
  for (size_t i = 0; i < cube.indices.size(); ++i) {
    ASSERT_LT(shared.indices[i], shared.vertices.size());
    EXPECT_EQ(shared.vertices[shared.indices[i]].position, cube.vertices[cube.indices[i]].position) << "index " << i;
  }
  // Nearly equal is not equal: the corners stay apart.
  Geometry pair("pair");
  pair.vertices = {{.position = glm::vec3(1.0f)}, {.position = glm::vec3(std::nextafter(1.0f, 2.0f), 1.0f, 1.0f)}};
  pair.indices = {0, 1, 0};
  EXPECT_EQ(sharedCorners(pair, "pair").vertices.size(), 2u);
}

} // namespace
} // namespace ovra
