# SPDX-License-Identifier: MIT
# The Debian package of the command. It holds the command and its manual page; the executable is
# static, so it depends on nothing.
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
# The package is for the machine the build is for, which need not be the machine that builds it.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
if(processor MATCHES "^(x86_64|amd64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(processor MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
elseif(processor MATCHES "^i[3-6]86$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${processor})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
include(CPack)
