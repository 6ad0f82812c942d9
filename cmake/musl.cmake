# SPDX-License-Identifier: MIT
# The library on musl, with Debian's musl-tools: C through musl-gcc; the library's C++ through g++
# against musl's headers and the header-only parts of g++'s own C++ library, which the library alone
# uses; each library linked by musl-gcc. The build is the library's alone: the command brings its
# own entry, and Debian has no C++ library built for musl, which its tests would need.
#
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/musl.cmake ...
find_program(TELEMETRY_MUSL_GCC musl-gcc REQUIRED)
set(TELEMETRY_LIBRARY_ONLY ON CACHE INTERNAL "")
set(CMAKE_C_COMPILER ${TELEMETRY_MUSL_GCC})
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE gnu_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "-gnu" "-musl" musl_triplet "${gnu_triplet}")
# g++'s own search list, from its C++ library's folders to its own, less the C library's folders,
# whose headers musl's take the place of.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v /dev/null OUTPUT_QUIET ERROR_VARIABLE said)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1" listed "${said}")
string(REGEX REPLACE "[ \n]+" ";" listed "${listed}")
set(includes "")
foreach(folder IN LISTS listed)
  if(folder MATCHES "/c\\+\\+/|/gcc/")
    string(APPEND includes " -isystem ${folder}")
  endif()
endforeach()
# Linux's own headers (linux/, asm/, asm-generic/), which musl leaves to the kernel's package,
# without the rest of the C library's folder beside them.
set(kernel_headers ${CMAKE_BINARY_DIR}/musl-kernel-headers)
file(MAKE_DIRECTORY ${kernel_headers})
foreach(pair linux:/usr/include/linux asm-generic:/usr/include/asm-generic asm:/usr/include/${gnu_triplet}/asm)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 target)
  file(CREATE_LINK ${target} ${kernel_headers}/${name} SYMBOLIC)
endforeach()
set(CMAKE_C_FLAGS_INIT "-isystem ${kernel_headers}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc${includes} -isystem /usr/include/${musl_triplet} -isystem ${kernel_headers} \
-include ${CMAKE_CURRENT_LIST_DIR}/musl/cxx_on_musl.h")
set(CMAKE_CXX_CREATE_SHARED_LIBRARY "${TELEMETRY_MUSL_GCC} <CMAKE_SHARED_LIBRARY_CXX_FLAGS> <LINK_FLAGS> \
<CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS> <SONAME_FLAG><TARGET_SONAME> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
