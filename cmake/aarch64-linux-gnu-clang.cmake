# SPDX-License-Identifier: MIT
# Cross-building for 64-bit ARM Linux with clang, which targets any machine, and the libraries,
# headers and binutils of Debian's g++-aarch64-linux-gnu; the tests run under qemu-user, from
# qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TELEMETRY_TRIPLET aarch64-linux-gnu)
set(TELEMETRY_QEMU aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TELEMETRY_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${TELEMETRY_TRIPLET})
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
