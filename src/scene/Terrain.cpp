/*
 * Draws the ground as tessellated patches and works out, from a CPU copy of the heightmap, what
 * the shadow pass may skip. The constructor builds the patch grid, loads the heightmap and surface
 * textures, then fills one uniform buffer and writes the descriptor sets, and builds the pipeline
 * last because it needs the descriptor. After that the setters rewrite their own slices of the
 * uniform buffer, at offsets taken from TessellationBlock, while draw binds the grid and issues
 * one indexed call. The free functions know nothing of the GPU: they turn raw pixels into boxes,
 * heights and caster bits, so they can run before a Terrain exists.
 */
#include "scene/Terrain.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include <glm/geometric.hpp>

#include "base/Log.hpp"
#include "rhi/Buffer.hpp"
#include "rhi/Descriptor.hpp"
#include "rhi/Image.hpp"
#include "rhi/Pipeline.hpp"
#include "rhi/PipelineBuilder.hpp"
#include "rhi/Sampler.hpp"
#include "image/TextureFile.hpp"
#include "rhi/Upload.hpp"
#include "rhi/VulkanContext.hpp"
#include "scene/MeshPipeline.hpp"

namespace ovra {

namespace {
// The stages that see the uniform block and the heightmap, bindings 0 and 1; the surface textures
// are bound for the fragment stage alone.
constexpr vk::ShaderStageFlags kTessellationAndFragment = vk::ShaderStageFlagBits::eTessellationControl |
                                                          vk::ShaderStageFlagBits::eTessellationEvaluation |
                                                          vk::ShaderStageFlagBits::eFragment;
// What the tessellation block holds (std140): the factor, one row of
// shadow-caster bits per patch row, and each cascade's footprint.
struct TessellationBlock {
  // Has to stay first: setTessellationFactor writes it at offset 0.
  float factor = 0.0f;
  // std140 starts an array on a 16-byte boundary, so three words after the factor put the masks at
  // offset 16. Their 128 bytes end at 144 and the footprints' 768 at 912, both multiples of 16, so
  // nothing further needs padding.
  uint32_t padding[3] = {};
  ShadowCasterMask shadowCasters{};
  std::array<ShadowFootprint, kShadowCascadeCount> shadowFootprints{};
  // The lowest and highest ground of each patch, two patches to an entry.
  std::array<glm::vec4, (Terrain::kPatches * Terrain::kPatches + 1) / 2> patchHeights{};
};
// With these offsets a setter can rewrite one part of the block and leave the others as they are.
// They follow the struct, so a member added here must be added in the shaders' block at the same
// place.
constexpr vk::DeviceSize kShadowCastersOffset = offsetof(TessellationBlock, shadowCasters);
constexpr vk::DeviceSize kShadowFootprintsOffset = offsetof(TessellationBlock, shadowFootprints);
constexpr vk::DeviceSize kPatchHeightsOffset = offsetof(TessellationBlock, patchHeights);

// Where shadows fall on the ground: cells of 5 m, from the lowest ground in
// each to 3 m over the highest, which holds a car driving there (the ghost's
// recorded drive among them). Trees and the player's car add their own boxes.
constexpr int kShadowReceiverCells = 62;
constexpr float kShadowReceiverHeight = 3.0f;

// In the order of SurfaceFiles: front, side, up. The upload targets and bindings 2 to 4 follow the
// same order, so a change here must be made there too.
constexpr const char* kTexturePaths[3] = {"assets/textures/terrain_front.png", "assets/textures/terrain_side.png",
                                          "assets/textures/terrain_up.png"};

// The bits of a full row of `patches` patches in a shadow-caster mask.
uint32_t fullPatchRow(uint32_t patches) { return patches >= 32 ? ~0u : (1u << patches) - 1u; }

// Every patch of a grid of `patches` x `patches` marked as a caster.
ShadowCasterMask everyPatch(uint32_t patches) {
  ShadowCasterMask mask{};
  for (uint32_t row = 0; row < patches && row < mask.size(); ++row) {
    // For 31 patches this is 0x7fffffff in rows 0 to 30, and row 31 stays zero. fullPatchRow
    // treats 32 separately because shifting a 32-bit value by 32 is undefined.
    mask[row] = fullPatchRow(patches);
  }
  return mask;
}

} // namespace

// Lays the vertices out row by row along x, so that column i of row j has index i + n * j, which
// the patch indices below rely on. The grid is flat, with its centre at the world's origin.
TerrainMesh makeTerrainMesh() {
  TerrainMesh mesh;
  constexpr uint32_t n = Terrain::kGridVertices;
  constexpr float half = kWorldHalfExtent;
  mesh.vertices.reserve(n * n);
  for (uint32_t j = 0; j < n; ++j) {
    for (uint32_t i = 0; i < n; ++i) {
      // Texture coordinates run from exactly 0 at the first vertex to 1 at the last, since they
      // divide by the 31 gaps and not by the 32 vertices.
      mesh.vertices.push_back({{-half + Terrain::kCellSize * float(i), 0.0f, -half + Terrain::kCellSize * float(j)},
                               {0.0f, 1.0f, 0.0f},
                               {float(i) / float(n - 1), float(j) / float(n - 1)}});
    }
  }
  mesh.indices.reserve(Terrain::kPatches * Terrain::kPatches * 4);
  for (uint32_t q = 0; q < Terrain::kPatches; ++q) {
    for (uint32_t p = 0; p < Terrain::kPatches; ++p) {
      // Corner 0 is the patch's lowest x and z, then the corners go round by +z first. Patch p =
      // 2, q = 1 gets 34, 66, 67, 35. Seen from above this is counter-clockwise; turning it round
      // would change which side back-face culling removes.
      mesh.indices.insert(mesh.indices.end(), {p + n * q, p + n * (q + 1), (p + 1) + n * (q + 1), (p + 1) + n * q});
    }
  }
  return mesh;
}

// Serves two callers: the shadow receivers on a 62 x 62 grid, and the height range of each patch
// on the 31 x 31 grid with nothing added on top. Boxes come out row by row along z, columns along
// x, the same order as the patches, so box p + 31 * q of the second grid belongs to patch (p, q).
std::vector<ShadowReceiverBox> groundReceiverBoxes(const uint16_t* pixels, int width, int height, int cells,
                                                   float aboveGround) {
  std::vector<ShadowReceiverBox> boxes;
  // At least two pixels a side are needed for there to be a span between pixel centres. The empty
  // list returned otherwise means to the shadow fitting that receivers may be anywhere in the
  // view.
  if (pixels == nullptr || width < 2 || height < 2 || cells < 1) {
    return boxes;
  }
  boxes.reserve(size_t(cells) * size_t(cells));
  const float cellSize = kWorldExtent / float(cells);
  const float metresPerStep = kWorldMaxHeight / kHeightScale;
  for (int row = 0; row < cells; ++row) {
    for (int column = 0; column < cells; ++column) {
      // The pixels whose bilinear spans reach into the cell: one more on each
      // side of those inside it.
      auto pixelRange = [&](int index, int pixels) {
        // Pixels per metre. The outermost pixel centres lie on the world's edges, hence pixels - 1
        // spans across the extent.
        const float scale = float(pixels - 1) / kWorldExtent;
        // With 101 pixels and 62 cells, cell 10 runs from pixel 16.13 to 17.74, so it takes in
        // pixels 15 to 19. The spare pixel also absorbs rounding in the products, and the clamps
        // keep the border cells inside the image.
        const int first = std::max(0, int(std::floor(float(index) * cellSize * scale)) - 1);
        const int last = std::min(pixels - 1, int(std::ceil(float(index + 1) * cellSize * scale)) + 1);
        return std::pair{first, last};
      };
      const auto [x0, x1] = pixelRange(column, width);
      const auto [z0, z1] = pixelRange(row, height);
      // Start from the opposite extremes so that the first pixel replaces both; the range holds at
      // least one pixel.
      uint16_t lowest = 65535;
      uint16_t highest = 0;
      for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
          const uint16_t p = pixels[size_t(z) * size_t(width) + size_t(x)];
          lowest = std::min(lowest, p);
          highest = std::max(highest, p);
        }
      }
      const float left = -kWorldHalfExtent + float(column) * cellSize;
      const float back = -kWorldHalfExtent + float(row) * cellSize;
      // The extra height goes on the top alone: the box's floor stays at the lowest ground.
      boxes.push_back({{left, float(lowest) * metresPerStep, back},
                       {left + cellSize, float(highest) * metresPerStep + aboveGround, back + cellSize}});
    }
  }
  return boxes;
}

float terrainHeightAt(const uint16_t* pixels, int width, int height, float x, float z) {
  auto pixelCoordinate = [](float world, int size) {
    // A point outside the world takes the height of the nearest edge, as the heightmap's
    // clamp-to-edge sampler does on the GPU.
    return std::clamp(worldToMapPixel(world, size), 0.0f, float(size - 1));
  };
  const float px = pixelCoordinate(x, width);
  const float pz = pixelCoordinate(z, height);
  const int x0 = std::min(int(px), width - 1);
  const int z0 = std::min(int(pz), height - 1);
  // On the last column x1 falls back to x0, where fx is 0 anyway, so the read stays inside the
  // image without changing the result.
  const int x1 = std::min(x0 + 1, width - 1);
  const int z1 = std::min(z0 + 1, height - 1);
  const float fx = px - float(x0);
  const float fz = pz - float(z0);
  auto at = [&](int c, int r) { return float(pixels[size_t(r) * size_t(width) + size_t(c)]) / kHeightScale; };
  // At px = 10.25 the columns are 10 and 11 and fx is 0.25, so values of 0.4 and 0.8 give 0.4 *
  // 0.75 + 0.8 * 0.25 = 0.5. The row below is blended the same way, then the two by fz.
  const float top = at(x0, z0) * (1.0f - fx) + at(x1, z0) * fx;
  const float bottom = at(x0, z1) * (1.0f - fx) + at(x1, z1) * fx;
  return (top * (1.0f - fz) + bottom * fz) * kWorldMaxHeight;
}

// Marches a ray from sampled ground points and marks the patch a ray started in once that ray is
// above ground again. `patches` may be at most 32, the number of rows and of bits in a row of the
// mask. The cost grows with the pixel count times the ray length, so callers keep the result until
// the sun moves.
ShadowCasterMask findShadowCasterPatches(const uint16_t* pixels, int width, int height, uint32_t patches,
                                         const glm::vec3& lightDirection) {
  ShadowCasterMask mask{};
  const uint32_t fullRow = fullPatchRow(patches);
  const float length = std::sqrt(glm::dot(lightDirection, lightDirection));
  // A light grazing the ground (or no direction at all) is not worth the
  // search: every patch casts.
  constexpr float kMinimumDescent = 0.02f;
  // The length is tested first, so a zero vector is never divided by. The negated comparisons also
  // send NaN here. The descent limit, a little over one degree below the horizontal, is what
  // bounds the march: past this test each step loses at least 0.02 of its length in height.
  if (!(length > 0.0f) || !(lightDirection.y / length < -kMinimumDescent) || width < 2 || height < 2) {
    return everyPatch(patches);
  }
  const glm::vec3 d = lightDirection / length;
  // One heightmap pixel per step; a ray counts as out of the ground once it
  // is this far above it, which ignores the bilinear filter's own ripples.
  const float step = kWorldExtent / float(std::max(width, height) - 1);
  constexpr float kClearance = 0.02f;
  const float patchSize = kWorldExtent / float(patches);
  auto patchOf = [&](float world) {
    // A point on the far edge divides out to `patches` itself, one past the end, so it is pulled
    // back into the last patch.
    return std::clamp(static_cast<int>((world + kWorldHalfExtent) / patchSize), 0, int(patches) - 1);
  };
  ShadowCasterMask found{};
  for (int row = 0; row < height; row += 2) {
    for (int column = 0; column < width; column += 2) {
      const glm::vec3 start = mapPixelToWorld(float(column), float(row), width, height);
      const int p = patchOf(start.x);
      const int q = patchOf(start.z);
      // One ray that comes out is enough to mark a patch, so its remaining pixels need no march.
      if ((found[q] >> p) & 1u) {
        continue;
      }
      glm::vec3 point{start.x, heightFromPixel(pixels[size_t(row) * size_t(width) + size_t(column)]), start.z};
      // Ends in one of three ways: the ray reaches height 0, below which there is no ground to
      // come out of, it leaves the world square, or it rises clear of the ground.
      while (true) {
        point += step * d;
        if (point.y <= 0.0f || std::abs(point.x) > kWorldHalfExtent || std::abs(point.z) > kWorldHalfExtent) {
          break;
        }
        // With d = (0.8, -0.6, 0) and a step of 1 m, the first point is 0.8 m along and 0.6 m
        // lower, so the ground there must have dropped by more than 0.62 m to count. Ground
        // falling away more steeply than the light therefore casts at once, while gentler slopes
        // cast only if the ray emerges further on.
        if (terrainHeightAt(pixels, width, height, point.x, point.z) < point.y - kClearance) {
          found[q] |= 1u << p;
          break;
        }
      }
    }
  }
  // Widen by one patch: the search samples every second pixel, and the drawn
  // surface follows the heightmap only as closely as its tessellation.
  for (uint32_t row = 0; row < patches; ++row) {
    // Reads `found` and writes `mask`: widening in place would carry a bit on from row to row down
    // the whole grid.
    uint32_t bits = found[row];
    if (row > 0) {
      bits |= found[row - 1];
    }
    if (row + 1 < patches) {
      bits |= found[row + 1];
    }
    // Patch 5 of row 3 ends up as bits 4 to 6 in rows 2 to 4. Shifting left can push the last
    // patch's bit past the grid, which fullRow cuts off again.
    mask[row] = (bits | (bits << 1) | (bits >> 1)) & fullRow;
  }
  return mask;
}

Terrain::Terrain(std::shared_ptr<rhi::VulkanContext> context, std::shared_ptr<rhi::Descriptor> scene,
                 TextureFile heightmapFile, std::optional<SurfaceFiles> surfaces)
    : mVulkanContext(std::move(context)), mSceneDescriptor(std::move(scene)) {
  // The order matters from here on: the descriptor needs the heightmap's pixels and image, the
  // three textures and both samplers, and the pipeline needs the descriptor.
  generateBaseMesh();
  loadHeightmap(std::move(heightmapFile));
  // Surfaces decoded ahead of time skip the file reads here; otherwise they happen on the
  // constructing thread.
  if (!surfaces) {
    auto read = readSurfaceFiles();
    if (!read) {
      fatal("{}", read.error());
    }
    surfaces = std::move(*read);
  }
  loadTerrainTextures(std::move(*surfaces));
  createDescriptor();
  createPipeline();
}

Terrain::~Terrain() {
  // Lets go of samplers, pipelines and the descriptor before the buffers and images they refer to.
  // For the shared pointers this drops only the terrain's share: what the getters handed out lives
  // on while someone else holds it.
  mHeightmapSampler.reset();
  mTextureSampler.reset();
  mWireframePipeline.reset();
  mPipeline.reset();
  mDescriptor.reset();
  mTessellationBuffer.reset();
  mUpTexture.reset();
  mSideTexture.reset();
  mFrontTexture.reset();
  mHeightmap.reset();
  mIndexBuffer.reset();
  mVertexBuffer.reset();
}

void Terrain::generateBaseMesh() {
  const TerrainMesh mesh = makeTerrainMesh();
  mVertexBuffer = rhi::uploadBuffer(*mVulkanContext, std::as_bytes(std::span(mesh.vertices)),
                                   vk::BufferUsageFlagBits::eVertexBuffer, "Terrain-VertexBuffer");
  mIndexBuffer = rhi::uploadBuffer(*mVulkanContext, std::as_bytes(std::span(mesh.indices)),
                                  vk::BufferUsageFlagBits::eIndexBuffer, "Terrain-IndexBuffer");
  // 31 * 31 patches of four corners, 3844 indices, which draw passes on as its index count.
  mIndexCount = static_cast<uint32_t>(mesh.indices.size());
}

void Terrain::loadHeightmap(TextureFile file) {
  const auto* pixels = static_cast<const uint16_t*>(file.pixels.get());
  // Copied before the file is moved into the upload below. The copy stays for the terrain's
  // lifetime, because the caster search runs again whenever the sun's direction changes.
  mHeights.assign(pixels, pixels + size_t(file.width) * size_t(file.height));
  mHeightsWidth = file.width;
  mHeightsHeight = file.height;
  mShadowReceivers = groundReceiverBoxes(mHeights.data(), mHeightsWidth, mHeightsHeight, kShadowReceiverCells,
                                         kShadowReceiverHeight);
  mHeightmap = rhi::uploadTexture(
      *mVulkanContext, std::move(file),
      {.format = vk::Format::eR16Unorm,
       .mipmaps = true,
       .name = "Terrain-Heightmap",
       .finalState = {vk::ImageLayout::eShaderReadOnlyOptimal, vk::AccessFlagBits2::eShaderRead,
                      vk::PipelineStageFlagBits2::eTessellationEvaluationShader |
                          vk::PipelineStageFlagBits2::eFragmentShader}});
  // Clamping keeps the filter at the world's edge from blending in heights from the opposite side,
  // as repeating would.
  mHeightmapSampler = orFatal(rhi::Sampler::create({.filter = vk::Filter::eLinear,
                                                   .mipmapMode = vk::SamplerMipmapMode::eLinear,
                                                   .addressMode = vk::SamplerAddressMode::eClampToEdge,
                                                   .maxLod = float(mHeightmap->getMipLevels()),
                                                   .borderColor = vk::BorderColor::eFloatOpaqueWhite,
                                                   .device = mVulkanContext->getDevice()}));
}

// Touches no member and no GPU object, which is what allows it to run before the terrain exists.
// The first texture that fails ends the read, and those already decoded are dropped with `files`.
std::expected<Terrain::SurfaceFiles, std::string> Terrain::readSurfaceFiles() {
  SurfaceFiles files;
  for (size_t i = 0; i < files.size(); ++i) {
    auto file = TextureFile::read(kTexturePaths[i], 4, 8);
    if (!file) {
      return std::unexpected(fmt::format("Failed to load terrain texture: {}", errorText(kTexturePaths[i])));
    }
    files[i] = std::move(*file);
  }
  return files;
}

void Terrain::loadTerrainTextures(SurfaceFiles files) {
  // Must list the members in the order of kTexturePaths, since file i goes to target i.
  std::shared_ptr<rhi::Image>* targets[3] = {&mFrontTexture, &mSideTexture, &mUpTexture};
  for (size_t i = 0; i < files.size(); ++i) {
    *targets[i] = rhi::uploadTexture(*mVulkanContext, std::move(files[i]),
                                     {.format = vk::Format::eR8G8B8A8Srgb, .mipmaps = true, .name = kTexturePaths[i]});
  }
  // One sampler serves all three textures and takes its mip limit from the front one, so it can be
  // made only after the uploads. Repeating lets texture coordinates run past 1.
  mTextureSampler = orFatal(rhi::Sampler::create({.filter = vk::Filter::eLinear,
                                                 .mipmapMode = vk::SamplerMipmapMode::eLinear,
                                                 .addressMode = vk::SamplerAddressMode::eRepeat,
                                                 .maxLod = float(mFrontTexture->getMipLevels()),
                                                 .borderColor = vk::BorderColor::eFloatOpaqueWhite,
                                                 .device = mVulkanContext->getDevice()}));
}

void Terrain::createDescriptor() {
  const auto device = mVulkanContext->getDevice();
  // Host visible, so that the setters can write into it directly. The single buffer is bound in
  // every descriptor set, and the writes below give each part a usable value before the first
  // frame.
  mTessellationBuffer = orFatal(rhi::Buffer::create({.size = sizeof(TessellationBlock),
                                                    .usage = vk::BufferUsageFlagBits::eUniformBuffer,
                                                    .hostVisible = true,
                                                    .name = "Terrain-TessellationUBO",
                                                    .device = device}));
  setTessellationFactor(mTessellationFactor);
  // Until the first sun direction arrives, all ground casts.
  const ShadowCasterMask allCasters = everyPatch(kPatches);
  mTessellationBuffer->setData(&allCasters, sizeof(allCasters), kShadowCastersOffset);
  // and every footprint takes in the whole tile.
  setShadowFootprints({});
  // Patches are culled by their own ground's heights.
  decltype(TessellationBlock::patchHeights) heights{};
  const std::vector<ShadowReceiverBox> patches =
      groundReceiverBoxes(mHeights.data(), mHeightsWidth, mHeightsHeight, int(kPatches), 0.0f);
  for (size_t i = 0; i < patches.size(); ++i) {
    // Even patches use x and y of an entry, odd ones z and w: patch 5 puts its lowest ground in
    // heights[2].z and its highest in heights[2].w. The last of the 961 patches has entry 480 to
    // itself, whose z and w stay 0.
    heights[i / 2][2 * (i % 2)] = patches[i].lo.y;
    heights[i / 2][2 * (i % 2) + 1] = patches[i].hi.y;
  }
  mTessellationBuffer->setData(heights.data(), sizeof(heights), kPatchHeightsOffset);
  auto sampled = [](uint32_t binding, vk::ShaderStageFlags stages) {
    return vk::DescriptorSetLayoutBinding{.binding = binding,
                                          .descriptorType = vk::DescriptorType::eCombinedImageSampler,
                                          .descriptorCount = 1,
                                          .stageFlags = stages};
  };
  // One set for each swapchain image, all given the same contents below.
  mDescriptor = orFatal(rhi::Descriptor::create(
      {.bindings = {{.binding = 0,
                     .descriptorType = vk::DescriptorType::eUniformBuffer,
                     .descriptorCount = 1,
                     .stageFlags = kTessellationAndFragment},
                    sampled(1, kTessellationAndFragment), sampled(2, vk::ShaderStageFlagBits::eFragment),
                    sampled(3, vk::ShaderStageFlagBits::eFragment), sampled(4, vk::ShaderStageFlagBits::eFragment)},
       .setCount = mVulkanContext->getSwapchain()->getImageCount(),
       .name = "TerrainDescriptor",
       .device = device}));

  const vk::DescriptorBufferInfo bufferInfo{.buffer = mTessellationBuffer->getHandle(),
                                              .offset = 0,
                                              .range = sizeof(TessellationBlock)};
  auto imageInfo = [](const rhi::Image& image, const rhi::Sampler& sampler) {
    return vk::DescriptorImageInfo{.sampler = sampler.getHandle(),
                                   .imageView = image.getImageView(),
                                   .imageLayout = vk::ImageLayout::eShaderReadOnlyOptimal};
  };
  const vk::DescriptorImageInfo images[4] = {imageInfo(*mHeightmap, *mHeightmapSampler),
                                             imageInfo(*mFrontTexture, *mTextureSampler),
                                             imageInfo(*mSideTexture, *mTextureSampler),
                                             imageInfo(*mUpTexture, *mTextureSampler)};
  for (uint32_t set = 0; set < mDescriptor->getSetCount(); ++set) {
    // The writes only point at bufferInfo and images, so both have to live until
    // updateDescriptorSets has run.
    vk::WriteDescriptorSet writes[5]{};
    for (uint32_t b = 0; b < 5; ++b) {
      writes[b].dstSet = mDescriptor->getSet(set);
      writes[b].dstBinding = b;
      writes[b].descriptorCount = 1;
      if (b == 0) {
        writes[b].descriptorType = vk::DescriptorType::eUniformBuffer;
        writes[b].pBufferInfo = &bufferInfo;
      } else {
        writes[b].descriptorType = vk::DescriptorType::eCombinedImageSampler;
        // Binding 1 is the heightmap, images[0]; bindings 2, 3 and 4 are the front, side and up
        // textures.
        writes[b].pImageInfo = &images[b - 1];
      }
    }
    device->getHandle().updateDescriptorSets(5, writes, 0, nullptr);
  }
}

// Builds the filled and the wireframe variant from the same state, so that they differ in polygon
// mode alone. The scene is set 0 and the terrain set 1, and the push constant is the view mode
// that draw supplies to the fragment shader.
std::shared_ptr<rhi::Pipeline> Terrain::buildPipeline(const char* name, bool wireframe) const {
  rhi::PipelineBuilder builder;
  builder.setName(name)
      .addShader({.filePath = "assets/shaders/terrain.vert.glsl", .stage = vk::ShaderStageFlagBits::eVertex})
      .addShader({.filePath = "assets/shaders/terrain.tesc.glsl", .stage = vk::ShaderStageFlagBits::eTessellationControl})
      .addShader(
          {.filePath = "assets/shaders/terrain.tese.glsl", .stage = vk::ShaderStageFlagBits::eTessellationEvaluation})
      .addShader({.filePath = "assets/shaders/terrain.frag.glsl", .stage = vk::ShaderStageFlagBits::eFragment})
      .addDescriptor(0, mSceneDescriptor)
      .addDescriptor(1, mDescriptor)
      .addPushConstantRange({.stageFlags = vk::ShaderStageFlagBits::eFragment, .offset = 0, .size = sizeof(int32_t)})
      .addVertexBinding(0, vertexLayout())
      .addColorAttachment(mVulkanContext->getColorFormat(), rhi::kOpaqueBlend)
      .setDepthFormat(kSceneDepthFormat)
      .configure([wireframe](rhi::GraphicsPipelineState& state) {
        state.inputAssembly.topology = vk::PrimitiveTopology::ePatchList;
        // Has to match the four indices per patch that makeTerrainMesh writes, or the index stream
        // would be cut into the wrong patches.
        state.tessellation.patchControlPoints = 4;
        state.rasterization.cullMode = vk::CullModeFlagBits::eBack;
        if (wireframe) {
          // Line mode needs the device's fillModeNonSolid feature.
          state.rasterization.polygonMode = vk::PolygonMode::eLine;
        }
      });
  return builder.build(mVulkanContext->getDevice());
}

void Terrain::createPipeline() { mPipeline = buildPipeline("TerrainPipeline", false); }

void Terrain::setTessellationFactor(float factor) {
  mTessellationFactor = factor;
  mTessellationBuffer->setData(&mTessellationFactor, sizeof(mTessellationFactor), 0);
}

void Terrain::updateShadowCasters(const glm::vec3& lightDirection) {
  // An exact comparison, so the smallest change of direction repeats the search. The stored
  // direction starts as zero; a first call with zero returns here and leaves the all-casters mask
  // from createDescriptor, which is what the search would give for it.
  if (lightDirection == mShadowCasterDirection || mHeights.empty()) {
    return;
  }
  setShadowCasters(lightDirection,
                   findShadowCasterPatches(mHeights.data(), mHeightsWidth, mHeightsHeight, kPatches, lightDirection));
}

void Terrain::setShadowCasters(const glm::vec3& lightDirection, const ShadowCasterMask& mask) {
  // Remembering the direction makes a following updateShadowCasters with the same one return
  // early. The mask must therefore really belong to this direction and to a grid of kPatches, as
  // nothing checks it.
  mShadowCasterDirection = lightDirection;
  mTessellationBuffer->setData(&mask, sizeof(mask), kShadowCastersOffset);
}

void Terrain::setShadowFootprints(const std::array<ShadowFootprint, kShadowCascadeCount>& footprints) {
  mTessellationBuffer->setData(footprints.data(), sizeof(footprints), kShadowFootprintsOffset);
}

void Terrain::draw(const rhi::Frame& frame, DebugMode mode) const {
  // The first wireframe draw pays for building the pipeline, and later ones reuse it. The member
  // is mutable because draw is const.
  if (mode == DebugMode::Wireframe && !mWireframePipeline) {
    mWireframePipeline = buildPipeline("TerrainWireframePipeline", true);
  }
  const rhi::Pipeline& chosen = mode == DebugMode::Wireframe ? *mWireframePipeline : *mPipeline;
  const auto viewMode = static_cast<int32_t>(mode);
  const vk::CommandBuffer cmd = frame.commandBuffer;
  chosen.bind(frame, cmd);
  chosen.pushConstants(&viewMode, cmd);
  const vk::DeviceSize offset = 0;
  cmd.bindVertexBuffers(0, 1, &mVertexBuffer->getHandle(), &offset);
  cmd.bindIndexBuffer(mIndexBuffer->getHandle(), 0, vk::IndexType::eUint32);
  // One instance of all 961 patches; how finely they are split is left to the tessellation stages.
  cmd.drawIndexed(mIndexCount, 1, 0, 0, 0);
}

} // namespace ovra
