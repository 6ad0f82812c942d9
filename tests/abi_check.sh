#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Guards the shared library's binary interface against the baselines of its releases: the exported
# functions, their symbol versions and the types they take. Adding functions is allowed; removing
# or changing any, or changing a type they take (a structure's fields, say), fails.
#
# Usage: tests/abi_check.sh LIBRARY BASELINE...    compares LIBRARY with each BASELINE
#        tests/abi_check.sh --write BASELINE LIBRARY    writes BASELINE from LIBRARY, for a release
#        tests/abi_check.sh --self-test VERSION_SCRIPT BASELINE    checks the check with stand-ins
set -u
export LC_ALL=C
command -v abidiff >/dev/null || { echo "skipped: needs abidiff and abidw (apt-get install abigail-tools)"; exit 77; }

# Reads the interface of what the library exports, and nothing of its insides.
options=(--exported-interfaces-only)

compare() {  # BASELINE LIBRARY: prints abidiff's report; fails unless the change only adds
  local report status
  report=$(abidiff "${options[@]}" "$1" "$2")
  status=$?
  echo "$report"
  # abidiff's status is a set of bits: 1 an error, 2 a usage error, 4 a change, 8 an incompatible one.
  [ $((status & 11)) = 0 ] || return 1
  [ $((status & 4)) = 0 ] && return 0
  # A change: only additions pass, no function or variable removed or changed.
  grep -qE '^Functions changes summary: 0 Removed, 0 Changed' <<<"$report" &&
    grep -qE '^Variables changes summary: 0 Removed, 0 Changed' <<<"$report" &&
    ! grep -qE 'symbols? changes summary: [1-9][0-9]* Removed' <<<"$report"
}

case ${1:-} in
  --write)
    abidw "${options[@]}" --no-corpus-path --no-comp-dir-path --no-show-locs --drop-undefined-syms \
      --type-id-style hash "$3" >"$2"
    ;;
  --self-test)
    script=$2
    baseline=$3
    work=$(mktemp -d "${TMPDIR:-/tmp}/machineid-abi-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # Stand-ins for the library, built from its public header with one thing changed each.
    cat >"$work/stand-in.c" <<'C'
#include <stddef.h>
struct machineid_lookup {
  const char* id;
  size_t length;
  const char* failure;
  int error;
#ifdef GROWN
  int grown;
#endif
};
int machineid_get(struct machineid_lookup* lookup) { return lookup == NULL; }
int machineid_app_specific(const char* app_id, struct machineid_lookup* lookup) { return !app_id || !lookup; }
void machineid_release(struct machineid_lookup* lookup) { (void)lookup; }
int machineid_id128(unsigned char id[16]) { return id == NULL; }
int machineid_app_specific_id128(const unsigned char app_id[16], unsigned char id[16]) { return !app_id || !id; }
char* machineid_format_id128(const unsigned char id[16], char text[33]) { return id ? text : NULL; }
char* machineid_format_uuid(const unsigned char id[16], char text[37]) { return id ? text : NULL; }
int machineid_parse_id128(const char* text, unsigned char id[16]) { return !text || !id; }
#ifndef REMOVED
size_t machineid_trim(const char* bytes, size_t length, size_t* offset) { (void)bytes, (void)offset; return length; }
#endif
#ifdef WIDER
const char* machineid_version(long which) { return which ? "" : "1.4.0"; }
#else
const char* machineid_version(void) { return "1.4.0"; }
#endif
#ifdef ADDED
int machineid_added(void) { return 0; }
#endif
C
    cp "$script" "$work/added.map"
    last=$(sed -n 's/^\(MACHINEID_[0-9.]*\) {$/\1/p' "$script" | tail -1)
    printf 'MACHINEID_NEXT {\n  global:\n    machineid_added;\n} %s;\n' "$last" >>"$work/added.map"
    failed=0
    for case in "unchanged||pass" "a function added|-DADDED|pass" "a function removed|-DREMOVED|fail" \
      "a field added to the structure|-DGROWN|fail" "a parameter added|-DWIDER|fail"; do
      IFS='|' read -r name define want <<<"$case"
      map=$script
      [ -z "$define" ] || [ "$define" != -DADDED ] || map=$work/added.map
      "${CC:-cc}" -g -shared -fPIC $define -Wl,--version-script="$map" -Wl,-soname,libmachineid.so.1 \
        -o "$work/libmachineid.so" "$work/stand-in.c" || { echo "could not build the stand-in: $name"; exit 1; }
      if compare "$baseline" "$work/libmachineid.so" >"$work/report"; then got=pass; else got=fail; fi
      if [ "$got" = "$want" ]; then echo "ok: $name: the check says $got"; else
        echo "WRONG: $name: the check says $got, not $want:"; cat "$work/report"; failed=1
      fi
    done
    exit $failed
    ;;
  *)
    library=$1
    shift
    failed=0
    for baseline in "$@"; do
      if compare "$baseline" "$library" >/dev/null; then
        echo "ok: the binary interface of $library is that of ${baseline##*/}, or adds to it"
      else
        compare "$baseline" "$library"
        echo "the binary interface of $library breaks that of ${baseline##*/}"
        failed=1
      fi
    done
    exit $failed
    ;;
esac
