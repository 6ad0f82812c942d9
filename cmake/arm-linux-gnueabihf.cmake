# SPDX-License-Identifier: MIT
# Cross-building for 32-bit ARM Linux with hard floating point (Debian's armhf) with Debian's
# g++-arm-linux-gnueabihf; the tests run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TELEMETRY_TRIPLET arm-linux-gnueabihf)
set(TELEMETRY_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
