/*
 * Adds a type bonus to each GPU's extension score and picks the highest positive total. The
 * descriptions are collected along the way, so a failure can report every candidate with its
 * score.
 */
#include "rhi/DeviceSelection.hpp"

#include <map>

#include <fmt/format.h>

namespace ovra::rhi {

namespace {
// With 200'000 from extensions, a discrete GPU reaches 1'200'000 and an integrated one 210'000. A
// missing required extension costs 10'000'000, which neither bonus can make up for.
constexpr int32_t kDiscreteBonus = 1'000'000;
constexpr int32_t kIntegratedBonus = 10'000;
} // namespace

int32_t deviceTypeScore(vk::PhysicalDeviceType type) {
  switch (type) {
  case vk::PhysicalDeviceType::eDiscreteGpu: return kDiscreteBonus;
  case vk::PhysicalDeviceType::eIntegratedGpu: return kIntegratedBonus;
  default: return 0;
  }
}

std::expected<size_t, std::string> chooseDevice(std::span<const DeviceCandidate> candidates) {
  // Ordered by handle value, so the lower handle wins among equal scores.
  std::map<uint64_t, std::pair<int32_t, size_t>> scores;
  std::string descriptions;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const auto& candidate = candidates[i];
    const int32_t score = candidate.extensionScore + deviceTypeScore(candidate.type);
    scores.emplace(candidate.handle, std::pair{score, i});
    if (!descriptions.empty()) {
      descriptions += ", ";
    }
    descriptions += fmt::format("{}[Type={}, Score={}]", candidate.name, vk::to_string(candidate.type), score);
  }
  const std::pair<int32_t, size_t>* best = nullptr;
  for (const auto& [handle, entry] : scores) {
    if (entry.first > 0 && (best == nullptr || entry.first > best->first)) {
      best = &entry;
    }
  }
  if (best == nullptr) {
    return std::unexpected(descriptions);
  }
  // The stored index refers to the caller's span, not to the position in the map.
  return best->second;
}

} // namespace ovra::rhi
