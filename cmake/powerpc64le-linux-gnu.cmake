# SPDX-License-Identifier: MIT
# Cross-building for 64-bit little-endian POWER Linux (Debian's ppc64el) with Debian's
# g++-powerpc64le-linux-gnu; the tests run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TELEMETRY_TRIPLET powerpc64le-linux-gnu)
set(TELEMETRY_QEMU ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
