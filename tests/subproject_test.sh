#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A parent project takes the library in with add_subdirectory() and gets machineid::machineid; its
# build type, language standard, warnings and list of tests stay its own, and its program links.
# Asked to, it installs and exports a library of its own that links machineid, beside machineid's.
set -eu
export LC_ALL=C
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-subproject-XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir/tests/subproject" -B "$work/plain" -DMACHINEID_SOURCE_DIR="$source_dir" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
echo "ok: configured, and the parent's settings are its own"
cmake --build "$work/plain" -j "$(nproc)" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
echo "ok: the parent's program links machineid::machineid"
tests=$(ctest --test-dir "$work/plain" -N | sed -n 's/^Total Tests: //p')
[ "$tests" = 1 ] || { echo "the parent has $tests tests instead of its one"; ctest --test-dir "$work/plain" -N; exit 1; }
echo "ok: the parent's one test is all it has"
set +e
"$work/plain/app" >/dev/null 2>&1
status=$?
set -e
case $status in 0) echo "ok: the parent's program ran" ;; *) echo "the program ended with $status"; exit 1 ;; esac
[ -z "$(cmake --install "$work/plain" --prefix "$work/plain-prefix" 2>&1 | grep -i machineid)" ] ||
  { echo "the parent installed machineid without asking"; exit 1; }
echo "ok: without MACHINEID_INSTALL, the parent installs nothing of machineid's"

cmake -S "$source_dir/tests/subproject" -B "$work/exports" -DMACHINEID_SOURCE_DIR="$source_dir" -DPARENT_EXPORTS=ON \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/exports" -j "$(nproc)" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --install "$work/exports" --prefix "$work/prefix" >/dev/null
for file in lib/cmake/parent/my-targets.cmake lib/cmake/machineid/machineid-targets.cmake include/machineid/machineid.h; do
  [ -n "$(find "$work/prefix" -path "*${file#lib}")" ] || { echo "not installed: $file"; exit 1; }
done
echo "ok: with MACHINEID_INSTALL, the parent exports its library beside machineid's targets"
