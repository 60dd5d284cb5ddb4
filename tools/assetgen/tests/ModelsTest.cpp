#include "TestSupport.hpp"
#include "TreeModel.hpp"
#include "VehicleLayout.hpp"
#include "base/World.hpp"

#include <cgltf.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/transform.hpp>

#include <gtest/gtest.h>

namespace assetgen::test {
namespace {

const std::vector<std::string> kWheelNodes{"wheel_FR", "wheel_FL", "wheel_RR", "wheel_RL"};

std::filesystem::path modelPath(const std::string& name) {
  return assetPath("models/" + name + "/scene.gltf");
}

class EveryModel : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Models, EveryModel, ::testing::Values("vehicle", "tree", "star"));

TEST_P(EveryModel, ParsesLoadsAndValidatesWithNormalsAndTextureCoordinates) {
  const std::filesystem::path path = modelPath(GetParam());
  cgltf_options options{};
  cgltf_data* data = nullptr;
  ASSERT_EQ(cgltf_parse_file(&options, path.c_str(), &data), cgltf_result_success);
  ASSERT_EQ(cgltf_load_buffers(&options, data, path.c_str()), cgltf_result_success);
  EXPECT_EQ(cgltf_validate(data), cgltf_result_success);
  EXPECT_STREQ(data->asset.version, "2.0");
  ASSERT_NE(data->scene, nullptr);
  EXPECT_GT(data->scene->nodes_count, 0u);

  for (cgltf_size m = 0; m < data->meshes_count; ++m) {
    for (cgltf_size p = 0; p < data->meshes[m].primitives_count; ++p) {
      const cgltf_primitive& primitive = data->meshes[m].primitives[p];
      EXPECT_EQ(primitive.type, cgltf_primitive_type_triangles);
      ASSERT_NE(primitive.indices, nullptr);
      EXPECT_EQ(primitive.indices->count % 3, 0u);
      const cgltf_accessor* position = cgltf_find_accessor(&primitive, cgltf_attribute_type_position, 0);
      const cgltf_accessor* normal = cgltf_find_accessor(&primitive, cgltf_attribute_type_normal, 0);
      const cgltf_accessor* texCoord = cgltf_find_accessor(&primitive, cgltf_attribute_type_texcoord, 0);
      ASSERT_TRUE(position && normal && texCoord) << data->meshes[m].name;
      EXPECT_TRUE(position->has_min && position->has_max);
      EXPECT_EQ(normal->count, position->count);
      EXPECT_EQ(texCoord->count, position->count);
    }
  }
  // Textures the materials name are generated beside the model.
  for (cgltf_size i = 0; i < data->images_count; ++i) {
    ASSERT_NE(data->images[i].uri, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(path.parent_path() / data->images[i].uri)) << data->images[i].uri;
  }
  cgltf_free(data);
}

TEST_P(EveryModel, FacesWindCounterClockwiseAndMatchTheirNormals) {
  const FlatModel model = flattenGltf(modelPath(GetParam()));
  ASSERT_FALSE(model.indices.empty());
  double volume = 0.0;
  for (std::size_t t = 0; t < model.indices.size(); t += 3) {
    const std::uint32_t i = model.indices[t];
    const std::uint32_t j = model.indices[t + 1];
    const std::uint32_t k = model.indices[t + 2];
    const glm::vec3 a = model.positions[i];
    const glm::vec3 b = model.positions[j];
    const glm::vec3 c = model.positions[k];
    const glm::vec3 face = glm::cross(b - a, c - a);
    ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t / 3;
    for (const std::uint32_t v : {i, j, k}) {
      EXPECT_NEAR(glm::length(model.normals[v]), 1.0f, 1e-4f);
      EXPECT_GT(glm::dot(glm::normalize(face), model.normals[v]), 0.3f) << "triangle " << t / 3;
    }
    volume += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  // Closed parts wound outwards enclose a positive volume.
  EXPECT_GT(volume, 0.0);
}

struct StarShapedPart {
  const char* model;
  const char* node;
  glm::vec3 inside;
};

TEST(Models, StarShapedPartsFaceAwayFromTheirMiddle) {
  // Wheel, trunk and star are each seen whole from one inner point, so every
  // face must turn away from it; one face wound the wrong way round fails.
  const StarShapedPart parts[] = {
      {"vehicle", "wheel_FR", glm::vec3(0.0f)},
      {"tree", "trunk", {0.0f, 1.5f, 0.0f}},
      {"star", "star", glm::vec3(0.0f)},
  };
  for (const StarShapedPart& part : parts) {
    SCOPED_TRACE(part.node);
    const FlatModel model = flattenGltf(modelPath(part.model), {part.node});
    ASSERT_FALSE(model.indices.empty());
    // The middle in model space: the node's origin moved by its transform.
    const glm::vec3 middle = glm::vec3(model.nodes.at(part.node) * glm::vec4(part.inside, 1.0f));
    for (std::size_t t = 0; t < model.indices.size(); t += 3) {
      const glm::vec3 a = model.positions[model.indices[t]];
      const glm::vec3 b = model.positions[model.indices[t + 1]];
      const glm::vec3 c = model.positions[model.indices[t + 2]];
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - middle), 0.0f) << "triangle " << t / 3;
    }
  }
}

TEST(VehicleModel, HasTheFourWheelNodesEachWithAMesh) {
  const FlatModel all = flattenGltf(modelPath("vehicle"));
  const FlatModel body = flattenGltf(modelPath("vehicle"), {}, kWheelNodes);
  for (const std::string& name : kWheelNodes) {
    EXPECT_TRUE(body.nodes.contains(name)) << name;
    const FlatModel wheel = flattenGltf(modelPath("vehicle"), {name});
    EXPECT_FALSE(wheel.positions.empty()) << name;
  }
  EXPECT_LT(body.positions.size(), all.positions.size());
}

// The game's drawing rules for the car: the body is drawn at
// chassis * translate(body offset) * scale; a wheel mesh at its physical
// wheel's pose lifted a little, turned back by -90 degrees about Z (the
// physical wheel's cylinder is turned +90 degrees to lie along X), scaled
// about its node.
glm::mat4 bodyMatrix(glm::vec3 chassisPosition) {
  return glm::translate(chassisPosition) * glm::translate(vehicle::kBodyOffset) *
         glm::scale(glm::vec3(vehicle::kModelScale));
}

glm::mat4 wheelMatrix(glm::vec3 position, glm::quat rotation, const glm::mat4& node) {
  position.y += vehicle::kWheelLift;
  glm::mat4 nodeRotation = node;
  nodeRotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  return glm::translate(position) * glm::mat4_cast(rotation) *
         glm::rotate(glm::radians(-90.0f), glm::vec3(0.0f, 0.0f, 1.0f)) * nodeRotation *
         glm::scale(glm::vec3(vehicle::kModelScale)) * glm::inverse(node);
}

TEST(VehicleModel, DrawnWheelsSitOnThePhysicalWheels) {
  const FlatModel body = flattenGltf(modelPath("vehicle"), {}, kWheelNodes);
  const glm::quat lying = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f));
  for (const auto& slot : vehicle::kWheels) {
    const std::string name(slot.node);
    const FlatModel wheel = flattenGltf(modelPath("vehicle"), {name});
    const glm::mat4 node = body.nodes.at(name);
    const glm::vec3 physicalCentre = ovra::kSpawnPoint + vehicle::wheelCentre(slot);
    // At rest and after the wheel has rolled a bit about its own axle.
    for (const float spin : {0.0f, 0.7f, 2.2f}) {
      const glm::quat rotation = lying * glm::angleAxis(spin, glm::vec3(0.0f, 1.0f, 0.0f));
      const glm::mat4 m = wheelMatrix(physicalCentre, rotation, node);
      std::vector<glm::vec3> drawn;
      for (const glm::vec3& p : wheel.positions) {
        drawn.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
      }
      const Bounds b = boundsOf(drawn);
      const glm::vec3 size = b.max - b.min;
      SCOPED_TRACE(name + " spin " + std::to_string(spin));
      // The tyre's lowest point is the physical wheel's contact point.
      EXPECT_NEAR(b.min.y, physicalCentre.y - vehicle::kWheelRadius, 0.01f);
      EXPECT_NEAR(b.centre().x, physicalCentre.x, 1e-3f);
      EXPECT_NEAR(b.centre().z, physicalCentre.z, 0.01f);
      // Axle along the car's X axis: narrow across, round in Y and Z.
      EXPECT_LT(size.x, 0.4f);
      EXPECT_NEAR(size.y, 2.0f * (vehicle::kWheelRadius + vehicle::kWheelLift), 0.02f);
    }
    // The wheel node sits where the body drawing shows the wheel's arch:
    // the body places the node at the drawn wheel's centre.
    const glm::vec3 archCentre = glm::vec3(bodyMatrix(ovra::kSpawnPoint) * node[3]);
    const glm::vec3 drawnCentre = physicalCentre + glm::vec3(0.0f, vehicle::kWheelLift, 0.0f);
    EXPECT_NEAR(glm::distance(archCentre, drawnCentre), 0.0f, 1e-3f) << name;
  }
}

TEST(VehicleModel, DrawnBodyCoversThePhysicalChassisBox) {
  const FlatModel body = flattenGltf(modelPath("vehicle"), {}, kWheelNodes);
  std::vector<glm::vec3> drawn;
  for (const glm::vec3& p : body.positions) {
    drawn.push_back(glm::vec3(bodyMatrix(glm::vec3(0.0f)) * glm::vec4(p, 1.0f)));
  }
  const Bounds b = boundsOf(drawn);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_LE(b.min[axis], -vehicle::kChassisHalfExtents[axis]) << "axis " << axis;
    EXPECT_GE(b.max[axis], vehicle::kChassisHalfExtents[axis]) << "axis " << axis;
  }
  // A car, not a bus: within about 30 cm of the box sideways and lengthways.
  EXPECT_LT(b.max.x - b.min.x, 2.0f * vehicle::kChassisHalfExtents.x + 0.6f);
  EXPECT_LT(b.max.z - b.min.z, 2.0f * vehicle::kChassisHalfExtents.z + 0.8f);
}

TEST(TreeModel, TrunkMatchesThePhysicalTrunkOfATreeOfScaleOne) {
  const FlatModel trunk = flattenGltf(modelPath("tree"), {"trunk"});
  ASSERT_FALSE(trunk.positions.empty());
  const Bounds b = boundsOf(trunk.positions);
  EXPECT_NEAR(b.min.x, -0.5f * kTrunkWidth, 1e-4f);
  EXPECT_NEAR(b.max.x, 0.5f * kTrunkWidth, 1e-4f);
  EXPECT_NEAR(b.min.z, -0.5f * kTrunkWidth, 1e-4f);
  EXPECT_NEAR(b.max.z, 0.5f * kTrunkWidth, 1e-4f);
  EXPECT_NEAR(b.min.y, 0.0f, 1e-5f);
  EXPECT_NEAR(b.max.y, kTrunkHeight, 1e-4f);
}

TEST(TreeModel, CrownRisesAboveTheTrunk) {
  const FlatModel crown = flattenGltf(modelPath("tree"), {"crown"});
  ASSERT_FALSE(crown.positions.empty());
  const Bounds b = boundsOf(crown.positions);
  EXPECT_GT(b.min.y, 1.0f);
  EXPECT_GT(b.max.y, kTrunkHeight + 2.0f);
  EXPECT_GT(b.max.x - b.min.x, 3.0f * kTrunkWidth);
}

TEST(StarModel, IsAboutOneUnitAcrossAndFlat) {
  const Bounds b = boundsOf(flattenGltf(modelPath("star")).positions);
  const glm::vec3 size = b.max - b.min;
  EXPECT_NEAR(size.x, 1.0f, 0.1f);
  EXPECT_NEAR(size.y, 1.0f, 0.15f);
  EXPECT_LT(size.z, 0.4f);
  EXPECT_NEAR(b.centre().x, 0.0f, 1e-4f);
}

} // namespace
} // namespace assetgen::test
