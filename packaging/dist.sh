#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the release tarball, OUTPUT_DIR/telemetry-VERSION.tar.gz: the source's files (those that git
# tracks, in a clone; all but build/ and .git/ otherwise) under telemetry-VERSION/, in the order of their
# paths, each with the date of the changelog's latest entry, owned by root, without group or other
# write permission, and compressed with no name or time inside. The same source gives the same bytes,
# wherever and whenever the tarball is made.
#
# Usage: packaging/dist.sh OUTPUT_DIR    (prints the tarball's path)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(sed -n 's/^project(telemetry VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
date=$(sed -n '/^ -- /{s/^ -- .*>  //p;q}' "$top/packaging/debian/changelog")
epoch=$(date -u -d "$date" +%s)
if git -C "$top" rev-parse --show-toplevel >/dev/null 2>&1; then
  list() { git -C "$top" ls-files -z; }
else
  list() { (cd "$top" && find . \( -path ./build -o -path ./.git \) -prune -o \( -type f -o -type l \) -printf '%P\0'); }
fi
tarball=$out/telemetry-$version.tar.gz
list | LC_ALL=C sort -z | tar --create --directory="$top" --no-recursion --format=gnu --mtime="@$epoch" --owner=0 \
  --group=0 --numeric-owner --mode=go-w,a+rX --transform="s|^|telemetry-$version/|" --null --files-from=- |
  gzip -9 -n >"$tarball"
echo "$tarball"
