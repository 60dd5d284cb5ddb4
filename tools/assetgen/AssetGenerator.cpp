/*
 * Gathers the generated assets as encoded bytes under relative paths, then, as a separate step,
 * turns such a list into files below a root folder. Each course is built once, and its centre line
 * shapes a landscape from which both of its maps are made. Models add a glTF pair each, and the
 * vehicle and tree also get a texture beside theirs.
 */
#include "AssetGenerator.hpp"

#include "Course.hpp"
#include "DigitAtlas.hpp"
#include "Gltf.hpp"
#include "Heightmap.hpp"
#include "Png.hpp"
#include "PropMap.hpp"
#include "StarModel.hpp"
#include "TerrainTextures.hpp"
#include "TreeModel.hpp"
#include "VehicleModel.hpp"

#include <fstream>

namespace assetgen {
namespace {

// Given to the serialiser and used as the file name, so the two stay the same; models can share it
// because each has its own folder.
constexpr const char* kBufferName = "scene.bin";

void addModel(std::vector<GeneratedFile>& files, const std::string& folder, const GltfModel& model) {
  GltfFiles gltf = serialiseGltf(model, kBufferName);
  files.push_back({folder + "/scene.gltf", std::vector<std::uint8_t>(gltf.json.begin(), gltf.json.end())});
  files.push_back({folder + "/" + kBufferName, std::move(gltf.buffer)});
}

} // namespace

std::vector<GeneratedFile> generateAssets() {
  std::vector<GeneratedFile> files;

  // Each course's two maps; the course files that point at them are
  // written after the maps, by the program that times them.
  for (const CourseSpec& spec : courseSpecs()) {
    const Course course = buildCourse(spec);
    const Landscape landscape(course);
    files.push_back({spec.heightmapPath, encodePng(generateHeightmap(landscape, kHeightmapSize))});
    // Takes the same landscape as the heightmap, so both maps describe the same ground.
    const PropLayout props = layoutProps(course, landscape, kPropMapSize);
    files.push_back({spec.propMapPath, encodePng(paintPropMap(props, kPropMapSize))});
  }
  files.push_back({"textures/terrain_front.png", encodePng(makeRockTexture(kTerrainTextureSize, RockKind::Front))});
  files.push_back({"textures/terrain_side.png", encodePng(makeRockTexture(kTerrainTextureSize, RockKind::Side))});
  files.push_back({"textures/terrain_up.png", encodePng(makeGrassTexture(kTerrainTextureSize))});
  files.push_back({"textures/text.png", encodePng(paintDigitAtlas())});

  addModel(files, "models/vehicle", buildVehicleModel());
  files.push_back({std::string("models/vehicle/") + kVehicleTextureUri, encodePng(paintVehicleTexture())});
  addModel(files, "models/tree", buildTreeModel());
  files.push_back({std::string("models/tree/") + kTreeTextureUri, encodePng(paintTreeTexture())});
  addModel(files, "models/star", buildStarModel());
  return files;
}

// Stops at the first failure, leaving the files already written in place; existing files are
// overwritten.
std::expected<void, std::string> writeAssets(const std::filesystem::path& root, std::span<const GeneratedFile> files) {
  for (const GeneratedFile& file : files) {
    const std::filesystem::path path = root / file.path;
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
      return std::unexpected("cannot create " + path.parent_path().string() + ": " + error.message());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    // Closing flushes the buffered bytes, so a late write failure shows in the check below, as
    // does a failed open.
    out.close();
    if (!out) {
      return std::unexpected("cannot write " + path.string());
    }
  }
  return {};
}

} // namespace assetgen
