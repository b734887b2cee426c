# Installation: the programs, the library with its platform layer and headers,
# a CMake package, a pkg-config file and the manual pages.
#
# The version is the one in project(); the package version file and the
# pkg-config file are generated from it.
include(CMakePackageConfigHelpers)

set(CONSOLE_RT_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/console_rt)
set(CONSOLE_RT_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The programs, each with its manual page (on Windows the README.txt of
# cmake/windows-package.cmake takes their place, in Windows' own terms).
foreach(program ${CONSOLE_RT_PROGRAMS})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    install(FILES man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# console_rt needs the platform layer at link time. Installed, the layer is
# libconsole_rt_dos.a (console_rt::dos), and console_rt::console_rt pulls it in
# after itself. In the build tree nothing changes: there each executable picks
# its platform layer (the programs dos_posix or dos_win32, the unit tests the
# test double).
set_target_properties(${CONSOLE_RT_PLATFORM} PROPERTIES OUTPUT_NAME console_rt_dos EXPORT_NAME dos)
target_link_libraries(console_rt INTERFACE "$<INSTALL_INTERFACE:console_rt::dos>")
# A consumer's main block keeps one code location per check site, as the
# programs' do: a consumer gets the options from the package by its compiler
# (under clang the entries' declarations do the rest), and from the pkg-config
# file those of the library's compiler.
target_compile_options(console_rt INTERFACE
  "$<INSTALL_INTERFACE:${CONSOLE_RT_CALL_SITE_OPTIONS}>"
  "$<INSTALL_INTERFACE:$<$<CXX_COMPILER_ID:GNU>:${CONSOLE_RT_GNU_CALL_SITE_OPTIONS}>>")
set(options ${CONSOLE_RT_CALL_SITE_OPTIONS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND options ${CONSOLE_RT_GNU_CALL_SITE_OPTIONS})
endif()
list(JOIN options " " options)
set(CONSOLE_RT_PC_CFLAGS " ${options}")
# The headers use C++20 (consteval, defaulted comparisons).
target_compile_features(console_rt INTERFACE cxx_std_20)
target_compile_features(${CONSOLE_RT_PLATFORM} INTERFACE cxx_std_20)

install(TARGETS console_rt ${CONSOLE_RT_PLATFORM} EXPORT console_rtTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/console_rt)

# Public headers, kept in their directories: they include each other as
# "rt/...", "real6/..." and "dos/...".
foreach(dir rt real6 real6/detail dos)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  if(headers)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/console_rt/${dir})
  endif()
endforeach()

# The CMake package: find_package(console_rt) gives console_rt::console_rt.
install(EXPORT console_rtTargets NAMESPACE console_rt:: DESTINATION ${CONSOLE_RT_CMAKEDIR})
configure_package_config_file(cmake/console_rtConfig.cmake.in
  ${PROJECT_BINARY_DIR}/console_rtConfig.cmake
  INSTALL_DESTINATION ${CONSOLE_RT_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/console_rtConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/console_rtConfig.cmake
  ${PROJECT_BINARY_DIR}/console_rtConfigVersion.cmake
  DESTINATION ${CONSOLE_RT_CMAKEDIR})

# The pkg-config file finds its prefix from its own place, so that it stays
# right under `cmake --install --prefix`.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(CONSOLE_RT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CONSOLE_RT_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(CONSOLE_RT_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH up /root/${CONSOLE_RT_PKGCONFIGDIR} /root)
  set(CONSOLE_RT_PC_PREFIX "\${pcfiledir}/${up}")
  set(CONSOLE_RT_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(CONSOLE_RT_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/console_rt.pc.in ${PROJECT_BINARY_DIR}/console_rt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/console_rt.pc DESTINATION ${CONSOLE_RT_PKGCONFIGDIR})

if(NOT WIN32)
  install(FILES man/console_rt.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
endif()
install(FILES CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Installs into a temporary prefix, builds and runs the example against it and
# lints the manual pages. A sanitizer build's library needs the sanitizer
# run-time in every consumer, so that build skips it.
if(CONSOLE_RT_TESTS AND NOT CONSOLE_RT_SANITIZE AND NOT WIN32)
  add_test(NAME install_check
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check_install.sh ${PROJECT_BINARY_DIR})
  # The example is built with this build's compiler, and run as its tests are.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set_tests_properties(install_check PROPERTIES TIMEOUT 300 LABELS install ENVIRONMENT
    "CXX=${CMAKE_CXX_COMPILER};CONSOLE_RT_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE};CONSOLE_RT_EMULATOR=${emulator};ADDR2LINE=${CMAKE_ADDR2LINE};OBJDUMP=${CMAKE_OBJDUMP}")
endif()
