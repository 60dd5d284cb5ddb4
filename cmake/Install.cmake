# Installing the game, and its Debian package (CPack).
#
# The program goes to games/, where Debian's games section has it (Debian's
# users have /usr/games in their PATH), and its data to share/tarvik-dash/:
# the installed program finds its assets from its own place
# (base/PlayerFolders.hpp, findProgramLayout: share/ beside its folder), so
# the folder names are fixed here rather than taken from GNUInstallDirs, whose
# choices the program could not know.

install(TARGETS tarvik-dash RUNTIME DESTINATION games)
install(DIRECTORY ${TARVIK_ASSETS} DESTINATION share/tarvik-dash)
install(FILES ${CMAKE_SOURCE_DIR}/dist/tarvik-dash.desktop DESTINATION share/applications)
if(TARVIK_ICONS)
  install(DIRECTORY ${TARVIK_ICONS}/ DESTINATION share/icons/hicolor)
endif()

# What a distribution wants beside the program: the AppStream metadata that
# software centres list it by, the manual page, the copyright and the
# changelog. The release they name is the project's version and
# TARVIK_RELEASE_DATE (CMakeLists.txt).
set(TARVIK_APP_ID org.example.tarvik_dash)
set(TARVIK_DIST ${CMAKE_BINARY_DIR}/dist)
configure_file(${CMAKE_SOURCE_DIR}/dist/metainfo.xml.in ${TARVIK_DIST}/${TARVIK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${TARVIK_DIST}/${TARVIK_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# A Debian changelog's date carries the day of the week.
execute_process(COMMAND date -u -R -d ${TARVIK_RELEASE_DATE} OUTPUT_VARIABLE TARVIK_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.in ${TARVIK_DIST}/changelog @ONLY)

# The manual page, tarvik-dash(6), from the description of the command line
# that --help prints (app/CommandLine.cpp). Debian keeps manual pages and
# changelogs compressed, with no time stamp inside.
add_executable(manpage ${CMAKE_SOURCE_DIR}/tools/manpage/main.cpp)
target_compile_options(manpage PRIVATE -Wall -Wextra)
target_link_libraries(manpage PRIVATE tarvik)
add_custom_command(
  OUTPUT ${TARVIK_DIST}/tarvik-dash.6.gz
  COMMAND manpage ${PROJECT_VERSION} ${TARVIK_DIST}/tarvik-dash.6
  COMMAND gzip -9nf ${TARVIK_DIST}/tarvik-dash.6
  DEPENDS manpage
  COMMENT "Writing the manual page")
add_custom_command(
  OUTPUT ${TARVIK_DIST}/changelog.gz
  COMMAND gzip -9nkf ${TARVIK_DIST}/changelog
  DEPENDS ${TARVIK_DIST}/changelog)
add_custom_target(dist-files ALL DEPENDS ${TARVIK_DIST}/tarvik-dash.6.gz ${TARVIK_DIST}/changelog.gz)
install(FILES ${TARVIK_DIST}/tarvik-dash.6.gz DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${TARVIK_DIST}/changelog.gz DESTINATION share/doc/tarvik-dash)

# The Debian package holds the same install under /usr (tools/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik-dash)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tarvik Dash developers")
# The synopsis, then the extended description in lines shorter than 80
# characters, as Debian's policy has them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small real-time 3D time-trial driving game")
set(CPACK_PACKAGE_DESCRIPTION "Race a small car round a course of checkpoints against the clock and the
ghost of your best run, over hilly country, on five courses. Each best run is
kept as the inputs that drove it and proved by its replay.

Drawn with Vulkan; runs on Mesa's software driver where there is no GPU.")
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
