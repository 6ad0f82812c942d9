# SPDX-License-Identifier: MIT
# Cross-building for Debian's armel with its cross g++, g++-arm-linux-gnueabi.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
