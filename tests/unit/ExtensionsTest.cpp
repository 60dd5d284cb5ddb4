/*
 * Tests the list of requested Vulkan extensions from request to device creation. Requests are
 * added with a mode, then either scored against the extensions a device offers or marked as
 * supported by querySupport. After that call the active names, the printed table and the chain of
 * feature structs follow from which entries are both supported and not disabled. Made-up extension
 * properties stand in for a driver.
 */
#include "rhi/Extensions.hpp"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace ovra::rhi {
namespace {

vk::ExtensionProperties property(const char* name) {
  vk::ExtensionProperties p{};
  // Copying at most one byte less than the array holds leaves the last byte of the zeroed array as
  // terminator.
  std::strncpy(p.extensionName.data(), name, VK_MAX_EXTENSION_NAME_SIZE - 1);
  return p;
}

// Strips the terminal colour sequences so the text can be compared.
std::string plain(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      // Stops on the closing 'm', which the outer loop's ++i then steps over. A sequence without
      // one drops the rest of the text.
      while (i < text.size() && text[i] != 'm') {
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST(Extensions, RepeatedNameKeepsTheFirstRequest) {
  Extensions extensions;
  const std::string again = "VK_KHR_swapchain"; // equal text, another string object
  // Names are compared by their text, not by pointer. The second request neither adds an entry nor
  // weakens Required to Optional.
  extensions.add("VK_KHR_swapchain", ExtensionMode::Required).add(again.c_str(), ExtensionMode::Optional);
  ASSERT_EQ(extensions.getEntries().size(), 1u);
  EXPECT_EQ(extensions.getEntries()[0]->getMode(), ExtensionMode::Required);
}

TEST(Extensions, ScoreCountsEachModeFoundAndMissing) {
  struct Case {
    ExtensionMode mode;
    bool present;
    int32_t score;
  };
  // A missing Required extension costs 100 times what a present one earns. The value 7 is no named
  // mode in these cases, yet scores like Optional when present.
  const Case cases[] = {
      {ExtensionMode::Required, true, 100'000},  {ExtensionMode::Required, false, -10'000'000},
      {ExtensionMode::Optional, true, 10'000},   {ExtensionMode::Optional, false, 0},
      {ExtensionMode::Disabled, true, 10'000},   {ExtensionMode::Disabled, false, 0},
      {static_cast<ExtensionMode>(7), true, 10'000},
  };
  for (const auto& c : cases) {
    Extensions extensions;
    extensions.add("VK_EXT_wanted", c.mode);
    // An unrelated extension is on offer each time, so an entry can score as present only by its
    // name.
    std::vector<vk::ExtensionProperties> available{property("VK_KHR_other")};
    if (c.present) {
      available.push_back(property("VK_EXT_wanted"));
    }
    EXPECT_EQ(extensions.score(available), c.score) << toString(c.mode) << " present=" << c.present;
  }
  EXPECT_EQ(Extensions{}.score(std::vector<vk::ExtensionProperties>{}), 0);
}

TEST(Extensions, SupportTableAndActiveNames) {
  Extensions extensions;
  extensions.add("VK_KHR_swapchain", ExtensionMode::Required)
      .add("VK_EXT_disabled_one", ExtensionMode::Disabled)
      .add("VK_EXT_opt", ExtensionMode::Optional);
  // One entry is available but disabled and another is wanted but not available; both must end up
  // inactive.
  const std::vector available{property("VK_KHR_swapchain"), property("VK_EXT_disabled_one")};
  extensions.querySupport(available);

  ASSERT_EQ(extensions.getActiveNames().size(), 1u);
  EXPECT_STREQ(extensions.getActiveNames()[0], "VK_KHR_swapchain");
  // Names are padded to the longest, here 19 characters, and the last row has no line break after
  // it.
  EXPECT_EQ(plain(extensions.describe()),
            "\t- VK_KHR_swapchain    [Supported=Yes | Required |   Active]\n"
            "\t- VK_EXT_disabled_one [Supported=Yes | Disabled | Inactive]\n"
            "\t- VK_EXT_opt          [Supported=No  | Optional | Inactive]");
  EXPECT_EQ(Extensions{}.describe(), "");
}

TEST(Extensions, FeatureStructsOfActiveEntriesGoInFrontOfTheChain) {
  Extensions extensions;
  extensions.add("VK_A", ExtensionMode::Optional).add("VK_B", ExtensionMode::Optional).add("VK_C", ExtensionMode::Optional);
  VkBaseOutStructure a{}, b{}, c{}, core{};
  int initialised = 0;
  extensions.getEntries()[0]->setFeatureStruct(&a, [&] { ++initialised; });
  // VK_B is not offered below, so this callback must not run and b must stay out of the chain.
  extensions.getEntries()[1]->setFeatureStruct(&b, [&] { ++initialised; });
  extensions.getEntries()[2]->setFeatureStruct(&c, [&] { ++initialised; });
  extensions.querySupport(std::vector{property("VK_A"), property("VK_C")});

  VkDeviceCreateInfo info{};
  // A struct already in the chain must survive. VK_A goes in front of core, then VK_C in front of
  // that, giving c, a, core.
  info.pNext = &core;
  extensions.chainFeatures(info);
  EXPECT_EQ(initialised, 2);
  EXPECT_EQ(info.pNext, &c); // the last qualifying entry comes first
  EXPECT_EQ(c.pNext, &a);
  EXPECT_EQ(a.pNext, &core);
}

} // namespace
} // namespace ovra::rhi
