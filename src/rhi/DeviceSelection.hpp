#pragma once
// Choosing the GPU: extension score plus a bonus by device type. Kept apart
// from the Vulkan calls so the rule can be checked with plain inputs.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

struct DeviceCandidate {
  uint64_t handle = 0; ///< handle value; ties go to the lower one
  std::string name;
  vk::PhysicalDeviceType type = vk::PhysicalDeviceType::eOther;
  int32_t extensionScore = 0; ///< Extensions::score of the device
};

/// Bonus for the device type: discrete 1 000 000, integrated 10 000, else 0.
int32_t deviceTypeScore(vk::PhysicalDeviceType type);

/// Index of the best-scoring candidate, or the list of all candidates
/// ("name[Type=.., Score=..]", joined by ", ") when none scores above 0.
std::expected<size_t, std::string> chooseDevice(std::span<const DeviceCandidate> candidates);

} // namespace ovra::rhi
