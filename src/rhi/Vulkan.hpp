#pragma once
// Every file that talks to Vulkan includes this: Vulkan-Hpp with the dynamic
// dispatcher, filled from the loader at run time by the VulkanContext.

#ifndef VULKAN_HPP_DISPATCH_LOADER_DYNAMIC
#define VULKAN_HPP_DISPATCH_LOADER_DYNAMIC 1
#endif
#ifndef VULKAN_HPP_NO_CONSTRUCTORS
#define VULKAN_HPP_NO_CONSTRUCTORS
#endif
#include <vulkan/vulkan.hpp>

#include <vk_mem_alloc.h>
