# SPDX-License-Identifier: MIT
# The compiler and linker options of every target of the project, kept apart from what the user's
# own flags (CMAKE_CXX_FLAGS, a distribution's) bring; all are added to targets PRIVATE.
include(CheckCXXSourceCompiles)

# The machine the compiler makes code for, from the macros it predefines with the flags of the build,
# whatever the toolchain calls the processor: the row of cmake/machines.txt, whose header names
# TELEMETRY_MACHINE (x86_64, aarch64, ...), empty for a machine or compiler of no row. One run of
# the preprocessor.
include(${CMAKE_CURRENT_LIST_DIR}/machines.cmake)
if(CMAKE_CXX_COMPILER_TARGET)
  set(target_option ${CMAKE_CXX_COMPILE_OPTIONS_TARGET}${CMAKE_CXX_COMPILER_TARGET})
endif()
separate_arguments(user_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target_option} ${user_flags} -dM -E -x c++ /dev/null
                OUTPUT_VARIABLE predefined ERROR_QUIET)
telemetry_machine(predefined "${predefined}" machine)
set(TELEMETRY_MACHINE "${machine_HEADER}")
set(TELEMETRY_DEBIAN_ARCHITECTURE "${machine_DEBIAN}")
set(TELEMETRY_MACHINE_PAGE "${machine_PAGE}")
if(NOT TELEMETRY_MACHINE_PAGE)
  set(TELEMETRY_MACHINE_PAGE 4096)
endif()

set(TELEMETRY_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wcast-align -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wundef)
if(TELEMETRY_WERROR)
  list(APPEND TELEMETRY_WARNINGS -Werror)
endif()

# Paths recorded relative to the source and build folders, so that two builds anywhere are
# identical: those that the code holds (__FILE__, of the C++ library's checks) always; those of the
# debug information unless TELEMETRY_RELATIVE_PATHS is off, for a distribution's tools that rewrite
# the build's own paths to where they put its debug sources (rpm's debugedit), which a relative
# path leaves them no way to find. (Debian's flags map the build's path themselves.)
set(TELEMETRY_PATH_OPTIONS -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/= -fmacro-prefix-map=${PROJECT_BINARY_DIR}/=)
if(TELEMETRY_RELATIVE_PATHS)
  list(APPEND TELEMETRY_PATH_OPTIONS -fdebug-prefix-map=${PROJECT_SOURCE_DIR}/= -fdebug-prefix-map=${PROJECT_BINARY_DIR}/=)
endif()
# No exceptions to escape, no type information to carry, frame pointers and unwind tables for the
# stack dump, symbols so that its addresses resolve, a stack protector, and the machine's marks of
# control-flow protection (cmake/machines.txt).
set(TELEMETRY_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-omit-frame-pointer -fasynchronous-unwind-tables -g
  -ffunction-sections -fdata-sections -fstack-protector-strong ${TELEMETRY_PATH_OPTIONS})
list(APPEND TELEMETRY_CODE_OPTIONS ${machine_CODE})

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
if(TELEMETRY_SANITIZE OR TELEMETRY_THREAD_SANITIZE OR TELEMETRY_FUZZ)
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
# nothing unwinds; the machine's options (cmake/machines.txt says why each), but one that the
# compiler does not use for that machine, which says so (clang 19 makes no linker relaxation for
# loongarch64, so has none to turn off); and the header of the machine's half of the entry.
set(own_entry_machine_options "")
foreach(option IN LISTS machine_OWN_ENTRY)
  set(target_option "")
  if(CMAKE_CXX_COMPILER_TARGET)
    set(target_option --target=${CMAKE_CXX_COMPILER_TARGET})
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target_option} ${option} -c -x c++ /dev/null -o /dev/null
                  OUTPUT_QUIET ERROR_VARIABLE said)
  string(FIND "${said}" "argument unused during compilation: '${option}'" unused)
  if(unused EQUAL -1)
    list(APPEND own_entry_machine_options ${option})
  else()
    message(STATUS "telemetry: ${option} is left out of the own entry's options: the compiler does not use it here")
  endif()
endforeach()
set(TELEMETRY_OWN_ENTRY_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables -fvisibility=hidden
    ${own_entry_machine_options} -DTELEMETRY_MACHINE_HEADER=<linux_${TELEMETRY_MACHINE}.h>)
# (Not every compiler driver turns -static-pie into all that it means for the linker: gcc 12 for
# riscv64 still asks for a dynamic loader, so that is said outright.)
# Every segment is aligned to the largest page of the machine's kernels, so that one with such pages
# maps it too. The assembler's local labels are no symbols of the program: lld keeps those that the
# debug information of loongarch64 refers to, where addr2line would take one for the function.
set(TELEMETRY_OWN_ENTRY_LINK_OPTIONS -nostdlib -static-pie -Wl,--no-dynamic-linker -Wl,-z,noexecstack -Wl,--gc-sections
    -Wl,--build-id=sha1 -Wl,-z,max-page-size=${TELEMETRY_MACHINE_PAGE} -Wl,--discard-locals)
# Where that page is larger than 4 KiB, GNU ld pads the file so that RELRO ends on one (48 KiB of
# padding beside 17 KiB of program); lld ends it there in addresses alone, with the next segment a
# page further on, and pads nothing. So there the own entry is linked by lld, where the compiler can
# use it and the build's flags choose no linker of their own. (gcc looks for a cross machine's
# ld.lld under that machine's prefix, which Debian's lld has not: a folder of the build's own that
# holds it, which gcc is told of with -B, tells it where; clang finds it anyway.)
set(TELEMETRY_OWN_ENTRY_LINKER "GNU ld")
if(TELEMETRY_MACHINE_PAGE GREATER 4096 AND NOT "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "-fuse-ld=")
  find_program(TELEMETRY_LLD NAMES ld.lld)
  if(TELEMETRY_LLD)
    set(lld_folder ${PROJECT_BINARY_DIR}/lld)
    file(MAKE_DIRECTORY ${lld_folder})
    file(CREATE_LINK ${TELEMETRY_LLD} ${lld_folder}/ld.lld SYMBOLIC)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_LINK_OPTIONS -B${lld_folder}/ -fuse-ld=lld -nostdlib -static-pie -Wl,--no-dynamic-linker)
    check_cxx_source_compiles("extern \"C\" [[noreturn]] void _start() { for (;;) {} }" TELEMETRY_OWN_ENTRY_LLD)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(TELEMETRY_OWN_ENTRY_LLD)
      list(APPEND TELEMETRY_OWN_ENTRY_LINK_OPTIONS -B${lld_folder}/ -fuse-ld=lld)
      set(TELEMETRY_OWN_ENTRY_LINKER "lld")
    endif()
  endif()
  if(NOT TELEMETRY_OWN_ENTRY_LINKER STREQUAL "lld")
    set(TELEMETRY_OWN_ENTRY_LINKER "GNU ld, which pads it to pages of ${TELEMETRY_MACHINE_PAGE} bytes (lld would not: apt-get install lld)")
  endif()
endif()

if(TELEMETRY_SANITIZE OR TELEMETRY_FUZZ)
  # For everything, tests included; the sanitizers' run time is a shared library, so not static.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(TELEMETRY_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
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
