# SPDX-License-Identifier: MIT
# Cross-building for 64-bit RISC-V Linux (Debian's riscv64) with clang, which targets any machine,
# and the libraries, headers and binutils of Debian's g++-riscv64-linux-gnu; the tests run under
# qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TELEMETRY_TRIPLET riscv64-linux-gnu)
set(TELEMETRY_QEMU riscv64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TELEMETRY_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${TELEMETRY_TRIPLET})
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
