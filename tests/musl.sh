#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library built on musl (cmake/musl.cmake, with Debian's musl-tools): the archive and the shared
# library, which needs musl's C library alone, and a C program linked statically against the
# archive (tests/library_probe.c), which must judge every file of tests/identifier_cases.h as this
# build's library does, in trees of their own, as root and as an ordinary user: the Python module's
# tests run both and compare them.
#
# Usage: tests/musl.sh SOURCE_DIR PYTHON PACKAGE_FOLDER LIBRARY   (LIBRARY: this build's shared one)
#        tests/musl.sh SOURCE_DIR missing REASON                 (no Python module: says why, and skips)
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
source_dir=$1 python=$2
command -v musl-gcc >/dev/null || { skip "the library on musl: needs musl-gcc (apt-get install musl-tools)"; exit 77; }
[ "$python" != missing ] || { skip "the library on musl is compared in the Python module's tests: $3"; exit 77; }
package=$3 library=$4
has_pytest "$python" || exit 77
work=$(scratch musl)
if ! { cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/musl.cmake" \
         -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DTELEMETRY_WERROR=ON &&
       cmake --build "$work/build" -j "$(nproc)"; } >"$work/build.log" 2>&1; then
  wrong "the library does not build on musl:"$'\n'"$(grep -m5 -E 'error|Error' "$work/build.log")"
  exit 1
fi
lib=$work/build/machineid
same "the shared library on musl needs musl's C library alone" \
  "$(LC_ALL=C readelf -d "$lib/libmachineid.so.1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')" "libc.so "
probe=$work/library_probe
if musl-gcc -static -std=c89 -pedantic -Wall -Wextra -Werror -I "$source_dir/machineid/include" -I "$lib/include" \
    -o "$probe" "$source_dir/tests/library_probe.c" "$lib/libmachineid.a" 2>"$work/probe.log"; then
  same "a C program linked statically against the archive on musl loads nothing" \
    "$(LC_ALL=C readelf -lW "$probe" | grep -c -e INTERP -e DYNAMIC)" 0
else
  wrong "a C program does not link against the archive on musl:"$'\n'"$(head -5 "$work/probe.log")"
  exit 1
fi
if MACHINEID_MUSL_PROBE=$probe MACHINEID_LIBRARY=$library PYTHONPATH=$package PYTHONDONTWRITEBYTECODE=1 \
    "$python" -m pytest -q -rs -p no:cacheprovider -k musl "$source_dir/python/tests" >"$work/pytest.log" 2>&1; then
  if grep -q 'skipped' "$work/pytest.log"; then
    skip "the comparison on musl: $(grep -m1 -o 'SKIPPED.*' "$work/pytest.log")"
  else
    ok "the library on musl judges every file of the tables as this build's does: $(tail -1 "$work/pytest.log")"
  fi
else
  wrong "the library on musl and this build's disagree:"$'\n'"$(tail -30 "$work/pytest.log")"
fi
[ $failed = 0 ]
