#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes C++ that defines every internal name the archive holds, as a program of its own might:
# each function as one that aborts, each object as bytes of zeros. A program that links the file
# beside the archive proves that the archive's insides use their own names, and clash with none.
#
# Usage: tests/clash_definitions.sh ARCHIVE OUTPUT [NM]
set -eu
export LC_ALL=C
archive=$1
out=$2
nm=${3:-nm}
# Local functions (t) and objects (r, d, b) of the library's own namespaces, with their sizes.
# Copies of the C++ library's inline functions are local in the archive too, but a program has its
# own copies of those, which it must keep.
local=$("$nm" --defined-only --print-size "$archive" | awk 'NF == 4 && $3 ~ /^[trdb]$/ { print $3, $2, $4 }' |
  sort -u -k3,3)
names=$(paste -d ' ' <(cat <<<"$local") <(awk '{ print $3 }' <<<"$local" | c++filt) |
  awk '$4 ~ /^(machineid::|platform::|\(anonymous)/ { print $1, $2, $3 }')
count=$(grep -c . <<<"$names" || true)
# Without these the archive was not read as it should be: the digits of the app-specific
# identifier, the error texts and the trim are the library's insides.
for must in _ZN9machineid6detail10kHexDigitsE _ZN9machineid6detail17error_descriptionEi \
  _ZN9machineid6detail16trim_white_spaceESt17basic_string_viewIcSt11char_traitsIcEE; do
  grep -q " $must\$" <<<"$names" || { echo "clash_definitions: $archive has no internal name $must"; exit 1; }
done
{
  echo "// The $count internal names of the machineid archive, defined by the program as something else."
  echo "#include <cstdlib>"
  echo 'extern "C" {'
  i=0
  while read -r type size name; do
    i=$((i + 1))
    if [ "$type" = t ]; then
      echo "[[noreturn]] void machineid_clash_$i() __asm__(\"$name\");"
      echo "void machineid_clash_$i() { std::abort(); }"
    else
      echo "__attribute__((used)) unsigned char machineid_clash_$i[$((16#$size > 0 ? 16#$size : 1))] __asm__(\"$name\") = {};"
    fi
  done <<<"$names"
  echo '}'
} >"$out"
echo "clash_definitions: $count internal names defined in $out"
