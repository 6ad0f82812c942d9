# SPDX-License-Identifier: MIT
# Cross-building for Debian's s390x with its cross g++, g++-s390x-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
