# SPDX-License-Identifier: MIT
# What both aarch64 toolchain files share: where the other machine's files are, the binutils that
# read its objects, and the emulator that runs its programs.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
foreach(tool objcopy objdump readelf nm strip addr2line)
  string(TOUPPER ${tool} name)
  find_program(CMAKE_${name} aarch64-linux-gnu-${tool})
endforeach()
find_program(qemu NAMES qemu-aarch64-static qemu-aarch64)
if(qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu})
endif()
