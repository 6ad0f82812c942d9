#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when an executable of the command loses a hardening property that its kind promises. Every
# kind: no program interpreter and no shared library, no segment both writable and executable, a
# non-executable stack, and the stack protector in use. A static PIE (the program with its own
# entry, and the C-library program where the C library can start one) is loaded at a random
# address. The program with its own entry, every object of which is the project's, also has no
# relocation left to apply and the notes that mark it for the processor's control-flow protection:
# IBT and SHSTK on x86-64, BTI and PAC on aarch64; on other machines it has none to carry.
#
# Usage: tests/hardening_test.sh EXECUTABLE KIND [OBJDUMP] (KIND: own-entry, static-pie or static;
#        READELF names the readelf for the executable's machine)
set -u
export LC_ALL=C
exe=$1
kind=$2
objdump=${3:-objdump}
elf=$(dirname "$0")/../cmake/elf.sh
failed=0
check() {  # DESCRIPTION COMMAND...: the property holds when COMMAND succeeds
  if "${@:2}" >/dev/null 2>&1; then echo "ok: $1"; else echo "LOST: $1"; failed=1; fi
}
segments=$("$elf" segments "$exe")
case $kind in
  own-entry | static-pie) check "position-independent executable (loaded at a random address)" \
    test "$("$elf" type "$exe")" = DYN ;;
  static) check "static executable at a fixed address, as this machine's C library starts no other" \
    test "$("$elf" type "$exe")" = EXEC ;;
  *) echo "hardening_test: no kind $kind"; exit 2 ;;
esac
check "no program interpreter" test -z "$("$elf" interpreter "$exe")"
check "no shared library needed" test -z "$("$elf" needed "$exe")"
check "no segment both writable and executable" bash -c '! grep -E "^LOAD .*W.*E" <<<"$1"' _ "$segments"
check "non-executable stack" grep -qxE "GNU_STACK RW?" <<<"$segments"
# A call of the guard's failure, whatever the machine's call instruction (call, bl, brasl, jal): an
# instruction line that names it as its target.
check "stack protector in use" bash -c '"$2" -d "$1" | grep -qE "^ +[0-9a-f]+:.*<__stack_chk_fail(_local)?(@plt)?(\+0x[0-9a-f]+)?>"' \
  _ "$exe" "$objdump"
if [ "$kind" = own-entry ]; then
  check "no relocations left to apply" test "$("$elf" relocations "$exe")" = 0
  machine=$("$elf" machine "$exe")
  properties=$("$elf" properties "$exe")
  case $machine in
    *X86-64*) check "IBT and SHSTK marked compatible" grep -q "x86 feature: IBT, SHSTK" <<<"$properties" ;;
    *AArch64*) check "BTI and PAC marked compatible" grep -q "AArch64 feature: BTI, PAC" <<<"$properties" ;;
    *) echo "ok: no control-flow marks that the toolchain gives for $machine" ;;
  esac
fi
exit $failed
