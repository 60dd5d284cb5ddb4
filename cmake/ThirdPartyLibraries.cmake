# Jolt Physics and Dear ImGui as static libraries, from the sources that
# tools/bootstrap unpacked under TARVIK_THIRDPARTY. Included by the game's
# build when it compiles them itself, and by cmake/thirdparty, the build of
# these two alone that the other builds can link instead (see
# TARVIK_THIRDPARTY_BUILD in ThirdParty.cmake).

# Jolt Physics, always optimised: the physics step is on every frame's path.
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
