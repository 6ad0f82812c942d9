# SPDX-License-Identifier: MIT
# Cross-building for Debian's loong64 with its cross g++, g++-loongarch64-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
