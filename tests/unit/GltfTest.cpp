#include <filesystem>
#include <fstream>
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

} // namespace
} // namespace ovra
