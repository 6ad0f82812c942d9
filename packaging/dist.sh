#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the release tarball, OUTPUT_DIR/telemetry-VERSION.tar.gz: the source's files under
# telemetry-VERSION/, in the order of their paths, each with the date of the changelog's latest
# entry, owned by root, without group or other write permission, and compressed with no name or
# time inside. The same source gives the same bytes, wherever and whenever the tarball is made.
#
# The source's files are those that git tracks, in a clone. Outside one (an unpacked tarball, say)
# they are all the files of the folder but the output folder, every build folder (build/, the
# Makefile's, any that holds a CMakeCache.txt, and BUILD when it is given), what pip's build of the Python module leaves in
# python/ (build/ and machineid.egg-info/), Python's byte code and .git. A clone that another user owns is read all
# the same (git's safe.directory, for this one command): its files are the same source whoever owns
# them. Where git still cannot read the clone, the script says so and stops: it never takes another
# list silently.
#
# Usage: packaging/dist.sh OUTPUT_DIR [BUILD]    (prints the tarball's path)
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
build=${2:-}
version=$(sed -n 's/^project(telemetry VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")
epoch=$("$top/cmake/release-date.sh")
if [ -e "$top/.git" ]; then
  git() { command git -c safe.directory="$top" "$@"; }
  if ! git -C "$top" rev-parse --show-toplevel >/dev/null 2>"$out/git.err"; then
    echo "dist: git cannot read the clone at $top, so its list of files is not to be had:" >&2
    cat "$out/git.err" >&2
    rm -f "$out/git.err"
    exit 1
  fi
  rm -f "$out/git.err"
  # The tracked files that are there: one deleted in the work tree and not yet committed is gone.
  list() { git -C "$top" ls-files -z --cached | (cd "$top" && while IFS= read -r -d '' f; do
    [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done); }
else
  prune=(-path ./.git -o -path "./${out#"$top"/}" -o -path ./build -o -path ./python/build -o -path ./python/machineid.egg-info -o -name __pycache__)
  if [ -n "$build" ]; then
    build=$(mkdir -p "$build" && cd "$build" && pwd)
    case $build in "$top"/*) prune+=(-o -path "./${build#"$top"/}") ;; esac
  fi
  list() {
    (cd "$top" && find . \( "${prune[@]}" -o \( -type d -exec test -e '{}/CMakeCache.txt' \; \) \) -prune -o \
      \( -type f -o -type l \) -printf '%P\0')
  }
fi
tarball=$out/telemetry-$version.tar.gz
list | sort -z | tar --create --directory="$top" --no-recursion --format=gnu --mtime="@$epoch" --owner=0 \
  --group=0 --numeric-owner --mode=go-w,a+rX --transform="s|^|telemetry-$version/|" --null --files-from=- |
  gzip -9 -n >"$tarball.partial"
mv "$tarball.partial" "$tarball"
echo "$tarball"
