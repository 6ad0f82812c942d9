#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# packaging/static-built-using.sh on files made to hold what the packages' files may hold: only
# their own code, the compiler's support library's (libgcc, here for a division of 128-bit numbers,
# in a shared object as the shared library links it), or the C library's, whose static archive
# holds libgcc's code too; each against the source packages that dpkg names for the packages that
# hold those libraries, libc6-dev and libgcc-N-dev of this compiler.
#
# Usage: tests/built_using.sh SOURCE_DIR   (CC, if set, names the C compiler)
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
source_dir=$1
cc=${CC:-cc}
if ! command -v dpkg-query >/dev/null; then
  skip "needs dpkg, whose packages the field names"
  exit 77
fi
work=$(scratch built-using)
major=$("$cc" -dumpversion | cut -d. -f1)
# (Where another machine's copy is installed too, as a cross build's, dpkg names both, at one version.)
source_of() { dpkg-query -W -f '${source:Package} (= ${source:Version})\n' "$1" 2>/dev/null | sort -u | head -1; }
glibc=$(source_of libc6-dev) libgcc=$(source_of "libgcc-$major-dev")
if [ -z "$glibc" ] || [ -z "$libgcc" ]; then
  skip "needs libc6-dev and libgcc-$major-dev, which $cc links from"
  exit 77
fi
cat >"$work/ours.c" <<'C'
int ours(int a) { return a + 1; }
C
cat >"$work/main.c" <<'C'
int main(int argc, char **argv) { (void)argv; return argc - 1; }
C
cat >"$work/divides.c" <<'C'
__int128 divides(__int128 a, __int128 b) { return a / b; }
C
# NAME|HOW|WANT: a file built as HOW, and the field that it wants.
for row in "only its own code|-shared -nostdlib $work/ours.c|" \
  "the compiler's support library's|-shared -fPIC -static-libgcc -nostdlib $work/divides.c -lgcc|$libgcc" \
  "the C library's, and with it the compiler's|-static $work/main.c|$glibc, $libgcc"; do
  IFS='|' read -r name how want <<<"$row"
  # shellcheck disable=SC2086 # the options are words
  if ! "$cc" -O1 $how -o "$work/file" 2>"$work/cc.log"; then
    wrong "$name: $cc could not build it:"$'\n'"$(head -5 "$work/cc.log")"
    continue
  fi
  same "a file that holds $name" "$("$source_dir/packaging/static-built-using.sh" "$work/file" "$cc" nm)" "$want"
done
exit $failed
