# SPDX-License-Identifier: MIT
# The one time that everything built carries (the manual page, the changelog, the packages' files):
# SOURCE_DATE_EPOCH when the builder sets it, else the time of the last commit, else a fixed time,
# so that two builds of one commit give the same bytes wherever they are made.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TELEMETRY_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(TELEMETRY_SOURCE_DATE_EPOCH 1797724800)  # 2026-12-20, for a tree outside git
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND commit_time MATCHES "^[0-9]+$")
      set(TELEMETRY_SOURCE_DATE_EPOCH ${commit_time})
    endif()
  endif()
endif()
# string(TIMESTAMP) reads it from the environment.
set(ENV{SOURCE_DATE_EPOCH} ${TELEMETRY_SOURCE_DATE_EPOCH})
string(TIMESTAMP TELEMETRY_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TELEMETRY_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
