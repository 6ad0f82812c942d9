# SPDX-License-Identifier: MIT
# Splits EXECUTABLE in two for installing: STRIPPED, without its symbols, its debug information or
# the compiler's .comment, but with its GNU build ID; and that debug information, under DEBUG_DIR
# as .build-id/XX/YYYY.debug (XX the build ID's first two digits, YYYY the rest), the path at which
# debuggers and addr2line look for it.
execute_process(COMMAND ${READELF} --notes --wide ${EXECUTABLE} OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f]+)")
  message(FATAL_ERROR "${EXECUTABLE} has no GNU build ID to find its debug information by")
endif()
string(SUBSTRING ${CMAKE_MATCH_1} 0 2 head)
string(SUBSTRING ${CMAKE_MATCH_1} 2 -1 rest)
file(REMOVE_RECURSE ${DEBUG_DIR})
file(MAKE_DIRECTORY ${DEBUG_DIR}/.build-id/${head})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug --remove-section=.comment ${EXECUTABLE}
                        ${DEBUG_DIR}/.build-id/${head}/${rest}.debug
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --strip-all --remove-section=.comment ${EXECUTABLE} ${STRIPPED}
                COMMAND_ERROR_IS_FATAL ANY)
