#include "VehicleModel.hpp"

#include "Noise.hpp"
#include "Painter.hpp"
#include "VehicleLayout.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

// Atlas regions in pixels: {x0, y0, x1, y1}.
struct Region {
  int x0, y0, x1, y1;

  /// The region's UV rectangle, one pixel in from its border so that linear
  /// filtering does not pick up the neighbours.
  UvRect uv() const {
    return UvRect::pixels(x0 + 1.0f, y0 + 1.0f, x1 - 1.0f, y1 - 1.0f, static_cast<float>(kVehicleTextureSize));
  }
  UvRect flat() const { return uv().centre(); }
};

constexpr Region kSideStrip{0, 0, 256, 32};
constexpr Region kSideGlass{0, 32, 128, 96};
constexpr Region kWindscreen{128, 32, 256, 96};
constexpr Region kGrille{0, 96, 64, 128};
constexpr Region kHeadlight{64, 96, 96, 128};
constexpr Region kTaillight{96, 96, 128, 128};
constexpr Region kWheelFace{128, 96, 224, 192};
constexpr Region kTread{224, 96, 256, 224};
constexpr Region kPaint{0, 128, 64, 192};
constexpr Region kBlack{64, 128, 128, 192};
constexpr Region kMetal{0, 192, 64, 256};
constexpr Region kDark{64, 192, 128, 256};
constexpr Region kLowerSide{128, 192, 224, 256};
constexpr Region kSpare{224, 224, 256, 256};

// Body dimensions in model units (the game draws them 1.5 times larger).
constexpr float kHalfWidth = 0.62f;
constexpr float kFront = 1.36f;
constexpr float kRear = -1.38f;
constexpr float kSill = 0.50f;     // underside of the body above the wheels
constexpr float kBelt = 0.78f;     // top of the body sides, bottom of the windows
constexpr float kRoof = 1.22f;
constexpr float kScreenBase = 0.30f;

constexpr int kWheelSegments = 24;
constexpr float kTyreHalfWidth = 0.11f;
constexpr float kTreadHalfWidth = 0.09f;
constexpr float kSidewallRadius = 0.265f;

const glm::vec3 kPaintColour{232.0f, 232.0f, 228.0f};
const glm::vec3 kPlasticColour{46.0f, 46.0f, 49.0f};
const glm::vec3 kMetalColour{172.0f, 174.0f, 178.0f};
const glm::vec3 kRubberColour{30.0f, 30.0f, 32.0f};

std::array<UvRect, 6> faces(UvRect all) { return {all, all, all, all, all, all}; }

/// A box whose two sides (the faces along X) show `side`, read from the rear
/// towards the front on both sides of the car.
std::array<UvRect, 6> sidedFaces(UvRect side, UvRect rest) {
  std::array<UvRect, 6> f = faces(rest);
  f[PosX] = side.flippedU();
  f[NegX] = side;
  return f;
}

/// A box spanning [x0, x1] mirrored to the other side of the car as well.
void mirroredBox(MeshBuilder& b, float x0, float x1, glm::vec2 y, glm::vec2 z, const std::array<UvRect, 6>& uv) {
  b.box({x0, y.x, z.x}, {x1, y.y, z.y}, uv);
  b.box({-x1, y.x, z.x}, {-x0, y.y, z.y}, uv);
}

MeshData buildBody() {
  MeshBuilder b;
  const UvRect paint = kPaint.flat();
  const UvRect black = kBlack.flat();
  const UvRect dark = kDark.flat();
  const UvRect metal = kMetal.flat();

  // Main body above the wheels, and the parts below it between and beyond
  // the wheel arches.
  {
    auto f = sidedFaces(kSideStrip.uv(), paint);
    f[NegY] = dark;
    b.box({-kHalfWidth, kSill, kRear}, {kHalfWidth, kBelt, kFront}, f);
  }
  {
    auto f = sidedFaces(kLowerSide.uv(), black);
    f[NegY] = dark;
    f[PosY] = paint;
    b.box({-0.60f, 0.28f, -0.62f}, {0.60f, kSill, 0.58f}, f);
  }
  {
    auto f = faces(paint);
    f[NegY] = dark;
    b.box({-0.55f, 0.30f, 1.22f}, {0.55f, kSill, kFront}, f);
    b.box({-0.55f, 0.30f, kRear}, {0.55f, kSill, -1.27f}, f);
  }

  // Bonnet: a wedge rising towards the windscreen.
  {
    const float top = kHalfWidth - 0.02f;
    const Corners c{{{-kHalfWidth, kBelt, kScreenBase},
                     {kHalfWidth, kBelt, kScreenBase},
                     {-top, 0.86f, kScreenBase},
                     {top, 0.86f, kScreenBase},
                     {-kHalfWidth, kBelt, kFront},
                     {kHalfWidth, kBelt, kFront},
                     {-top, 0.82f, kFront - 0.05f},
                     {top, 0.82f, kFront - 0.05f}}};
    b.hexahedron(c, faces(paint));
  }

  // Cabin: sides drawn in slightly towards the roof, raked windscreen.
  {
    const float roofHalfWidth = 0.55f;
    const Corners c{{{-kHalfWidth, kBelt, kRear + 0.02f},
                     {kHalfWidth, kBelt, kRear + 0.02f},
                     {-roofHalfWidth, kRoof, kRear + 0.05f},
                     {roofHalfWidth, kRoof, kRear + 0.05f},
                     {-kHalfWidth, kBelt, kScreenBase},
                     {kHalfWidth, kBelt, kScreenBase},
                     {-roofHalfWidth, kRoof, 0.02f},
                     {roofHalfWidth, kRoof, 0.02f}}};
    auto f = sidedFaces(kSideGlass.uv(), paint);
    f[PosZ] = kWindscreen.uv();
    f[NegZ] = kWindscreen.uv();
    f[NegY] = dark;
    b.hexahedron(c, f);
  }

  // Bumpers.
  b.box({-0.66f, 0.30f, kFront - 0.02f}, {0.66f, 0.42f, kFront + 0.08f}, faces(black));
  b.box({-0.66f, 0.32f, kRear - 0.08f}, {0.66f, 0.44f, kRear + 0.02f}, faces(black));

  // Flared arches over the four wheels.
  for (const auto& wheel : vehicle::kWheels) {
    const glm::vec3 centre = vehicle::wheelNodePosition(wheel);
    const float inner = 0.58f * glm::sign(centre.x);
    const float outer = 0.72f * glm::sign(centre.x);
    const float x0 = std::min(inner, outer);
    const float x1 = std::max(inner, outer);
    Corners c;
    for (int i = 0; i < 8; ++i) {
      const bool up = (i & 2) != 0;
      const float reach = up ? 0.32f : 0.42f;
      c[i] = {(i & 1) ? x1 : x0, up ? 0.60f : kSill, centre.z + ((i & 4) ? reach : -reach)};
    }
    b.hexahedron(c, faces(black));
  }

  // Lamps and grille on the front, tail lamps at the back.
  {
    auto lamp = faces(metal);
    lamp[PosZ] = kHeadlight.uv();
    mirroredBox(b, 0.34f, 0.50f, {0.59f, 0.73f}, {kFront, kFront + 0.025f}, lamp);
    auto grille = faces(black);
    grille[PosZ] = kGrille.uv();
    b.box({-0.24f, 0.53f, kFront}, {0.24f, 0.75f, kFront + 0.015f}, grille);
    auto tail = faces(black);
    tail[NegZ] = kTaillight.uv();
    mirroredBox(b, 0.42f, 0.54f, {0.60f, 0.72f}, {kRear - 0.02f, kRear}, tail);
  }

  // Mirrors, roof rails, the spare wheel on the tailgate and the exhaust
  // pipe under the rear right corner, where the game puffs its smoke.
  mirroredBox(b, kHalfWidth, 0.69f, {0.86f, 0.88f}, {0.20f, 0.24f}, faces(black));
  mirroredBox(b, 0.67f, 0.75f, {0.84f, 0.95f}, {0.19f, 0.23f}, faces(black));
  mirroredBox(b, 0.43f, 0.47f, {kRoof, kRoof + 0.04f}, {-1.22f, -0.05f}, faces(black));
  b.box({-0.47f, kRoof + 0.04f, -1.0f}, {0.47f, kRoof + 0.06f, -0.96f}, faces(black));
  b.box({-0.47f, kRoof + 0.04f, -0.30f}, {0.47f, kRoof + 0.06f, -0.26f}, faces(black));
  b.box({-0.05f, 0.93f, -1.41f}, {0.05f, 1.03f, kRear + 0.04f}, faces(metal));
  b.lathe({0.0f, 0.98f, 0.0f}, 2, {{-1.55f, 0.19f}, {-1.53f, 0.22f}, {-1.42f, 0.22f}, {-1.40f, 0.19f}},
          kWheelSegments, kTread.uv(), kWheelFace.uv());
  b.lathe({-0.40f, 0.27f, 0.0f}, 2, {{-1.50f, 0.035f}, {-1.24f, 0.035f}}, 12, metal, dark);
  return b.take();
}

MeshData buildWheel() {
  // Centred on the wheel node, axle along X; a rounded tyre whose sidewalls
  // carry the rim picture.
  MeshBuilder b;
  const float r = vehicle::kWheelMeshRadius;
  b.lathe({0.0f, 0.0f, 0.0f}, 0,
          {{-kTyreHalfWidth, kSidewallRadius}, {-kTreadHalfWidth, r}, {kTreadHalfWidth, r},
           {kTyreHalfWidth, kSidewallRadius}},
          kWheelSegments, kTread.uv(), kWheelFace.uv());
  return b.take();
}

// --- texture ---------------------------------------------------------------

glm::vec3 grain(int x, int y, glm::vec3 c, float amount) {
  return c * (1.0f + amount * (hashUnit(x, y, 0xCA7u) - 0.5f));
}

void paintSideStrip(Image8& t) {
  const Region r = kSideStrip;
  // Door shut lines where the cabin doors are, measured from the rear.
  const float length = kFront - kRear;
  const float doorRear = (-0.55f - kRear) / length;
  const float doorFront = (0.27f - kRear) / length;
  paintRect(t, r.x0, r.y0, r.x1, r.y1, [&](int x, int y, float u, float v) {
    glm::vec3 c = kPaintColour;
    if (v < 0.08f) {
      c *= 1.06f;
    }
    if (v > 0.92f) {
      c *= 0.8f;
    }
    if (v > 0.45f && v < 0.58f) {
      c = kPlasticColour;
    }
    const float px = 1.0f / static_cast<float>(r.x1 - r.x0);
    if (std::abs(u - doorRear) < px || std::abs(u - doorFront) < px) {
      c *= 0.45f;
    }
    if (u > doorRear + 0.03f && u < doorRear + 0.07f && v > 0.18f && v < 0.3f) {
      c = kPlasticColour;
    }
    return rgb(grain(x, y, c, 0.03f));
  });
}

void paintLowerSide(Image8& t) {
  const Region r = kLowerSide;
  paintRect(t, r.x0, r.y0, r.x1, r.y1, [&](int x, int y, float u, float v) {
    glm::vec3 c = kPaintColour * 0.96f;
    if (v > 0.75f) {
      c = kPlasticColour;
    }
    if (std::abs(u - 0.06f) < 0.012f || std::abs(u - 0.74f) < 0.012f) {
      c *= 0.45f;
    }
    return rgb(grain(x, y, c, 0.03f));
  });
}

glm::vec3 glass(float u, float v) {
  const glm::vec3 low{36.0f, 48.0f, 62.0f};
  const glm::vec3 high{86.0f, 108.0f, 130.0f};
  glm::vec3 c = glm::mix(high, low, v);
  // A soft diagonal reflection across the pane.
  const float streak = std::abs((u + 0.6f * v) - 0.55f);
  c += glm::vec3(70.0f) * (1.0f - smoothstep(0.0f, 0.08f, streak));
  return c;
}

void paintSideGlass(Image8& t) {
  const Region r = kSideGlass;
  paintRect(t, r.x0, r.y0, r.x1, r.y1, [&](int, int, float u, float v) {
    const bool inRows = v > 0.1f && v < 0.86f;
    const bool rearPane = u > 0.05f && u < 0.46f;
    const bool frontPane = u > 0.52f && u < 0.93f;
    if (inRows && (rearPane || frontPane)) {
      return rgb(glass(rearPane ? (u - 0.05f) / 0.41f : (u - 0.52f) / 0.41f, (v - 0.1f) / 0.76f));
    }
    return rgb(kPaintColour * (v > 0.86f ? 0.97f : 1.0f));
  });
}

void paintWindscreen(Image8& t) {
  const Region r = kWindscreen;
  paintRect(t, r.x0, r.y0, r.x1, r.y1, [&](int, int, float u, float v) {
    if (u > 0.06f && u < 0.94f && v > 0.12f && v < 0.88f) {
      glm::vec3 c = glass((u - 0.06f) / 0.88f, (v - 0.12f) / 0.76f);
      // Wiper resting along the bottom edge.
      if (v > 0.8f && v < 0.83f && u > 0.2f && u < 0.6f) {
        c = kRubberColour;
      }
      return rgb(c);
    }
    return rgb(kPaintColour);
  });
}

void paintLamps(Image8& t) {
  paintRect(t, kGrille.x0, kGrille.y0, kGrille.x1, kGrille.y1, [&](int, int y, float u, float v) {
    if (u < 0.05f || u > 0.95f || v < 0.08f || v > 0.92f) {
      return rgb(kMetalColour);
    }
    return rgb((y / 3) % 2 == 0 ? glm::vec3(20.0f) : glm::vec3(70.0f, 70.0f, 74.0f));
  });
  paintRect(t, kHeadlight.x0, kHeadlight.y0, kHeadlight.x1, kHeadlight.y1, [&](int, int, float u, float v) {
    const float d = 2.0f * glm::length(glm::vec2(u - 0.5f, v - 0.5f));
    if (d > 0.92f) {
      return rgb(kMetalColour * 0.8f);
    }
    if (d > 0.78f) {
      return rgb(kMetalColour * 1.2f);
    }
    return rgb(glm::mix(glm::vec3(255.0f, 255.0f, 244.0f), glm::vec3(245.0f, 232.0f, 170.0f), d));
  });
  paintRect(t, kTaillight.x0, kTaillight.y0, kTaillight.x1, kTaillight.y1, [&](int, int, float u, float v) {
    if (u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f) {
      return rgb(kPlasticColour);
    }
    const float d = glm::length(glm::vec2(u - 0.5f, v - 0.5f));
    return rgb(glm::mix(glm::vec3(255.0f, 90.0f, 70.0f), glm::vec3(190.0f, 24.0f, 20.0f), smoothstep(0.0f, 0.4f, d)));
  });
}

void paintWheel(Image8& t) {
  constexpr float kPi = std::numbers::pi_v<float>;
  paintRect(t, kWheelFace.x0, kWheelFace.y0, kWheelFace.x1, kWheelFace.y1, [&](int, int, float u, float v) {
    const glm::vec2 p{2.0f * u - 1.0f, 2.0f * v - 1.0f};
    const float d = glm::length(p);
    const float angle = std::atan2(p.y, p.x);
    if (d > 0.64f) {
      // Sidewall with a raised ring.
      const float ring = std::abs(d - 0.82f) < 0.02f ? 1.4f : 1.0f;
      return rgb(kRubberColour * 1.25f * ring);
    }
    if (d > 0.58f) {
      return rgb(kMetalColour * 0.85f);
    }
    // Five round holes around the rim and five wheel nuts round the hub.
    for (int k = 0; k < 5; ++k) {
      const float a = 2.0f * kPi * k / 5.0f + 0.3f;
      if (glm::length(p - 0.38f * glm::vec2(std::cos(a), std::sin(a))) < 0.09f) {
        return rgb(glm::vec3(40.0f));
      }
      if (glm::length(p - 0.17f * glm::vec2(std::cos(a + kPi / 5.0f), std::sin(a + kPi / 5.0f))) < 0.035f) {
        return rgb(glm::vec3(70.0f));
      }
    }
    const float shade = 1.0f + 0.06f * std::sin(3.0f * angle);
    if (d < 0.11f) {
      return rgb(glm::vec3(225.0f) * shade);
    }
    return rgb(glm::vec3(196.0f, 198.0f, 204.0f) * shade * (d > 0.5f ? 0.9f : 1.0f));
  });
  paintRect(t, kTread.x0, kTread.y0, kTread.x1, kTread.y1, [&](int, int y, float u, float) {
    // Across the tyre: shoulders, then two rows of blocks offset by half a
    // block; around it the pattern repeats every 8 pixels.
    if (u < 0.25f || u > 0.75f) {
      return rgb(kRubberColour * 1.15f);
    }
    const int phase = (y + (u < 0.5f ? 0 : 4)) % 8;
    return rgb(phase < 2 ? kRubberColour * 0.6f : kRubberColour * 1.5f);
  });
}

} // namespace

GltfModel buildVehicleModel() {
  GltfModel model;
  model.materials.push_back({"luaz_transparent", glm::vec4(1.0f), kVehicleTextureUri, 0.6f});
  model.meshes.push_back({"body", buildBody(), 0});
  model.meshes.push_back({"wheel", buildWheel(), 0});

  GltfNode root{"luaz", -1, glm::vec3(0.0f), {}};
  model.nodes.push_back(root);
  model.nodes.push_back({"body", 0, glm::vec3(0.0f), {}});
  model.nodes[0].children.push_back(1);
  for (const auto& wheel : vehicle::kWheels) {
    model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()));
    model.nodes.push_back({std::string(wheel.node), 1, vehicle::wheelNodePosition(wheel), {}});
  }
  model.roots = {0};
  return model;
}

Image8 paintVehicleTexture() {
  Image8 t(kVehicleTextureSize, kVehicleTextureSize, 4);
  fillRect(t, 0, 0, kVehicleTextureSize, kVehicleTextureSize, rgb(kPaintColour));
  paintSideStrip(t);
  paintSideGlass(t);
  paintWindscreen(t);
  paintLamps(t);
  paintWheel(t);
  paintLowerSide(t);
  fillRect(t, kBlack.x0, kBlack.y0, kBlack.x1, kBlack.y1, rgb(kPlasticColour));
  fillRect(t, kMetal.x0, kMetal.y0, kMetal.x1, kMetal.y1, rgb(kMetalColour));
  fillRect(t, kDark.x0, kDark.y0, kDark.x1, kDark.y1, rgb(kRubberColour * 0.8f));
  fillRect(t, kSpare.x0, kSpare.y0, kSpare.x1, kSpare.y1, rgb(kPaintColour));
  return t;
}

} // namespace assetgen
