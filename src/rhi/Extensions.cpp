/*
 * Keeps the list of requested device extensions, rates GPUs by it and prepares device creation.
 * Entries are added first; scoring reads them without changing anything, so several GPUs can be
 * compared. Querying support for the chosen GPU then marks each entry and rebuilds the active
 * names, and chaining the feature structures depends on those marks.
 */
#include "rhi/Extensions.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/color.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/Log.hpp"

namespace ovra::rhi {

namespace {
// Two required extensions and one optional, all present, score 210'000. If one of the required
// ones is absent, the total is -9'890'000, so a single gap outweighs many matches.
constexpr int32_t kRequiredPresent = 100'000;
constexpr int32_t kOtherPresent = 10'000;
constexpr int32_t kRequiredMissing = -10'000'000;

fmt::rgb modeColour(ExtensionMode mode) {
  switch (mode) {
  case ExtensionMode::Disabled: return fmt::rgb(0x808080);
  case ExtensionMode::Optional: return fmt::rgb(0xD3D3D3);
  case ExtensionMode::Required: return fmt::rgb(0x5F9EA0);
  }
  return fmt::rgb(0xFFFFFF);
}

bool offers(std::span<const vk::ExtensionProperties> available, const char* name) {
  return std::ranges::any_of(available, [name](const vk::ExtensionProperties& p) {
    return std::strcmp(p.extensionName.data(), name) == 0;
  });
}
} // namespace

std::string_view toString(ExtensionMode mode) {
  switch (mode) {
  case ExtensionMode::Disabled: return "Disabled";
  case ExtensionMode::Optional: return "Optional";
  case ExtensionMode::Required: return "Required";
  }
  return "unknown";
}

Extension::Extension(const char* name, ExtensionMode mode) : mMode(mode), mName(name) {}

// Only the pointer is kept, so the structure must outlive the call to chainFeatures(), and the
// device creation that reads the chain after it.
void Extension::setFeatureStruct(VkBaseOutStructure* featureStruct, std::function<void()> initFn) {
  mFeatureStruct = featureStruct;
  mStructInitFn = std::move(initFn);
}

std::string Extension::toString(size_t width) const {
  const auto yes = mSupported ? fmt::fg(kYesColour) : fmt::fg(kErrorColour);
  const auto active = isActive() ? fmt::fg(kYesColour) : fmt::fg(kErrorColour);
  return fmt::format("{:<{}} [Supported={:<3} | {} | {:>8}]", mName, width,
                     fmt::styled(mSupported ? "Yes" : "No", yes),
                     fmt::styled(rhi::toString(mMode), fmt::fg(modeColour(mMode))),
                     fmt::styled(isActive() ? "Active" : "Inactive", active));
}

Extensions& Extensions::add(const char* name, ExtensionMode mode) {
  // The set holds its own copy of the name to detect repeats, while the entry keeps the caller's
  // pointer. That text must therefore stay valid as long as the entry does; a string literal does.
  if (!mNames.emplace(name).second) {
    spdlog::warn("An extension by the name [{}] was already added!", name);
    return *this;
  }
  mEntries.push_back(std::make_unique<Extension>(name, mode));
  return *this;
}

int32_t Extensions::score(vk::PhysicalDevice physicalDevice) const {
  const auto available = physicalDevice.enumerateDeviceExtensionProperties();
  return score(available);
}

int32_t Extensions::score(std::span<const vk::ExtensionProperties> available) const {
  int32_t total = 0;
  for (const auto& entry : mEntries) {
    const bool required = entry->mMode == ExtensionMode::Required;
    if (offers(available, entry->mName)) {
      total += required ? kRequiredPresent : kOtherPresent;
    } else if (required) {
      total += kRequiredMissing;
    }
  }
  return total;
}

void Extensions::querySupport(vk::PhysicalDevice physicalDevice) {
  const auto available = physicalDevice.enumerateDeviceExtensionProperties();
  querySupport(available);
}

void Extensions::querySupport(std::span<const vk::ExtensionProperties> available) {
  // Starting from an empty list lets the query be repeated, for instance for another GPU, without
  // leaving names from the previous one.
  mActiveNames.clear();
  for (auto& entry : mEntries) {
    entry->mSupported = offers(available, entry->mName);
    if (entry->isActive()) {
      mActiveNames.push_back(entry->mName);
    }
  }
}

void Extensions::chainFeatures(VkDeviceCreateInfo& createInfo) const {
  for (const auto& entry : mEntries) {
    if (entry->mFeatureStruct == nullptr || !entry->isActive()) {
      continue;
    }
    // The callable runs before the link is set, as it may overwrite the whole structure, pNext
    // included. With active entries A and B, the finished chain reads B, A, then whatever
    // createInfo pointed to before.
    entry->mStructInitFn();
    entry->mFeatureStruct->pNext = static_cast<VkBaseOutStructure*>(const_cast<void*>(createInfo.pNext));
    createInfo.pNext = entry->mFeatureStruct;
  }
}

std::string Extensions::describe() const {
  size_t width = 0;
  for (const auto& entry : mEntries) {
    // The longest name sets the column width, so a first pass is needed before any line can be
    // formatted.
    width = std::max(width, std::strlen(entry->mName));
  }
  std::string table;
  for (const auto& entry : mEntries) {
    if (!table.empty()) {
      table += '\n';
    }
    table += "\t- " + entry->toString(width);
  }
  return table;
}

} // namespace ovra::rhi
