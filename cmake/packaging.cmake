# SPDX-License-Identifier: MIT
# The packages: the command (telemetry), its debug information (telemetry-dbgsym) and the library
# (libmachineid-dev) as Debian packages, and the command as an RPM; and what each carries beside
# the build, a copyright file and a changelog.

set(TELEMETRY_MAINTAINER "The telemetry maintainers <maintainers@telemetry.invalid>" CACHE STRING
    "Who maintains the packages, as \"Name <address>\": a product that ships them names its own")

# The copyright file in Debian's machine-readable form, made from LICENSE, whose terms stay the
# one copy: each line indented by a space, each blank line a lone dot.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" copyright_line "${license}")
set(holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n+" "" terms "${license}")
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: MIT

License: MIT
 ${terms}
")
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
telemetry_gzip(${PROJECT_BINARY_DIR}/packaging/changelog telemetry_changelog)

# Each package its own copy of both, in its own folder of documentation.
foreach(package_and_component IN ITEMS "telemetry;command" "telemetry-dbgsym;debug" "libmachineid-dev;development")
  list(GET package_and_component 0 package)
  list(GET package_and_component 1 component)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES packaging/telemetry.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME telemetry COMPONENT command)

set(CPACK_PACKAGE_NAME telemetry)
set(CPACK_PACKAGE_VENDOR "The telemetry authors")
set(CPACK_PACKAGE_CONTACT "${TELEMETRY_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF)  # the command is installed stripped, its debug information apart
set(CPACK_COMPONENTS_ALL command debug development)
# For each generator, the components it packages and the time its files carry.
configure_file(cmake/cpack-options.cmake.in ${PROJECT_BINARY_DIR}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)

# The packages are for the machine the build is for, which need not be the machine that builds it.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
if(processor MATCHES "^(x86_64|amd64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
elseif(processor MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${processor})
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${processor})
endif()

set(command_summary "print the identifier of this machine")
set(command_description "telemetry prints the machine identifier from /var/lib/dbus/machine-id, or from
/etc/machine-id when the first cannot be read, without the white space around
it, as one line. It is one static executable, which depends on nothing.")

# Debian: a package for each component, whose description's first line is its synopsis. The
# command is static, so its package depends on nothing.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME telemetry)
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_COMMAND_DESCRIPTION "${command_summary}\n${command_description}")
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME telemetry-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "telemetry (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "debug symbols for telemetry
The debug information of the telemetry command, found by its build ID: with it,
addr2line and gdb turn the addresses of the command's stack dump into functions
and lines.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libmachineid-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "read the identifier of this machine from C and C++ programs
The machineid library reads the machine identifier as the telemetry command
does, for C and C++ programs, and derives app-specific identifiers from it.
This package holds its header, its static archive, its CMake package and its
pkg-config file.")

# RPM: the command alone (cpack-options.cmake), built at the one time. Being static, it requires
# nothing; rpm would read the hash table of its self-relocation as a need of a dynamic loader. It
# owns none of the system's folders, and Debian's lintian overrides are no part of it.
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_RPM_PACKAGE_AUTOREQ no)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/lintian /usr/share/lintian/overrides)
set(CPACK_RPM_COMMAND_USER_FILELIST "%exclude /usr/share/lintian/overrides/telemetry")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_COMMAND_PACKAGE_NAME telemetry)
set(CPACK_RPM_COMMAND_PACKAGE_SUMMARY "${command_summary}")
set(CPACK_RPM_COMMAND_PACKAGE_DESCRIPTION "${command_description}")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
include(CPack)
