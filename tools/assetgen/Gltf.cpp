/*
 * Turns a model into glTF JSON and one binary buffer by filling cgltf's record structs and letting
 * cgltf_write print them. The records refer to each other by raw pointer, so every record vector
 * gets its final size before the first address is taken, and only then are meshes, materials and
 * nodes filled in. Each mesh appends its positions, normals, texture coordinates and indices to
 * the shared bytes, with one accessor and one buffer view per block. The buffer record comes last,
 * when the total size is known.
 */
#include "Gltf.hpp"

#include <cgltf_write.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

namespace assetgen {
namespace {

constexpr const char* kGenerator = "Tarvik Dash asset generator";
// glTF wants data aligned to its component size; four bytes suit floats as well as 16-bit and
// 32-bit indices.
constexpr std::size_t kViewAlignment = 4;

// cgltf's records point at each other and at mutable C strings; this keeps
// all of them alive, at stable addresses, while the JSON is written.
class GltfBuilder {
public:
  // Keeps a reference, not a copy, so the model must outlive the builder.
  explicit GltfBuilder(const GltfModel& model) : mModel(model) {}

  // Meant to run once per builder: it moves the bytes out at the end, and strings and roots would
  // pile up on a second run.
  GltfFiles build(const std::string& bufferUri) {
    const std::size_t meshCount = mModel.meshes.size();
    // Mesh i owns accessors and views 4i to 4i + 3 and attributes 3i to 3i + 2; mesh 2, for
    // example, has accessors 8 to 11 and attributes 6 to 8. Resizing any of these vectors later
    // could leave dangling pointers in the records.
    mAccessors.resize(4 * meshCount);
    mViews.resize(4 * meshCount);
    mAttributes.resize(3 * meshCount);
    mPrimitives.resize(meshCount);
    mMeshes.resize(meshCount);
    mMaterials.resize(mModel.materials.size());
    mNodes.resize(mModel.nodes.size());
    // Has to precede addMaterial(), which looks up texture indices and takes addresses in
    // mTextures.
    collectTextures();

    for (std::size_t i = 0; i < meshCount; ++i) {
      addMesh(i);
    }
    for (std::size_t i = 0; i < mMaterials.size(); ++i) {
      addMaterial(i);
    }
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
      addNode(i);
    }

    cgltf_buffer buffer{};
    buffer.uri = text(bufferUri);
    buffer.size = mBytes.size();
    // The views were filled before this record existed, so their link to it is set here.
    for (cgltf_buffer_view& view : mViews) {
      view.buffer = &buffer;
    }

    for (const int root : mModel.roots) {
      // A root index out of range throws; a negative one becomes a huge unsigned value and throws
      // too.
      mRoots.push_back(&mNodes.at(static_cast<std::size_t>(root)));
    }
    cgltf_scene scene{};
    scene.nodes = mRoots.data();
    scene.nodes_count = mRoots.size();

    // This record only borrows the vectors and the local buffer and scene, which therefore have to
    // live until the second cgltf_write call returns.
    cgltf_data data{};
    data.asset.version = text("2.0");
    data.asset.generator = text(kGenerator);
    data.meshes = mMeshes.data();
    data.meshes_count = mMeshes.size();
    data.materials = mMaterials.data();
    data.materials_count = mMaterials.size();
    data.accessors = mAccessors.data();
    data.accessors_count = mAccessors.size();
    data.buffer_views = mViews.data();
    data.buffer_views_count = mViews.size();
    data.buffers = &buffer;
    data.buffers_count = 1;
    data.images = mImages.data();
    data.images_count = mImages.size();
    data.textures = mTextures.data();
    data.textures_count = mTextures.size();
    data.samplers = mSamplers.data();
    data.samplers_count = mSamplers.size();
    data.nodes = mNodes.data();
    data.nodes_count = mNodes.size();
    data.scenes = &scene;
    data.scenes_count = 1;
    data.scene = &scene;

    cgltf_options options{};
    // Without an output buffer cgltf_write only measures, and its result counts the terminating
    // NUL. The second call prints into a string of that size.
    const cgltf_size size = cgltf_write(&options, nullptr, 0, &data);
    std::string json(size, '\0');
    const cgltf_size written = cgltf_write(&options, json.data(), size, &data);
    if (written != size) {
      throw std::runtime_error("glTF serialisation size mismatch");
    }
    json.resize(size - 1); // drop the terminating NUL
    return {std::move(json), std::move(mBytes)};
  }

private:
  // Stores a copy and returns a mutable pointer to it. A deque does not move its elements when it
  // grows at the end, so earlier pointers stay valid even for short strings held inside the string
  // object itself.
  char* text(const std::string& s) {
    mStrings.push_back(s);
    return mStrings.back().data();
  }

  // Pads the buffer to the alignment, appends the values as raw bytes and records where they lie.
  // After three 16-bit indices, 6 bytes from an aligned start, the next view begins at 8, while
  // the earlier view's size remains 6. No stride is set, so the elements must be tightly packed.
  template <typename T> cgltf_buffer_view* addView(const std::vector<T>& values, std::size_t viewIndex) {
    while (mBytes.size() % kViewAlignment != 0) {
      mBytes.push_back(0);
    }
    cgltf_buffer_view& view = mViews[viewIndex];
    view.offset = mBytes.size();
    view.size = values.size() * sizeof(T);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    mBytes.insert(mBytes.end(), bytes, bytes + view.size);
    return &view;
  }

  void addMesh(std::size_t i) {
    const GltfMesh& mesh = mModel.meshes[i];
    const MeshData& d = mesh.data;
    // An empty mesh has to be refused here as well, because the minimum and maximum below need at
    // least one position.
    if (d.positions.empty() || d.normals.size() != d.positions.size() || d.texCoords.size() != d.positions.size()) {
      throw std::runtime_error("glTF mesh '" + mesh.name + "' has inconsistent vertex data");
    }

    cgltf_accessor& position = mAccessors[4 * i];
    position.component_type = cgltf_component_type_r_32f;
    position.type = cgltf_type_vec3;
    position.count = d.positions.size();
    position.buffer_view = addView(d.positions, 4 * i);
    // glTF requires these bounds on position accessors.
    position.has_min = position.has_max = true;
    // The projection finds the point with the extreme component c, and the trailing [c] takes that
    // component. Points (1, 5, 0) and (3, 2, 0) give the minimum (1, 2, 0), which need not be a
    // vertex.
    for (int c = 0; c < 3; ++c) {
      position.min[c] = std::ranges::min(d.positions, {}, [c](const glm::vec3& p) { return p[c]; })[c];
      position.max[c] = std::ranges::max(d.positions, {}, [c](const glm::vec3& p) { return p[c]; })[c];
    }

    cgltf_accessor& normal = mAccessors[4 * i + 1];
    normal.component_type = cgltf_component_type_r_32f;
    normal.type = cgltf_type_vec3;
    normal.count = d.normals.size();
    normal.buffer_view = addView(d.normals, 4 * i + 1);

    cgltf_accessor& texCoord = mAccessors[4 * i + 2];
    texCoord.component_type = cgltf_component_type_r_32f;
    texCoord.type = cgltf_type_vec2;
    texCoord.count = d.texCoords.size();
    texCoord.buffer_view = addView(d.texCoords, 4 * i + 2);

    // 16-bit indices whenever the vertex count allows it.
    cgltf_accessor& index = mAccessors[4 * i + 3];
    index.type = cgltf_type_scalar;
    index.count = d.indices.size();
    // At the limit of 65535 vertices the highest index is 65534. That leaves 65535 unused, the
    // primitive restart value that glTF forbids as an index.
    if (d.positions.size() <= 0xFFFFu) {
      // This copy can be temporary, since addView() copies its bytes into the buffer.
      std::vector<std::uint16_t> shortIndices(d.indices.begin(), d.indices.end());
      index.component_type = cgltf_component_type_r_16u;
      index.buffer_view = addView(shortIndices, 4 * i + 3);
    } else {
      index.component_type = cgltf_component_type_r_32u;
      index.buffer_view = addView(d.indices, 4 * i + 3);
    }

    cgltf_attribute* attributes = &mAttributes[3 * i];
    attributes[0] = {text("POSITION"), cgltf_attribute_type_position, 0, &position};
    attributes[1] = {text("NORMAL"), cgltf_attribute_type_normal, 0, &normal};
    attributes[2] = {text("TEXCOORD_0"), cgltf_attribute_type_texcoord, 0, &texCoord};

    cgltf_primitive& primitive = mPrimitives[i];
    primitive.type = cgltf_primitive_type_triangles;
    primitive.indices = &index;
    primitive.attributes = attributes;
    primitive.attributes_count = 3;
    // A negative index means no material and leaves the pointer null. The address can be taken
    // before addMaterial() fills the record, because the vector already has its final size.
    if (mesh.material >= 0) {
      primitive.material = &mMaterials.at(static_cast<std::size_t>(mesh.material));
    }

    cgltf_mesh& out = mMeshes[i];
    out.name = text(mesh.name);
    out.primitives = &primitive;
    out.primitives_count = 1;
  }

  // Numbers the distinct texture URIs in order of first use, so materials naming the same file
  // share one image and texture: a.png, b.png, a.png yield indices 0, 1, 0.
  void collectTextures() {
    for (const GltfMaterial& material : mModel.materials) {
      if (!material.textureUri.empty() && !mTextureIndex.contains(material.textureUri)) {
        const std::size_t index = mTextureIndex.size();
        mTextureIndex[material.textureUri] = index;
      }
    }
    mImages.resize(mTextureIndex.size());
    mTextures.resize(mTextureIndex.size());
    // One sampler serves all textures, and none is written for a model without textures.
    if (!mTextureIndex.empty()) {
      mSamplers.resize(1);
      mSamplers[0].mag_filter = cgltf_filter_type_linear;
      mSamplers[0].min_filter = cgltf_filter_type_linear_mipmap_linear;
      mSamplers[0].wrap_s = cgltf_wrap_mode_repeat;
      mSamplers[0].wrap_t = cgltf_wrap_mode_repeat;
    }
    // The map iterates in URI order, not in index order, so the stored index has to pick the slot.
    for (const auto& [uri, index] : mTextureIndex) {
      mImages[index].uri = text(uri);
      mImages[index].mime_type = text("image/png");
      mTextures[index].image = &mImages[index];
      mTextures[index].sampler = &mSamplers[0];
    }
  }

  void addMaterial(std::size_t i) {
    const GltfMaterial& material = mModel.materials[i];
    cgltf_material& out = mMaterials[i];
    out.name = text(material.name);
    out.has_pbr_metallic_roughness = true;
    for (int c = 0; c < 4; ++c) {
      out.pbr_metallic_roughness.base_color_factor[c] = material.baseColour[c];
    }
    // Set explicitly because glTF's default is 1, fully metallic.
    out.pbr_metallic_roughness.metallic_factor = 0.0f;
    out.pbr_metallic_roughness.roughness_factor = material.roughness;
    if (!material.textureUri.empty()) {
      out.pbr_metallic_roughness.base_color_texture.texture = &mTextures[mTextureIndex.at(material.textureUri)];
      out.pbr_metallic_roughness.base_color_texture.scale = 1.0f;
    }
  }

  void addNode(std::size_t i) {
    const GltfNode& node = mModel.nodes[i];
    cgltf_node& out = mNodes[i];
    out.name = text(node.name);
    if (node.mesh >= 0) {
      out.mesh = &mMeshes.at(static_cast<std::size_t>(node.mesh));
    }
    // A zero translation is left out, as glTF assumes it by default.
    if (node.translation != glm::vec3(0.0f)) {
      out.has_translation = true;
      std::memcpy(out.translation, &node.translation, sizeof(out.translation));
    }
    if (!node.children.empty()) {
      // Each node's child list gets a vector of its own that lives as long as the builder, since
      // the node record only points to it.
      std::vector<cgltf_node*>& children = mChildren.emplace_back();
      for (const int child : node.children) {
        children.push_back(&mNodes.at(static_cast<std::size_t>(child)));
      }
      // Taken after the last push_back, which could have moved the array.
      out.children = children.data();
      out.children_count = children.size();
    }
  }

  const GltfModel& mModel;
  std::vector<std::uint8_t> mBytes;
  std::deque<std::string> mStrings;
  std::vector<cgltf_accessor> mAccessors;
  std::vector<cgltf_buffer_view> mViews;
  std::vector<cgltf_attribute> mAttributes;
  std::vector<cgltf_primitive> mPrimitives;
  std::vector<cgltf_mesh> mMeshes;
  std::vector<cgltf_material> mMaterials;
  std::map<std::string, std::size_t> mTextureIndex;
  std::vector<cgltf_image> mImages;
  std::vector<cgltf_texture> mTextures;
  std::vector<cgltf_sampler> mSamplers;
  std::vector<cgltf_node> mNodes;
  std::deque<std::vector<cgltf_node*>> mChildren;
  std::vector<cgltf_node*> mRoots;
};

} // namespace

GltfFiles serialiseGltf(const GltfModel& model, const std::string& bufferUri) {
  // The temporary builder lives until build() has returned, and the result owns its text and
  // bytes, so no pointer into the builder escapes.
  return GltfBuilder(model).build(bufferUri);
}

} // namespace assetgen
