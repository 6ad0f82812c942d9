# SPDX-License-Identifier: MIT
# Cross-building for 64-bit RISC-V Linux (Debian's riscv64) with Debian's g++-riscv64-linux-gnu; the
# tests run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TELEMETRY_TRIPLET riscv64-linux-gnu)
set(TELEMETRY_QEMU riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
