# The Windows zip: the three programs, the library with its platform layer and
# headers, and a short README (cpack -G ZIP, or the package preset).
install(FILES cmake/README-windows.txt DESTINATION . RENAME README.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME console_rt)
set(CPACK_PACKAGE_FILE_NAME console_rt-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
