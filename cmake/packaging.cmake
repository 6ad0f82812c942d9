# Installation of the CMake package for the library, and the Debian package of the command.
include(CMakePackageConfigHelpers)

set(machineid_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/machineid)
install(EXPORT machineid-targets NAMESPACE machineid:: DESTINATION ${machineid_cmake_dir} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/machineid-config.cmake.in
  ${PROJECT_BINARY_DIR}/machineid-config.cmake INSTALL_DESTINATION ${machineid_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/machineid-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/machineid-config.cmake ${PROJECT_BINARY_DIR}/machineid-config-version.cmake
  DESTINATION ${machineid_cmake_dir} COMPONENT development)

# The package holds the command and its manual page. The executable is static, so it depends on
# nothing.
set(CPACK_PACKAGE_NAME telemetry)
set(CPACK_PACKAGE_VENDOR "The telemetry maintainers")
set(CPACK_PACKAGE_CONTACT "The telemetry maintainers <telemetry@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the identifier of this machine")
set(CPACK_PACKAGE_DESCRIPTION
  "telemetry prints the machine identifier from /var/lib/dbus/machine-id, or /etc/machine-id,\n\
without its surrounding white space, as one line. It is one static executable.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};telemetry;command;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
include(CPack)
