# Installing the game, and its Debian package (CPack).
#
# The program goes to bin/ and its data to share/tarvik-dash/: the installed
# program finds its assets from its own place (base/PlayerFolders.hpp,
# findProgramLayout), so the two folder names are fixed here rather than
# taken from GNUInstallDirs, whose choices the program could not know.

install(TARGETS tarvik-dash RUNTIME DESTINATION bin)
install(DIRECTORY ${TARVIK_ASSETS} DESTINATION share/tarvik-dash)
install(FILES ${CMAKE_SOURCE_DIR}/dist/tarvik-dash.desktop DESTINATION share/applications)
if(TARVIK_ICON)
  install(FILES ${TARVIK_ICON} DESTINATION share/icons/hicolor/256x256/apps)
endif()

# The Debian package holds the same install under /usr (tools/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik-dash)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "Tarvik Dash developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small real-time 3D driving game")
set(CPACK_PACKAGE_DESCRIPTION "Race a small car round a course of checkpoints against the clock and the \
ghost of your best run. Drawn with Vulkan; runs on Mesa's software driver where there is no GPU.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvik Dash developers <tarvik-dash@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program is linked with, as Debian 13 names them. With
# dpkg-shlibdeps at hand CPack works them out (with their versions) instead;
# the build root has no dpkg-dev, so the list below is what it ships with,
# and the package test checks it against the program's own needs.
find_program(TARVIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARVIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libsdl3-0, libvulkan1, libshaderc1, libspdlog1.15, libfmt10")
endif()
# A Vulkan driver: Mesa's (lavapipe among them) or any other.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mesa-vulkan-drivers | vulkan-icd")
include(CPack)
