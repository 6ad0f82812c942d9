#!/bin/sh
# SPDX-License-Identifier: MIT
# Names the source packages whose code FILE holds, the static executable or the shared library
# (linked with -static-libgcc), as Debian's Static-Built-Using field lists them ("glibc (= 2.36-9),
# gcc-12 (= 12.2.0-14)"): the C library's, where the command is the program on the C library, and
# the compiler's support library's (libgcc), where it holds routines of it, as 32-bit ARM's
# division or arm64's atomics. Nothing for a file that holds only the project's code. CC names the
# compiler of the build, NM the nm of its machine.
#
# Usage: packaging/static-built-using.sh FILE CC NM
set -eu
export LC_ALL=C
file=$1 cc=$2 nm=$3
defined() { "$nm" --defined-only "$1" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u; }
source_of() {  # FILE: the source package and version of the package that holds FILE
  package=$(dpkg -S "$(readlink -f "$1")" | sed -n '1s/: .*//p')
  dpkg-query -W -f '${source:Package} (= ${source:Version})' "$package"
}
names=$(mktemp)
trap 'rm -f "$names"' EXIT
defined "$file" >"$names"
sources=""
if grep -qx '__libc_start_main' "$names"; then
  sources=$(source_of "$("$cc" -print-file-name=libc.a)")
fi
libgcc=$("$cc" -print-libgcc-file-name)
# (i386's __x86.get_pc_thunk.* are in libgcc too, but the compiler emits its own copy with each
# object that needs one.)
if [ -f "$libgcc" ] && defined "$libgcc" | comm -12 - "$names" | grep -qv '^__x86\.get_pc_thunk\.'; then
  sources="${sources:+$sources, }$(source_of "$libgcc")"
fi
printf '%s\n' "$sources"
