# SPDX-License-Identifier: MIT
# What every cross toolchain file is, for Debian's cross toolchain of the GNU triplet that names the
# toolchain file that includes this one (cmake/TRIPLET.cmake, g++-TRIPLET): where the other
# machine's files are, the binutils that read its objects, and the emulator that runs its
# programs, which the tests run under (the one that the machine's row of cmake/machines.txt names,
# qemu-QEMU-static or qemu-QEMU); the cross g++ of the triplet, unless the build names its compilers.
cmake_path(GET CMAKE_PARENT_LIST_FILE STEM TELEMETRY_TRIPLET)
include(${CMAKE_CURRENT_LIST_DIR}/machines.cmake)
telemetry_machine(triplet ${TELEMETRY_TRIPLET} cross)
if(NOT cross_TRIPLET)
  message(FATAL_ERROR "${CMAKE_PARENT_LIST_FILE}: no machine of ${TELEMETRY_MACHINE_TABLE} has the triplet ${TELEMETRY_TRIPLET}")
endif()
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
