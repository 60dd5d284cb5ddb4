#pragma once
// The device extensions the program asks for, each with a requirement level.
// The context scores every GPU with it, records what the chosen one supports
// and enables the active entries (and chains their feature structures) when
// it creates the logical device.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rhi/Vulkan.hpp"

namespace ovra::rhi {

enum class ExtensionMode : int32_t { Disabled = 0, Optional = 1, Required = 2 };

/// "Disabled", "Optional", "Required" or "unknown".
std::string_view toString(ExtensionMode mode);

class Extension {
public:
  Extension(const char* name, ExtensionMode mode);
  virtual ~Extension() = default;

  const char* getName() const { return mName; }
  ExtensionMode getMode() const { return mMode; }
  bool isSupported() const { return mSupported; }
  bool isActive() const { return mSupported && mMode != ExtensionMode::Disabled; }
  void setSupported(bool supported) { mSupported = supported; }

  /// Attaches a feature structure (not owned) and the callable that fills it
  /// right before it is chained into device creation.
  void setFeatureStruct(VkBaseOutStructure* featureStruct, std::function<void()> initFn = [] {});
  VkBaseOutStructure* getFeatureStruct() const { return mFeatureStruct; }

  /// One line of the support table, the name padded to `width`.
  std::string toString(size_t width) const;

private:
  friend struct Extensions;
  VkBaseOutStructure* mFeatureStruct = nullptr;
  ExtensionMode mMode;
  bool mSupported = false;
  const char* mName;
  std::function<void()> mStructInitFn = [] {};
};

struct Extensions {
  /// Adds a request; a repeated name is ignored with a warning.
  Extensions& add(const char* name, ExtensionMode mode);

  /// Score of a device's extension support: +100 000 per present Required
  /// extension, +10 000 per other present one, -10 000 000 per absent Required.
  int32_t score(vk::PhysicalDevice physicalDevice) const;
  int32_t score(std::span<const vk::ExtensionProperties> available) const;

  void querySupport(vk::PhysicalDevice physicalDevice);
  void querySupport(std::span<const vk::ExtensionProperties> available);

  const std::vector<const char*>& getActiveNames() const { return mActiveNames; }
  const std::vector<std::unique_ptr<Extension>>& getEntries() const { return mEntries; }

  /// Puts the feature structures of active entries in front of the chain.
  void chainFeatures(VkDeviceCreateInfo& createInfo) const;

  /// The support table, one "\t- " line per entry.
  std::string describe() const;

  std::vector<std::unique_ptr<Extension>> mEntries;
  std::set<std::string, std::less<>> mNames;
  std::vector<const char*> mActiveNames;
};

} // namespace ovra::rhi
