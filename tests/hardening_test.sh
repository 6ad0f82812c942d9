#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when the release executable loses a hardening property: a static PIE at a random address,
# no segment both writable and executable, a non-executable stack, no relocation left to apply,
# the stack protector in use, and the notes that mark it for the processor's control-flow
# protection: IBT and SHSTK on x86-64, BTI and PAC on aarch64.
#
# Usage: tests/hardening_test.sh EXECUTABLE [OBJDUMP]
set -u
exe=$1
objdump=${2:-objdump}
failed=0
check() {  # DESCRIPTION COMMAND...: the property holds when COMMAND succeeds
  if "${@:2}" >/dev/null 2>&1; then echo "ok: $1"; else echo "LOST: $1"; failed=1; fi
}
headers=$(readelf -hW "$exe")
segments=$(readelf -lW "$exe")
check "position-independent executable (loaded at a random address)" grep -q 'Type: *DYN' <<<"$headers"
check "no program interpreter" bash -c '! grep -q INTERP <<<"$1"' _ "$segments"
check "no shared library needed" bash -c '! readelf -dW "$1" | grep -q NEEDED' _ "$exe"
check "no segment both writable and executable" bash -c '! grep -E "^ +LOAD" <<<"$1" | grep -qE "RWE|W E"' _ "$segments"
check "non-executable stack" bash -c 'grep -E "GNU_STACK" <<<"$1" | grep -qE "RW +0x"' _ "$segments"
check "no relocations left to apply" bash -c 'readelf -rW "$1" | grep -q "There are no relocations"' _ "$exe"
check "stack protector in use" bash -c '"$2" -d "$1" | grep -qE "(call|bl)[^<]*<__stack_chk_fail>"' _ "$exe" "$objdump"
case $(sed -n 's/^ *Machine: *//p' <<<"$headers") in
  *X86-64*) check "IBT and SHSTK marked compatible" bash -c 'readelf -nW "$1" | grep -qE "x86 feature: IBT, SHSTK"' _ "$exe" ;;
  *AArch64*) check "BTI and PAC marked compatible" bash -c 'readelf -nW "$1" | grep -qE "AArch64 feature: BTI, PAC"' _ "$exe" ;;
  *) echo "LOST: no control-flow marks known for this machine"; failed=1 ;;
esac
exit $failed
