# SPDX-License-Identifier: MIT
# What every cross toolchain file shares, for the Debian cross toolchain of TELEMETRY_TRIPLET
# (g++-TRIPLET): where the other machine's files are, the binutils that read its objects, and the
# emulator that runs its programs (qemu-TELEMETRY_QEMU-static, from qemu-user-static), which the
# tests run under; the cross g++ of the triplet, unless the build names its compilers.
set(CMAKE_SYSTEM_NAME Linux)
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
find_program(qemu NAMES qemu-${TELEMETRY_QEMU}-static qemu-${TELEMETRY_QEMU})
if(qemu AND NOT TELEMETRY_RUN_NATIVELY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu})
endif()
