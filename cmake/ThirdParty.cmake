# Third-party libraries. Packaged ones come from the build root; Jolt Physics,
# Dear ImGui and cgltf are unpacked from Debian source packages by
# tools/bootstrap under TARVIK_THIRDPARTY.
set(TARVIK_THIRDPARTY /opt/thirdparty CACHE PATH "Unpacked third-party sources")
set(TARVIK_UI_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH
    "Monospace TrueType font installed as the UI font")

find_package(PkgConfig REQUIRED)
find_package(Vulkan REQUIRED)
find_package(SDL3 REQUIRED CONFIG)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
pkg_check_modules(shaderc REQUIRED IMPORTED_TARGET shaderc)

# Jolt Physics, always optimised: the physics step is on every frame's path.
# The JPH_* defines are PUBLIC so that the library and its clients agree.
set(JOLT_DIR ${TARVIK_THIRDPARTY}/godot/thirdparty/jolt_physics)
file(GLOB_RECURSE JOLT_SOURCES CONFIGURE_DEPENDS ${JOLT_DIR}/Jolt/*.cpp)
add_library(jolt STATIC ${JOLT_SOURCES})
target_include_directories(jolt SYSTEM PUBLIC ${JOLT_DIR})
# No JPH_* option is set: the library and its clients both build with Jolt's
# defaults (no debug renderer, no profiler, no object streams).
target_compile_options(jolt PRIVATE -O2 -w)
find_package(Threads REQUIRED)
target_link_libraries(jolt PUBLIC Threads::Threads)

# Dear ImGui core with its SDL3 and Vulkan back ends.
set(IMGUI_DIR ${TARVIK_THIRDPARTY}/imgui)
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/imgui_demo.cpp
  ${IMGUI_DIR}/backends/imgui_impl_sdl3.cpp ${IMGUI_DIR}/backends/imgui_impl_vulkan.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends)
target_compile_options(imgui PRIVATE -w)
target_link_libraries(imgui PUBLIC SDL3::SDL3 Vulkan::Vulkan)

# Header-only pieces: cgltf, stb and the Vulkan Memory Allocator.
add_library(tarvik_thirdparty INTERFACE)
target_include_directories(tarvik_thirdparty SYSTEM INTERFACE
  ${TARVIK_THIRDPARTY}/raylib/src/external /usr/include/stb)
