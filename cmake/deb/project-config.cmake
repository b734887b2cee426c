# Read by cpack before it makes the package (CPACK_PROJECT_CONFIG_FILE of
# cmake/deb-package.cmake), so that the package is the same bytes from the
# same source on every run:
#   - SOURCE_DATE_EPOCH, the time that cpack gives every file of the package,
#     is the time of the last commit (or as the environment sets it; outside
#     git, the day of the newest release of CHANGELOG.md);
#   - the version is the project's, or with unreleased changes in CHANGELOG.md
#     a snapshot's after it, 1.0.0+git<date>.<time> of that same time
#     (cmake/deb/changelog.py).
set(src ${CPACK_CONSOLE_RT_SOURCE_DIR})
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${src} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(epoch "")
    endif()
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch -)
endif()
find_program(PYTHON3 python3 REQUIRED)
execute_process(
  COMMAND ${PYTHON3} ${src}/cmake/deb/changelog.py version ${src}/CHANGELOG.md ${CPACK_PACKAGE_VERSION} ${epoch}
  OUTPUT_VARIABLE version_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT version_epoch MATCHES "^([^ ]+) ([0-9]+)$")
  message(FATAL_ERROR "the package's version could not be had from CHANGELOG.md")
endif()
set(CPACK_PACKAGE_VERSION ${CMAKE_MATCH_1})
set(ENV{SOURCE_DATE_EPOCH} ${CMAKE_MATCH_2})
