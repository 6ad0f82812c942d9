# SPDX-License-Identifier: MIT
# The sources that more than one target compiles, each listed once: the reader's, which the library
# compiles on the C library and the command without it; the command's modules; and the entry of
# the program without the C library.
set(TELEMETRY_READER_SOURCES buffer.cpp error_text.cpp failure.cpp reader.cpp trim.cpp)
list(TRANSFORM TELEMETRY_READER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../machineid/)
set(TELEMETRY_COMMAND_SOURCES output.cpp panic.cpp)
list(TRANSFORM TELEMETRY_COMMAND_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/../telemetry/)
set(TELEMETRY_OWN_ENTRY_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../platform/platform_own_entry.cpp)
cmake_path(NORMAL_PATH TELEMETRY_OWN_ENTRY_SOURCE)
