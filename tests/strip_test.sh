#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An install that strips strips the static archive too: it keeps the symbols that a program links
# by and loses its debug information, as the executable and the shared library lose theirs.
#
# Usage: tests/strip_test.sh BUILD_DIR    (READELF names the readelf for the build's machine)
set -u
export LC_ALL=C
build=$1
elf=$(dirname "$0")/../cmake/elf.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-strip-XXXXXX")
trap 'rm -rf "$work"' EXIT
debug_sections() { "$elf" sections "$1" | grep -c '^\.debug_'; }
archive=$build/machineid/libmachineid.a
[ "$(debug_sections "$archive")" != 0 ] || { echo "skipped: this build's archive has no debug information to strip"; exit 77; }
cmake --install "$build" --prefix "$work/prefix" --component development --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
installed=$(find "$work/prefix" -name libmachineid.a)
[ -n "$installed" ] || { echo "cmake --install --strip installed no libmachineid.a"; exit 1; }
[ "$(debug_sections "$installed")" = 0 ] || { echo "cmake --install --strip left the archive's debug information"; exit 1; }
"$elf" sections "$installed" | grep -qx '\.symtab' || { echo "cmake --install --strip took the archive's symbols"; exit 1; }
echo "ok: cmake --install --strip leaves the archive its symbols and no debug information"
