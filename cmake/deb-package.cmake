# The Debian package, console-rt_<version>_<arch>.deb: the programs, the
# library with its platform layer, headers, CMake package and pkg-config file,
# and the manual pages, under /usr as Debian lays them out (bin/,
# lib/<multiarch>/, include/, share/man/ with the pages gzipped), with a
# machine-readable copyright file, a changelog and CHANGELOG.md gzipped in
# share/doc/console-rt/.
#
# The lib/<multiarch> directory comes from GNUInstallDirs, which gives it only
# to a build configured for the /usr prefix: the deb preset is one, and
#   cmake --workflow --preset deb
# builds it and writes build/deb/console-rt_<version>_<arch>.deb.
# tests/install/check_deb.sh checks the package.
#
# Its version is the project's, or after it a snapshot's (1.0.0+git<date>.<time>)
# while CHANGELOG.md lists unreleased changes; cmake/deb/project-config.cmake
# gives the package the last commit's time, and CMakeLists.txt keeps the
# source and build paths out of the debug information, so that one source
# makes the same package.
#
# It is a package of this machine's architecture, for /usr: a cross build or
# another prefix is refused here rather than packaged under a wrong label or
# in a place that Debian leaves to the local administrator.
if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "CONSOLE_RT_DEB: the Debian package is made by a native build only "
    "(cross compiling for ${CMAKE_SYSTEM_PROCESSOR}); build it on the target architecture")
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR NOT CMAKE_INSTALL_DOCDIR STREQUAL "share/doc/console-rt")
  message(FATAL_ERROR "CONSOLE_RT_DEB: the Debian package needs CMAKE_INSTALL_PREFIX=/usr and "
    "CMAKE_INSTALL_DOCDIR=share/doc/console-rt (it has ${CMAKE_INSTALL_PREFIX} and "
    "${CMAKE_INSTALL_DOCDIR}); the deb preset sets both: cmake --workflow --preset deb")
endif()
set(CONSOLE_RT_DEB_MAINTAINER "console_rt developers <maintainers@console-rt.invalid>"
  CACHE STRING "The Maintainer of the Debian package, Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME console-rt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CONSOLE_RT_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "console run-time library in integer arithmetic, with three dialogue programs")
set(CPACK_PACKAGE_DESCRIPTION
  "console_rt is a static C++20 library for console programs: a program frame
with one termination sequence and run-time error reports whose locations lead
to source lines, buffered text streams over the standard handles and named
files, decimal and hexadecimal integer text, and six-byte reals computed in
integer arithmetic alone.

The package holds the library with its headers, a CMake package and a
pkg-config file, and three small interactive programs on it (elapsed, circle,
scholarship), which hold a dialogue in Russian in code page 866.")
# The Depends field from the programs' libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships programs stripped; the static libraries keep their symbols.
set(CPACK_STRIP_FILES ON)
# Gzips the manual pages and CHANGELOG.md and adds the copyright file and the changelog, in the
# staging directory that the package is made from.
set(CPACK_CONSOLE_RT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/deb/project-config.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb/stage.cmake)
include(CPack)
