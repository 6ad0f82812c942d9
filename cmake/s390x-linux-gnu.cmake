# SPDX-License-Identifier: MIT
# Cross-building for 64-bit IBM Z Linux (Debian's s390x) with Debian's g++-s390x-linux-gnu; the
# tests run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TELEMETRY_TRIPLET s390x-linux-gnu)
set(TELEMETRY_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
