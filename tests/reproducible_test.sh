#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two clean release builds of the same sources, in different folders, give identical executables.
set -eu
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
for where in first/a second/somewhere/else; do
  mkdir -p "$work/$where"
  # The sources too are copied to two different places.
  (cd "$source_dir" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$work/$where" && tar -xf -)
  cmake -S "$work/$where" -B "$work/$where/out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$work/$where/out" -j "$(nproc)" >/dev/null
done
if cmp "$work/first/a/out/telemetry/telemetry" "$work/second/somewhere/else/out/telemetry/telemetry"; then
  echo "ok: identical executables"
else
  echo "the two builds differ"
  exit 1
fi
