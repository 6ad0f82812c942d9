# SPDX-License-Identifier: MIT
# Cross-building for Debian's arm64 with its cross g++, g++-aarch64-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
