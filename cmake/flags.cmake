# SPDX-License-Identifier: MIT
# The compiler and linker options of every target of the project, kept apart from what the user's
# own flags (CMAKE_CXX_FLAGS, a distribution's) bring; all are added to targets PRIVATE.
include(CheckCXXSourceCompiles)

# The machine the compiler makes code for, from the macros it predefines with the flags of the build,
# whatever the toolchain calls the processor: TELEMETRY_MACHINE is x86_64, i386, aarch64, arm,
# riscv64, ppc64le or s390x, or empty for another machine or compiler. One run of the preprocessor.
if(CMAKE_CXX_COMPILER_TARGET)
  set(target_option ${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET})
endif()
separate_arguments(user_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target_option} ${user_flags} -dM -E -x c++ /dev/null
                OUTPUT_VARIABLE predefined ERROR_QUIET)
set(TELEMETRY_MACHINE "")
foreach(candidate "x86_64|__x86_64__|__ILP32__" "i386|__i386__|" "aarch64|__aarch64__|__ILP32__" "arm|__arm__|"
                  "riscv64|__riscv_xlen 64|" "ppc64le|_CALL_ELF 2|__BIG_ENDIAN__" "s390x|__s390x__|")
  string(REPLACE "|" ";" candidate "${candidate}")
  list(GET candidate 0 name)
  list(GET candidate 1 has)
  list(GET candidate 2 lacks)
  if(predefined MATCHES "#define ${has}[ \n]" AND (NOT lacks OR NOT predefined MATCHES "#define ${lacks} "))
    set(TELEMETRY_MACHINE ${name})
    break()
  endif()
endforeach()

set(TELEMETRY_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wcast-align -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wundef)
if(TELEMETRY_WERROR)
  list(APPEND TELEMETRY_WARNINGS -Werror)
endif()

# No exceptions to escape, no type information to carry, frame pointers and unwind tables for the
# stack dump, symbols so that its addresses resolve, a stack protector and control-flow protection:
# on x86 the marks for indirect-branch tracking and shadow stacks, on aarch64 branch targets (BTI)
# and signed return addresses (PAC). Paths are recorded relative to the source and build folders,
# so that two builds anywhere are identical.
set(TELEMETRY_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-omit-frame-pointer -fasynchronous-unwind-tables -g
  -ffunction-sections -fdata-sections -fstack-protector-strong
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
  -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(TELEMETRY_MACHINE MATCHES "^(x86_64|i386)$")
  list(APPEND TELEMETRY_CODE_OPTIONS -fcf-protection=full)
elseif(TELEMETRY_MACHINE STREQUAL "aarch64")
  list(APPEND TELEMETRY_CODE_OPTIONS -mbranch-protection=standard)
endif()

# On a 32-bit machine, files of any size and times past 2038, where the C library offers them:
# without these a file of 2 GiB or more cannot even be opened. (They change none of the library's
# own types.)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

# One static executable that loads no shared library (but for the sanitizers, below): loaded at a
# random address where the toolchain can make such a program (a static PIE), at a fixed one where
# it cannot; and a build ID, by which its installed debug information is found. Some machines' C
# library lacks the start file of a static PIE, and gold makes none, so a link tells.
set(TELEMETRY_LINK_OPTIONS -Wl,--gc-sections -Wl,--build-id=sha1)
if(NOT DEFINED TELEMETRY_STATIC_PIE)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("int main() { return 0; }" TELEMETRY_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()
if(TELEMETRY_SANITIZE OR TELEMETRY_FUZZ)
  set(TELEMETRY_HOSTED_LINK_KIND "dynamic")
  set(TELEMETRY_HOSTED_LINK_WORDS "linked with the sanitizers' shared run time")
elseif(TELEMETRY_STATIC_PIE)
  set(TELEMETRY_HOSTED_LINK_KIND "static-pie")
  set(TELEMETRY_HOSTED_LINK_WORDS "a static PIE")
  list(PREPEND TELEMETRY_LINK_OPTIONS -static-pie)
else()
  set(TELEMETRY_HOSTED_LINK_KIND "static")
  set(TELEMETRY_HOSTED_LINK_WORDS "static at a fixed address, as this toolchain makes no static PIE")
  list(PREPEND TELEMETRY_LINK_OPTIONS -static)
endif()

# What the command's code needs on top when it runs without the C library: no unwind tables, as
# nothing unwinds; and the stack protector's guard in a variable that the entry fills, as there is
# no thread-local storage (on aarch64 and riscv64 it is there already). On aarch64 and riscv64 the
# compiler reads that variable, which it declares itself, through the global offset table when it
# makes code for a PIE, and that is a relocation the entry would have to apply. Its code for a
# program that is no PIE is as independent of where it is loaded (both machines address code and
# data relative to the program counter), and reads the guard directly: the executable is linked as
# a static PIE all the same.
set(TELEMETRY_OWN_ENTRY_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables -fvisibility=hidden
    -DTELEMETRY_MACHINE_HEADER=<linux_${TELEMETRY_MACHINE}.h>)
if(TELEMETRY_MACHINE MATCHES "^(x86_64|i386)$")
  list(APPEND TELEMETRY_OWN_ENTRY_OPTIONS -mstack-protector-guard=global)
elseif(TELEMETRY_MACHINE STREQUAL "aarch64")
  list(APPEND TELEMETRY_OWN_ENTRY_OPTIONS -fno-pie)
elseif(TELEMETRY_MACHINE STREQUAL "riscv64")
  # The code model that addresses everything relative to the program counter, which a program that
  # is no PIE has only when asked.
  list(APPEND TELEMETRY_OWN_ENTRY_OPTIONS -fno-pie -mcmodel=medany)
elseif(TELEMETRY_MACHINE STREQUAL "arm")
  # ARM state, whose frame pointer (r11) leaves r7 for the system call's number; Thumb's is r7.
  list(APPEND TELEMETRY_OWN_ENTRY_OPTIONS -marm)
elseif(TELEMETRY_MACHINE STREQUAL "s390x")
  # Each frame's first word the caller's stack pointer, which the stack walk follows.
  list(APPEND TELEMETRY_OWN_ENTRY_OPTIONS -mbackchain)
endif()
# (Not every compiler driver turns -static-pie into all that it means for the linker: gcc 12 for
# riscv64 still asks for a dynamic loader, so that is said outright.)
set(TELEMETRY_OWN_ENTRY_LINK_OPTIONS -nostdlib -static-pie -Wl,--no-dynamic-linker -Wl,-z,noexecstack -Wl,--gc-sections
    -Wl,--build-id=sha1)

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
