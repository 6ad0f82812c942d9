#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's names, read off the built files: the archive's only global names are the public
# functions of the version script, hidden, so that a shared object that links the archive exports
# none of them; the shared library exports exactly those, under their version, and needs the C
# library alone; neither needs a name of the C++ library or of one C library's insides.
#
# Usage: tests/library_symbols_test.sh VERSION_SCRIPT ARCHIVE [SHARED_LIBRARY] [NM] [READELF]
set -u
if [ -n "${MACHINEID_SANITIZED:-}" ]; then
  echo "skipped: this library is built with the sanitizers, whose run time it then needs, unlike the one that ships"
  exit 77
fi
script=$1
archive=$2
shared=${3:-}
nm=${4:-nm}
readelf=${5:-readelf}
failed=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; failed=1; }
same() {  # WHAT GOT WANT
  if [ "$2" = "$3" ]; then ok "$1"; else wrong "$1:"$'\n'"got:"$'\n'"$2"$'\n'"want:"$'\n'"$3"; fi
}

public=$(sed -n 's/^ *\(machineid_[a-z0-9_]*\);$/\1/p' "$script" | sort)
[ -n "$public" ] || { echo "no public name in $script"; exit 1; }
node=$(sed -n 's/^\(MACHINEID_[0-9.]*\) {$/\1/p' "$script")

# Every defined name that is not local, whatever its kind: functions, data, weak and unique ones.
same "the archive's global names are the public functions" \
  "$("$nm" --defined-only --extern-only "$archive" | awk 'NF == 3 { print $3 }' | sort)" "$public"
same "each of them is hidden, so that a shared object that links the archive keeps it to itself" \
  "$("$readelf" -sW "$archive" | awk '$5 != "LOCAL" && $7 != "UND" && $8 ~ /^machineid_/ { print $6 }' | sort -u)" \
  "HIDDEN"

# Names that only the C++ library, the compiler's run time or one C library's insides define.
foreign() { grep -E '^(_Z|__cxa_|__gxx_|_Unwind_|__cxx|__libc_|_dl_|__GI_|__glibc_)' || true; }
same "the archive needs no name of the C++ library or of one C library's insides" \
  "$("$nm" --undefined-only "$archive" | awk '{ print $NF }' | foreign | sort -u)" ""

if [ -n "$shared" ]; then
  same "the shared library exports the public functions under $node, and nothing else" \
    "$("$nm" -D --defined-only "$shared" | awk '{ print $3 }' | sort)" \
    "$(printf '%s\n' "$node" $(sed "s/\$/@@$node/" <<<"$public") | sort)"
  # On aarch64 the C library keeps the stack protector's guard in its dynamic loader.
  same "the shared library needs the C library alone" \
    "$("$readelf" -dW "$shared" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^ld-linux-')" "libc.so.6"
  same "the shared library's name" "$("$readelf" -dW "$shared" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" \
    "libmachineid.so.1"
  # Every shared object that g++ or clang links asks for __cxa_finalize, weakly, from its start-up
  # code; the C library defines it.
  same "the shared library needs no name of the C++ library or of one C library's insides" \
    "$("$nm" -D --undefined-only "$shared" | awk '{ print $NF }' | sed 's/@.*//' | grep -vx __cxa_finalize | foreign |
      sort -u)" ""
fi
exit $failed
