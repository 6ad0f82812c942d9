# SPDX-License-Identifier: MIT
# Cross-building for 32-bit x86 Linux (Debian's i386) with Debian's g++-i686-linux-gnu; the tests
# run under qemu-user, from qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TELEMETRY_TRIPLET i686-linux-gnu)
set(TELEMETRY_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
