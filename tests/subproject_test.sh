#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A parent project takes the library in with add_subdirectory() and gets machineid::machineid; its
# build type, language standard, warnings and list of tests stay its own, and its program links.
set -eu
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-subproject-XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir/tests/subproject" -B "$work" -DMACHINEID_SOURCE_DIR="$source_dir" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
echo "ok: configured, and the parent's settings are its own"
cmake --build "$work" -j "$(nproc)" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
echo "ok: the parent's program links machineid::machineid"
tests=$(ctest --test-dir "$work" -N | sed -n 's/^Total Tests: //p')
[ "$tests" = 1 ] || { echo "the parent has $tests tests instead of its one"; ctest --test-dir "$work" -N; exit 1; }
echo "ok: the parent's one test is all it has"
set +e
"$work/app" >/dev/null 2>&1
status=$?
set -e
case $status in 0 | 2) echo "ok: the parent's program ran (status $status)" ;; *) echo "the program ended with $status"; exit 1 ;; esac
