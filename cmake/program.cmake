# SPDX-License-Identifier: MIT
# Which program the command is: its own entry and system calls where it has them (Linux on a machine
# of cmake/machines.txt, with g++ or clang, as the compiler's predefined macros tell) and the flags it
# is built with let it link; on the C library everywhere else, and wherever the C library is asked
# for.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TELEMETRY_MACHINE AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(own_entry_available ON)
else()
  set(own_entry_available OFF)
endif()

# Links the own entry and a program that does nothing, compiled with the compiler, the flags and the
# options of the command without the C library: flags that bring a run time of their own (coverage,
# profiling, sanitizers) make code that needs what the entry does not give, and a linker may not
# make the executable at all. Sets `variable` to ON when it links and needs nothing but itself, and
# `why` to the first complaint otherwise. Tried again only when the compiler or a flag changes.
function(telemetry_try_own_entry variable why)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(inputs "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_COMPILER_TARGET}|${CMAKE_CXX_FLAGS}|${CMAKE_CXX_FLAGS_${type}}|"
             "${CMAKE_EXE_LINKER_FLAGS}|${CMAKE_EXE_LINKER_FLAGS_${type}}|${CMAKE_BUILD_TYPE}|${CMAKE_TOOLCHAIN_FILE}|"
             "${TELEMETRY_OWN_ENTRY_LINK_OPTIONS}")
  string(SHA256 key "${inputs}")
  if(DEFINED CACHE{TELEMETRY_OWN_ENTRY_LINKS} AND TELEMETRY_OWN_ENTRY_TRIED STREQUAL key)
    set(${variable} ${TELEMETRY_OWN_ENTRY_LINKS} PARENT_SCOPE)
    set(${why} "${TELEMETRY_OWN_ENTRY_COMPLAINT}" PARENT_SCOPE)
    return()
  endif()
  set(probe ${PROJECT_BINARY_DIR}/own-entry-probe)
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
  try_compile(links ${probe} SOURCES ${TELEMETRY_OWN_ENTRY_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/own-entry-probe.cpp
              COMPILE_DEFINITIONS ${TELEMETRY_CODE_OPTIONS} ${TELEMETRY_OWN_ENTRY_OPTIONS} -fno-lto
                                  -I${PROJECT_SOURCE_DIR}/platform
              LINK_OPTIONS ${TELEMETRY_OWN_ENTRY_LINK_OPTIONS} LINK_LIBRARIES gcc
              CXX_STANDARD 23 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
              OUTPUT_VARIABLE output COPY_FILE ${probe}/telemetry)
  set(complaint "")
  if(links)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env READELF=${CMAKE_READELF} ${PROJECT_SOURCE_DIR}/tests/elf.sh
                            self-contained ${probe}/telemetry
                    RESULT_VARIABLE failed ERROR_VARIABLE output OUTPUT_QUIET)
    if(failed)
      set(links OFF)
    endif()
  endif()
  if(NOT links)
    # The most telling line: a name that is missing, else the linker's own words (gold's and lld's
    # come before the compiler driver's "ld returned 1"), else the first error.
    string(REPLACE ";" "," output "${output}")
    string(REPLACE "\n" ";" lines "${output}")
    foreach(pattern "undefined reference to .*" "ld(\\.[a-z]+)?: (error: )?[^w].*" "needs .*" "error: .*")
      foreach(line IN LISTS lines)
        if(line MATCHES "${pattern}")
          set(complaint "${CMAKE_MATCH_0}")
          break()
        endif()
      endforeach()
      if(complaint)
        break()
      endif()
    endforeach()
    string(REGEX REPLACE "[`'\"]" "" complaint "${complaint}")
  endif()
  set(TELEMETRY_OWN_ENTRY_LINKS ${links} CACHE INTERNAL "The command links without the C library")
  set(TELEMETRY_OWN_ENTRY_COMPLAINT "${complaint}" CACHE INTERNAL "Why it does not")
  set(TELEMETRY_OWN_ENTRY_TRIED ${key} CACHE INTERNAL "The compiler and flags it was tried with")
  set(${variable} ${links} PARENT_SCOPE)
  set(${why} "${complaint}" PARENT_SCOPE)
endfunction()

if(TELEMETRY_SANITIZE OR TELEMETRY_THREAD_SANITIZE)
  set(hosted_because "the sanitizers need the C library")
elseif(TELEMETRY_FUZZ)
  set(hosted_because "the fuzzer needs the C library")
elseif(TELEMETRY_HOSTED)
  set(hosted_because "TELEMETRY_HOSTED asks for it")
elseif(NOT own_entry_available)
  telemetry_machines(debian machines)
  list(JOIN machines ", " machines)
  set(hosted_because "its own entry is for Linux on ${machines} (cmake/machines.txt) with g++ or clang, and this compiler makes code for another machine")
else()
  telemetry_try_own_entry(own_entry_links own_entry_complaint)
  if(own_entry_links)
    set(hosted_because "")
  else()
    set(hosted_because "the own entry does not link with these flags: ${own_entry_complaint}")
  endif()
endif()

# Cached, so that a test tree can tell which program another build folder holds.
if(hosted_because)
  set(TELEMETRY_OWN_ENTRY OFF CACHE INTERNAL "The command has its own entry and system calls")
  set(TELEMETRY_PROGRAM_KIND ${TELEMETRY_HOSTED_LINK_KIND} CACHE INTERNAL "How the command is linked")
  message(STATUS "telemetry: building the program on the C library, ${TELEMETRY_HOSTED_LINK_WORDS} (${hosted_because})")
else()
  set(TELEMETRY_OWN_ENTRY ON CACHE INTERNAL "The command has its own entry and system calls")
  set(TELEMETRY_PROGRAM_KIND "own-entry" CACHE INTERNAL "How the command is linked")
  message(STATUS "telemetry: building the program with its own entry and system calls (no C library), a static PIE, linked by ${TELEMETRY_OWN_ENTRY_LINKER}")
endif()
