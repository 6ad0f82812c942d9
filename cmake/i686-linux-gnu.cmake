# SPDX-License-Identifier: MIT
# Cross-building for Debian's i386 with its cross g++, g++-i686-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
