#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's names, read off the built files: the archive's only global names are the public
# functions of the version script and names of the namespace machineid, all hidden, so that a shared
# object that links the archive exports none of them; the shared library exports exactly those, under their version, and needs the C
# library alone; neither needs a name of the C++ library or of one C library's insides.
#
# Usage: tests/library_symbols_test.sh VERSION_SCRIPT ARCHIVE [SHARED_LIBRARY] [NM] [READELF]
set -u
export LC_ALL=C
script=$1
archive=$2
shared=${3:-}
nm=${4:-nm}
readelf=${5:-readelf}
elf=$(dirname "$0")/../cmake/elf.sh
# A library built for the sanitizers, coverage or profiling needs that run time, unlike the one that
# ships: what this checks of its linking does not hold for it.
if "$nm" --undefined-only "$archive" | grep -qE ' (__asan_|__ubsan_|__sanitizer_|__gcov_|__llvm_profile_|_?mcount$)'; then
  echo "skipped: this library is built with the instrumentation of the sanitizers, coverage or profiling, whose run time it then needs, unlike the one that ships"
  exit 77
fi
failed=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; failed=1; }
same() {  # WHAT GOT WANT
  if [ "$2" = "$3" ]; then ok "$1"; else wrong "$1:"$'\n'"got:"$'\n'"$2"$'\n'"want:"$'\n'"$3"; fi
}

# Each public name with the version node that it is listed under: "NAME@@NODE".
versioned=$(awk '/^MACHINEID_[0-9.]+ \{$/ { node = $1 } /^ +machineid_[a-z0-9_]+;$/ { sub(/;$/, "", $1); print $1 "@@" node }' "$script" | sort)
public=$(sed 's/@@.*//' <<<"$versioned" | sort)
nodes=$(awk '/^MACHINEID_[0-9.]+ \{$/ { print $1 }' "$script" | sort)
[ -n "$public" ] || { echo "no public name in $script"; exit 1; }

# Every defined name that is not local, whatever its kind: functions, data, weak and unique ones.
# Those of C++ are of the namespace machineid ("_ZN9machineid", "_ZNK9machineid", ...), which a
# program does not use; of C, the public functions alone.
globals=$("$nm" --defined-only --extern-only "$archive" | awk 'NF == 3 { print $3 }' | sort -u)
same "the archive's global names are the public functions and names of the namespace machineid" \
  "$(grep -vE '^_ZN[A-Z]*9machineid' <<<"$globals")" "$public"
# A symbol line reads "Num: Value Size Type Bind Vis Ndx Name", where ppc64le puts
# "[<localentry>: 8]" after the visibility: that goes first, so that the fields are counted alike.
same "each of them is hidden, so that a shared object that links the archive keeps it to itself" \
  "$("$readelf" -sW "$archive" | sed 's/\[<[^]]*>[^]]*\]//' |
    awk '$1 ~ /^[0-9]+:$/ && NF >= 8 && $5 != "LOCAL" && $7 != "UND" { print $6 }' | sort -u)" "HIDDEN"

# Names that only the C++ library, the compiler's run time or one C library's insides define.
foreign() { grep -E '^(_Z|__cxa_|__gxx_|_Unwind_|__cxx|__libc_|_dl_|__GI_|__glibc_)' || true; }
# (Each member's calls into another are undefined in it, and defined by that one.)
same "the archive needs no name of the C++ library or of one C library's insides" \
  "$("$nm" --undefined-only "$archive" | awk '{ print $NF }' | sort -u | comm -23 - <(echo "$globals") | foreign)" ""

if [ -n "$shared" ]; then
  # (GNU ld also exports each version node's name, as an absolute symbol; lld does not.)
  same "the shared library exports the public functions, each under its version node, and nothing else" \
    "$("$nm" -D --defined-only "$shared" | awk '$2 != "A" { print $3 }' | sort)" "$versioned"
  same "the shared library defines the version nodes of the version script" \
    "$(READELF=$readelf "$elf" version-nodes "$shared" | grep '^MACHINEID_')" "$nodes"
  # The C library's dynamic loader is part of it, and some machines' C library keeps a name there
  # that compiled code reads: the stack protector's guard, on aarch64. Nothing else may be needed:
  # no C++ library, and no helper library of the compiler (libgcc_s).
  same "the shared library needs the C library alone" \
    "$("$readelf" -dW "$shared" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -vE '^ld(-linux)?[-a-z0-9_.]*\.so\.[0-9]+$')" \
    "libc.so.6"
  same "the shared library's name" "$("$readelf" -dW "$shared" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" \
    "libmachineid.so.1"
  # Every shared object that g++ or clang links asks for __cxa_finalize, weakly, from its start-up
  # code; the C library defines it.
  same "the shared library needs no name of the C++ library or of one C library's insides" \
    "$("$nm" -D --undefined-only "$shared" | awk '{ print $NF }' | sed 's/@.*//' | grep -vx __cxa_finalize | foreign |
      sort -u)" ""
fi
exit $failed
