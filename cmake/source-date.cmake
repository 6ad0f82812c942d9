# SPDX-License-Identifier: MIT
# The one date that what is built carries (the manual pages'): SOURCE_DATE_EPOCH when the builder
# sets it, as package builders do; otherwise the date of the release in the changelog, which the
# source itself carries (cmake/release-date.sh reads it). A clone or a tarball, with git or
# without, built afresh or again after a commit, gives the same bytes. The changelog's version is
# checked against the project's here too.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_lines LIMIT_COUNT 1)
list(GET changelog_lines 0 release)
if(NOT release MATCHES "^[a-z0-9.+-]+ \\(([^)-]+)(-[^)]*)?\\) ")
  message(FATAL_ERROR "${changelog} does not begin with an entry: ${release}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${changelog} is for version ${CMAKE_MATCH_1}, the project for ${PROJECT_VERSION}")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TELEMETRY_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cmake/release-date.sh ${changelog}
                  OUTPUT_VARIABLE TELEMETRY_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${changelog}: the first entry's trailer gives no date")
  endif()
endif()
if(NOT TELEMETRY_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${TELEMETRY_SOURCE_DATE_EPOCH}")
endif()
# string(TIMESTAMP) reads it from the environment, which is left as it was after: unset where it
# was, for a compiler that reads it (clang from 16 on refuses an empty one).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP TELEMETRY_DATE "%Y-%m-%d" UTC)
else()
  set(ENV{SOURCE_DATE_EPOCH} ${TELEMETRY_SOURCE_DATE_EPOCH})
  string(TIMESTAMP TELEMETRY_DATE "%Y-%m-%d" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
