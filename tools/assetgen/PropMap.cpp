/*
 * Chooses where trees stand and draws them with the checkpoints into the prop map. layoutProps
 * proposes rows beside the course first, then scattered woods, and TreePlanter accepts or drops
 * each proposal. Since a tree is tested against those already planted, the order of proposals
 * decides which survive, and rows win over woods. Random draws come from one seeded sequence, so
 * adding or reordering a draw changes the layout after it. paintPropMap then marks the chosen
 * positions.
 */
#include "PropMap.hpp"

#include "Noise.hpp"
#include "base/World.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace assetgen {

using ovra::kWorldExtent;
using ovra::kWorldHalfExtent;
using ovra::mapPixelToWorld;
using ovra::nearestMapPixel;

namespace {


// Rows of trees along both sides of the course.
constexpr float kRowSpacing = 6.5f;
constexpr float kInnerRowOffset = 11.5f;
constexpr float kOuterRowOffset = 18.5f;
constexpr float kRowJitter = 3.0f;
constexpr float kInnerRowChance = 0.85f;
constexpr float kOuterRowChance = 0.55f;

// Woods on the open hills, where a noise field is dense enough.
constexpr float kForestCell = 8.0f;
constexpr float kForestWavelength = 55.0f;
constexpr float kForestThreshold = 0.6f;
constexpr float kForestRouteDistance = 28.0f;

constexpr float kMinTreeSpacing = 4.5f;
constexpr float kMapMargin = 8.0f;
/// Bare mountain tops: no trees above this height.
constexpr float kTreeLine = 40.0f;

constexpr Rgba kTreeColour{0, 255, 0, 255};
constexpr int kCheckpointBlobRadius = 1; // 3 x 3 pixels

// Goes to the nearest pixel and back, giving the position the map can actually represent.
glm::vec2 snapToPixel(glm::vec2 p, int size) {
  return {mapPixelToWorld(static_cast<float>(nearestMapPixel(p.x, size)), size),
          mapPixelToWorld(static_cast<float>(nearestMapPixel(p.y, size)), size)};
}

// Holds references to the course and landscape, so both must outlive it. Rejected candidates are
// dropped without a retry nearby.
class TreePlanter {
public:
  TreePlanter(const Course& course, const Landscape& landscape, int size)
      : mCourse(course), mLandscape(landscape), mSize(size) {}

  void tryPlant(glm::vec2 candidate) {
    // Snapping comes before the tests, so the clearances hold for the stored position; snapping
    // afterwards could move a tree back inside one.
    const glm::vec2 p = snapToPixel(candidate, mSize);
    const float limit = kWorldHalfExtent - kMapMargin;
    if (std::abs(p.x) > limit || std::abs(p.y) > limit) {
      return;
    }
    if (mLandscape.routeDistance(p) < kTreeRouteClearance || mLandscape.height(p) > kTreeLine) {
      return;
    }
    for (const glm::vec2 checkpoint : mCourse.checkpoints) {
      if (glm::distance(p, checkpoint) < kTreeCheckpointClearance) {
        return;
      }
    }
    if (glm::distance(p, mCourse.start) < kTreeSpawnClearance) {
      return;
    }
    // Scans all accepted trees, so cost grows with their number. It also keeps two trees off one
    // pixel, as their distance would be 0.
    for (const glm::vec2 tree : mTrees) {
      if (glm::distance(p, tree) < kMinTreeSpacing) {
        return;
      }
    }
    mTrees.push_back(p);
  }

  std::vector<glm::vec2> take() { return std::move(mTrees); }

private:
  const Course& mCourse;
  const Landscape& mLandscape;
  int mSize;
  std::vector<glm::vec2> mTrees;
};

} // namespace

PropLayout layoutProps(const Course& course, const Landscape& landscape, int size) {
  Random random(course.seeds.tree);
  TreePlanter planter(course, landscape, size);

  for (float s = 0.0f; s < course.length; s += kRowSpacing) {
    const glm::vec2 direction = course.directionAt(s);
    // A quarter turn of the direction: (1, 0) gives (0, 1). The sign below then picks the side of
    // the course.
    const glm::vec2 side{-direction.y, direction.x};
    for (const float sign : {-1.0f, 1.0f}) {
      for (const bool inner : {true, false}) {
        // All three draws happen before the chance is tested, so changing a row's chance leaves
        // the random numbers of later candidates as they were.
        const float chance = random.unit();
        // Inner trees land 11.5 to 14.5 from the line and outer ones 18.5 to 21.5. In a bend
        // another stretch may be nearer, which tryPlant still checks.
        const float lateral = (inner ? kInnerRowOffset : kOuterRowOffset) + random.range(0.0f, kRowJitter);
        const float along = random.range(-0.5f * kRowJitter, 0.5f * kRowJitter);
        if (chance < (inner ? kInnerRowChance : kOuterRowChance)) {
          // The shift along the course reaches 1.5 either way, so the first step can ask pointAt
          // for a slightly negative distance.
          planter.tryPlant(course.pointAt(s + along) + sign * lateral * side);
        }
      }
    }
  }

  const int cells = static_cast<int>(kWorldExtent / kForestCell);
  for (int cz = 0; cz < cells; ++cz) {
    for (int cx = 0; cx < cells; ++cx) {
      // Braces evaluate left to right, so x always takes its draw before z; function-call
      // arguments would not guarantee that.
      const glm::vec2 p{-kWorldHalfExtent + (cx + random.unit()) * kForestCell,
                        -kWorldHalfExtent + (cz + random.unit()) * kForestCell};
      const float density = fbm(p.x / kForestWavelength, p.y / kForestWavelength, course.seeds.forest, 3);
      // Both draws are already spent here, so the threshold and distance do not disturb later
      // cells.
      if (density > kForestThreshold && landscape.routeDistance(p) > kForestRouteDistance) {
        planter.tryPlant(p);
      }
    }
  }

  return {course.checkpoints, planter.take()};
}

Image8 paintPropMap(const PropLayout& layout, int size) {
  Image8 image(size, size, 3);
  // Trees go first so that a checkpoint blob overwrites any tree pixel it covers.
  for (const glm::vec2 tree : layout.trees) {
    image.set(nearestMapPixel(tree.x, size), nearestMapPixel(tree.y, size), kTreeColour);
  }
  // Each checkpoint is a small square blob centred on its pixel, so that its
  // centroid falls exactly on that pixel; the blue channel numbers it.
  for (std::size_t i = 0; i < layout.checkpoints.size(); ++i) {
    const int column = nearestMapPixel(layout.checkpoints[i].x, size);
    const int row = nearestMapPixel(layout.checkpoints[i].y, size);
    // The index must fit in 8 bits: a checkpoint number 256 would be stored as 0.
    const Rgba colour{255, 0, static_cast<std::uint8_t>(i), 255};
    for (int dy = -kCheckpointBlobRadius; dy <= kCheckpointBlobRadius; ++dy) {
      for (int dx = -kCheckpointBlobRadius; dx <= kCheckpointBlobRadius; ++dx) {
        // Clamping folds outside pixels onto the border: a blob at column 0 writes columns 0, 0
        // and 1.
        image.set(std::clamp(column + dx, 0, size - 1), std::clamp(row + dy, 0, size - 1), colour);
      }
    }
  }
  return image;
}

} // namespace assetgen
