# SPDX-License-Identifier: MIT
# The compiler and linker options of every target of the project, kept apart from what the user's
# own flags (CMAKE_CXX_FLAGS, a distribution's) bring; all are added to targets PRIVATE.

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|i[3-6]86)$")
  set(TELEMETRY_X86 ON)
else()
  set(TELEMETRY_X86 OFF)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(TELEMETRY_AARCH64 ON)
else()
  set(TELEMETRY_AARCH64 OFF)
endif()
if(TELEMETRY_X86 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TELEMETRY_X86_64 ON)
else()
  set(TELEMETRY_X86_64 OFF)
endif()

set(TELEMETRY_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wcast-align -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wundef
  $<$<BOOL:${TELEMETRY_WERROR}>:-Werror>)

# No exceptions to escape, no type information to carry, frame pointers for the stack dump,
# symbols so that its addresses resolve, a stack protector and control-flow protection: on x86 the
# marks for indirect-branch tracking and shadow stacks, on aarch64 branch targets (BTI) and signed
# return addresses (PAC). Paths are recorded relative to the source and build folders, so that two
# builds anywhere are identical.
set(TELEMETRY_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-omit-frame-pointer -g
  -ffunction-sections -fdata-sections -fstack-protector-strong
  $<$<BOOL:${TELEMETRY_X86}>:-fcf-protection=full>
  $<$<BOOL:${TELEMETRY_AARCH64}>:-mbranch-protection=standard>
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
  -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)

# One static executable, loaded at a random address, that loads no shared library (but for the
# sanitizers, below); and a build ID, by which its installed debug information is found.
set(TELEMETRY_LINK_OPTIONS -Wl,--gc-sections -Wl,--build-id=sha1)
if(NOT (TELEMETRY_SANITIZE OR TELEMETRY_FUZZ))
  list(PREPEND TELEMETRY_LINK_OPTIONS -static-pie)
endif()

# What the command's code needs on top when it runs without the C library: no unwind tables, as
# nothing unwinds; and the stack protector's guard in a variable that the entry fills, as there is
# no thread-local storage (on aarch64 it is there already). On aarch64 the compiler reads that
# variable, which it declares itself, through the global offset table when it makes code for a PIE,
# and that is a relocation the entry would have to apply. Its code for a program that is no PIE is
# as independent of where it is loaded (aarch64 addresses code and data relative to the program
# counter), and reads the guard directly: the executable is linked as a static PIE all the same.
set(TELEMETRY_OWN_ENTRY_OPTIONS
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fvisibility=hidden
  $<$<BOOL:${TELEMETRY_X86}>:-mstack-protector-guard=global> $<$<BOOL:${TELEMETRY_AARCH64}>:-fno-pie>)
set(TELEMETRY_OWN_ENTRY_LINK_OPTIONS -nostdlib -Wl,-z,noexecstack)

if(TELEMETRY_SANITIZE OR TELEMETRY_FUZZ)
  # For everything, tests included; the sanitizers' run time is a shared library, so not static.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TELEMETRY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzzer needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Gives TARGET the language the project is written in: C++23, without a compiler's extensions. The
# language of the library's public face is set on the library's targets apart: C11, or C++17 for
# its C++ interface.
function(telemetry_cxx23 target)
  target_compile_features(${target} PRIVATE cxx_std_23)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
endfunction()

# Gives TARGET, a target of the project's own code, its language, the warnings and the code options.
function(telemetry_compile target)
  telemetry_cxx23(${target})
  target_compile_options(${target} PRIVATE ${TELEMETRY_WARNINGS} ${TELEMETRY_CODE_OPTIONS})
endfunction()
