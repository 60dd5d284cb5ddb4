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

# Jolt Physics and Dear ImGui: compiled in this build, or linked from a build
# of cmake/thirdparty when TARVIK_THIRDPARTY_BUILD names its folder (tools/build
# sets it up and passes it, so that the regular, sanitizer and benchmark builds
# share one compilation of them). The fuzzing build instruments Jolt, so it
# always compiles its own.
set(TARVIK_THIRDPARTY_BUILD "" CACHE PATH
    "Build folder of cmake/thirdparty whose Jolt and Dear ImGui to link; empty: compile them here")
if(TARVIK_THIRDPARTY_BUILD AND NOT TARVIK_FUZZ)
  find_package(Threads REQUIRED)
  foreach(library jolt imgui)
    if(NOT EXISTS ${TARVIK_THIRDPARTY_BUILD}/lib${library}.a)
      message(FATAL_ERROR "${TARVIK_THIRDPARTY_BUILD}/lib${library}.a is missing: build cmake/thirdparty there first")
    endif()
    add_library(${library} STATIC IMPORTED GLOBAL)
    set_target_properties(${library} PROPERTIES IMPORTED_LOCATION ${TARVIK_THIRDPARTY_BUILD}/lib${library}.a)
  endforeach()
  set(JOLT_DIR ${TARVIK_THIRDPARTY}/godot/thirdparty/jolt_physics)
  set(IMGUI_DIR ${TARVIK_THIRDPARTY}/imgui)
  set_target_properties(jolt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${JOLT_DIR}
    INTERFACE_LINK_LIBRARIES Threads::Threads)
  set_target_properties(imgui PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${IMGUI_DIR};${IMGUI_DIR}/backends"
    INTERFACE_LINK_LIBRARIES "SDL3::SDL3;Vulkan::Vulkan")
else()
  include(${CMAKE_CURRENT_LIST_DIR}/ThirdPartyLibraries.cmake)
endif()

# Header-only pieces: stb alone (the headless library decodes images with
# it), and with it cgltf and the Vulkan Memory Allocator.
add_library(tarvik_stb INTERFACE)
target_include_directories(tarvik_stb SYSTEM INTERFACE /usr/include/stb)
add_library(tarvik_thirdparty INTERFACE)
target_include_directories(tarvik_thirdparty SYSTEM INTERFACE ${TARVIK_THIRDPARTY}/raylib/src/external)
target_link_libraries(tarvik_thirdparty INTERFACE tarvik_stb)
