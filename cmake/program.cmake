# SPDX-License-Identifier: MIT
# Which program the command is: its own entry and system calls where it has them (x86-64 and
# aarch64 Linux, with g++ or clang), on the C library everywhere else and wherever the C library is
# asked for.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND (TELEMETRY_X86_64 OR TELEMETRY_AARCH64)
   AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(own_entry_available ON)
else()
  set(own_entry_available OFF)
endif()

if(TELEMETRY_SANITIZE)
  set(hosted_because "the sanitizers need the C library")
elseif(TELEMETRY_FUZZ)
  set(hosted_because "the fuzzer needs the C library")
elseif(TELEMETRY_HOSTED)
  set(hosted_because "TELEMETRY_HOSTED asks for it")
elseif(NOT own_entry_available)
  set(hosted_because "its own entry is for x86-64 and aarch64 Linux with g++ or clang, and this is ${CMAKE_SYSTEM_PROCESSOR} ${CMAKE_SYSTEM_NAME} with ${CMAKE_CXX_COMPILER_ID}")
else()
  set(hosted_because "")
endif()

# Cached, so that a test tree can tell which program another build folder holds.
if(hosted_because)
  set(TELEMETRY_OWN_ENTRY OFF CACHE INTERNAL "The command has its own entry and system calls")
  message(STATUS "telemetry: building the program on the C library (${hosted_because})")
else()
  set(TELEMETRY_OWN_ENTRY ON CACHE INTERNAL "The command has its own entry and system calls")
  message(STATUS "telemetry: building the program with its own entry and system calls (no C library)")
endif()
