# SPDX-License-Identifier: MIT
# Cross-building for Debian's armhf with its cross g++, g++-arm-linux-gnueabihf.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
