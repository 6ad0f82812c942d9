# SPDX-License-Identifier: MIT
# Cross-building for Debian's riscv64 with its cross g++, g++-riscv64-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
