# SPDX-License-Identifier: MIT
# Cross-building for 64-bit ARM Linux (Debian's arm64) with Debian's g++-aarch64-linux-gnu; the
# tests run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TELEMETRY_TRIPLET aarch64-linux-gnu)
set(TELEMETRY_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
