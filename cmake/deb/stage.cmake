# Run by cpack (CPACK_PRE_BUILD_SCRIPTS of cmake/deb-package.cmake) on the
# staging directory, before the package is made from it: the manual pages
# and CHANGELOG.md gzipped, and the copyright file and the changelog of the
# package's version (cmake/deb/project-config.cmake) in share/doc/console-rt/.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
set(src ${CPACK_CONSOLE_RT_SOURCE_DIR})

# gzip -9n: no name or time stamp inside (the files' own times are
# SOURCE_DATE_EPOCH's in the package).
function(gzip file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

file(GLOB pages ${usr}/share/man/man[1-9]/*.[1-9])
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${usr}/share/man")
endif()
foreach(page ${pages})
  gzip(${page})
endforeach()
# Debian compresses documents over 4 kB.
gzip(${doc}/CHANGELOG.md)

file(COPY ${src}/cmake/deb/copyright DESTINATION ${doc})
find_program(PYTHON3 python3 REQUIRED)
execute_process(
  COMMAND ${PYTHON3} ${src}/cmake/deb/changelog.py changelog ${src}/CHANGELOG.md ${CPACK_PACKAGE_NAME}
    ${CPACK_DEBIAN_PACKAGE_MAINTAINER} ${CPACK_PACKAGE_VERSION} $ENV{SOURCE_DATE_EPOCH}
  OUTPUT_FILE ${doc}/changelog RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the Debian changelog could not be written from CHANGELOG.md")
endif()
gzip(${doc}/changelog)
