# SPDX-License-Identifier: MIT
# Cross-building for Debian's ppc64el with its cross g++, g++-powerpc64le-linux-gnu.
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
