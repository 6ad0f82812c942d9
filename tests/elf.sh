#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What an ELF file holds, as the build and the tests read it: every inspection in one place, each
# reading readelf's output in the C locale and by its fields, whatever the machine. READELF names
# the readelf that reads the file's machine (the cross toolchain's), readelf by default.
#
# Usage: tests/elf.sh QUESTION FILE
#   machine        the machine, as readelf names it ("Advanced Micro Devices X86-64", "AArch64")
#   type           EXEC, DYN or REL
#   interpreter    the program interpreter, or nothing
#   needed         the shared libraries needed, one a line
#   soname         the shared library's name
#   version-nodes  the names of the symbol versions that the file defines, one a line
#   other-relocations  how many relocations there are to apply that are not relative
#                  (R_..._RELATIVE: the load address added)
#   undefined      the names of the undefined symbols (other than the null one), one a line
#   segments       each segment's type and flags ("LOAD R E"), one a line
#   loads          each loadable segment's offset in the file, address and alignment, in decimal,
#                  one a line
#   linker         the linker that wrote the file, as its .comment names it ("LLD 14.0.6"), or
#                  nothing: GNU ld writes none
#   sections       the names of the sections, one a line
#   properties     the GNU property note's features ("x86 feature: IBT, SHSTK"), one a line
#   build-id       the GNU build ID, in hexadecimal
#   self-contained fails, saying why, unless the file asks for no program interpreter and no
#                  shared library, has no relocations but relative ones (which the own entry
#                  applies) and no undefined symbols: what an executable without the C library
#                  and its dynamic loader must be
set -euo pipefail
export LC_ALL=C
readelf=${READELF:-readelf}
question=$1
file=$2

# The symbol tables' lines, "Num: Value Size Type Bind Vis Ndx Name", with what ppc64le adds after
# the visibility ("[<localentry>: 8]") taken out, so that the fields count alike on every machine.
symbols() { "$readelf" --syms --wide "$file" | sed 's/\[<[^]]*>[^]]*\]//'; }

case $question in
  machine) "$readelf" --file-header --wide "$file" | sed -n 's/^ *Machine: *//p' ;;
  type) "$readelf" --file-header --wide "$file" | awk '$1 == "Type:" { print $2 }' ;;
  interpreter) "$readelf" --program-headers --wide "$file" | sed -n 's/.*\[Requesting program interpreter: \(.*\)\]/\1/p' ;;
  needed) "$readelf" --dynamic --wide "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' ;;
  soname) "$readelf" --dynamic --wide "$file" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' ;;
  version-nodes) "$readelf" --version-info --wide "$file" |
    awk '/^Version definition section/ { on = 1; next } /^Version (needs|symbols) section/ { on = 0 }
         on && /Name: / { for (i = 1; i < NF; i++) if ($i == "Name:") print $(i + 1) }' | sort -u ;;
  other-relocations)  # those that are not relative, which an own entry cannot apply
    "$readelf" --relocs --wide "$file" | awk '$1 ~ /^[0-9a-f]+$/ && $3 ~ /^R_/ && $3 !~ /_RELATIVE$/ { n++ }
                                             END { print n + 0 }' ;;
  undefined) symbols | awk '$7 == "UND" && NF >= 8 { print $8 }' | sort -u ;;
  segments) "$readelf" --program-headers --wide "$file" |
    awk '/^ +[A-Z_]+ +0x/ { flags = ""; for (i = 7; i <= NF && $i ~ /^[RWE]+$/; i++) flags = flags " " $i; print $1 flags }' ;;
  loads) "$readelf" --program-headers --wide "$file" | awk '$1 == "LOAD" { print $2, $3, $NF }' |
    while read -r offset address align; do echo "$((offset)) $((address)) $((align))"; done ;;
  linker) "$readelf" --string-dump=.comment "$file" 2>/dev/null | sed -n 's/.*\] *Linker: *//p' | head -1 ;;
  sections) "$readelf" --section-headers --wide "$file" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p' ;;
  properties) "$readelf" --notes "$file" | sed 's/^[[:space:]]*Properties:[[:space:]]*//; s/^[[:space:]]*//' |
    grep -E '^[A-Za-z0-9-]+ feature: ' || true ;;
  build-id) "$readelf" --notes "$file" | sed -n 's/^ *Build ID: *//p' ;;
  self-contained)
    failed=0
    loader=$("$0" interpreter "$file")$("$0" needed "$file")
    if [ -n "$loader" ]; then
      echo "$file asks for a dynamic loader or a shared library, which it must do without: $loader" >&2
      failed=1
    fi
    count=$("$0" other-relocations "$file")
    if [ "$count" != 0 ]; then
      echo "$file needs $count load-time relocations that are not relative, which its entry does not apply:" >&2
      "$readelf" --relocs --wide "$file" >&2
      failed=1
    fi
    undefined=$("$0" undefined "$file")
    if [ -n "$undefined" ]; then
      echo "$file needs symbols that nothing in it defines:" >&2
      sed 's/^/  /' <<<"$undefined" >&2
      failed=1
    fi
    exit $failed
    ;;
  *) echo "elf.sh: no question $question" >&2; exit 2 ;;
esac
