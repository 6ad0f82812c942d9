# SPDX-License-Identifier: MIT
# The toolchain file of a cross build for a machine of cmake/machines.txt, named as Debian names it:
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake -DTELEMETRY_CROSS=arm64 ...
#
# Debian's cross toolchain of the machine's GNU triplet (g++-TRIPLET): where the other machine's
# files are, the binutils that read its objects, and the emulator that runs its programs, which the
# tests run under (the one that the machine's row names, qemu-QEMU-static or qemu-QEMU); the cross
# g++ of the triplet, unless the build names its compilers.
set(TELEMETRY_CROSS "" CACHE STRING "The machine of the cross build, as Debian names it (a row of cmake/machines.txt)")
set(TELEMETRY_CLANG OFF CACHE BOOL "Cross-build with clang, with the cross g++'s libraries, headers and binutils")
set(TELEMETRY_RUN_NATIVELY OFF CACHE BOOL "Run the cross build's programs without the emulator, where the kernel runs them")
# CMake reads this file again for each of its checks, which are told the machine too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TELEMETRY_CROSS TELEMETRY_CLANG)
include(${CMAKE_CURRENT_LIST_DIR}/machines.cmake)
telemetry_machine(debian "${TELEMETRY_CROSS}" cross)
if(NOT cross_TRIPLET)
  telemetry_machines(debian machines)
  list(JOIN machines ", " machines)
  message(FATAL_ERROR "cmake/cross.cmake: TELEMETRY_CROSS is the machine to build for, one of ${machines}; "
                      "not \"${TELEMETRY_CROSS}\"")
endif()
set(TELEMETRY_TRIPLET ${cross_TRIPLET})
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${TELEMETRY_TRIPLET})
# With -DTELEMETRY_CLANG=ON, clang, which targets any machine, with the libraries, headers and
# binutils of Debian's cross g++.
if(TELEMETRY_CLANG)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${TELEMETRY_TRIPLET})
  set(CMAKE_CXX_COMPILER_TARGET ${TELEMETRY_TRIPLET})
elseif(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_C_COMPILER ${TELEMETRY_TRIPLET}-gcc)
  set(CMAKE_CXX_COMPILER ${TELEMETRY_TRIPLET}-g++)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${TELEMETRY_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
foreach(tool objcopy objdump readelf nm strip addr2line)
  string(TOUPPER ${tool} name)
  find_program(CMAKE_${name} ${TELEMETRY_TRIPLET}-${tool})
endforeach()
# -DTELEMETRY_RUN_NATIVELY=ON runs the programs without it, where this machine's kernel runs the
# other machine's (i386 on x86-64).
find_program(qemu NAMES qemu-${cross_QEMU}-static qemu-${cross_QEMU})
if(qemu AND NOT TELEMETRY_RUN_NATIVELY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu})
endif()
