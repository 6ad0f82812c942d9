# SPDX-License-Identifier: MIT
# Cross-building for 32-bit ARM Linux with soft floating point (Debian's armel) with Debian's
# g++-arm-linux-gnueabi; the tests run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(TELEMETRY_TRIPLET arm-linux-gnueabi)
set(TELEMETRY_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
