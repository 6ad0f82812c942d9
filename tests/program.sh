#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks of a built executable of the command.
#
# Usage: tests/program.sh hardening EXECUTABLE KIND PAGE MOST [OBJDUMP]
#          fails when the executable loses a hardening property that its KIND promises (own-entry,
#          static-pie or static; READELF names the readelf for its machine). Every kind: no program
#          interpreter and no shared library, no segment both writable and executable, a
#          non-executable stack, and the stack protector in use. A static PIE (the program with its
#          own entry, and the C-library program where the C library can start one) is loaded at a
#          random address. The program with its own entry, every object of which is the project's,
#          also has no relocation left to apply but relative ones (which its entry applies) and the notes that mark it for the processor's
#          control-flow protection: IBT and SHSTK on x86-64, BTI and PAC on aarch64; on other
#          machines it has none to carry. And it can be mapped by a kernel with pages of PAGE bytes,
#          the largest of its machine (each loadable segment aligned to them, its offset in the file
#          and its address alike modulo PAGE), yet holds at most MOST bytes stripped ("-" for a
#          build whose code is not optimized; STRIP names the strip of its machine): where GNU ld
#          linked it for pages larger than 4 KiB, it pads the file instead, and that part is left
#          out, saying why.
#        tests/program.sh stack-guard EXECUTABLE [EMULATOR]
#          the stack protector's guard of the program with its own entry, read by gdb when main
#          begins, after the entry has set it: not zero, its low byte zero (so that a string
#          overflow cannot copy past it), and another one in another run, as the kernel's random
#          bytes are. A program for another machine runs under the emulator, whose gdb server
#          gdb-multiarch reads.
#        tests/program.sh check E2E_TESTS EXECUTABLE [EMULATOR]
#          the build matrix's check of a build: three tests of the end-to-end suite, all of which
#          must run and pass: an identifier bound over the first path prints exactly, both files
#          missing give the panic line and status 2, and a run makes exactly the system calls of the
#          program with its own entry (seen by strace, or by the emulator's own trace for a program
#          of another machine); prints "ok", "NOT CHECKED: WHY" or "CHECK FAILED: WHY". A build on
#          the C library fails the last, as it should.
#        tests/program.sh check-self-test E2E_TESTS OWN_ENTRY_EXECUTABLE C_LIBRARY_EXECUTABLE
#          the check, checked: it passes the program with its own entry, and fails a program on the
#          C library for the system calls it makes, not for want of tests to run
#        tests/program.sh below-a-mount E2E_TESTS EXECUTABLE
#          the end-to-end tests run, rather than skip, where something is mounted below the folder
#          that their trees are made in and they may not mount directly: inside a user namespace,
#          root there but without CAP_SYS_ADMIN (as in a container), with a file system mounted in
#          that folder
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
what=${1:-}
shift

hardening() {
  local exe=$1 kind=$2 page=$3 most=$4 objdump=${5:-objdump} elf segments machine properties stripped size
  elf=$(dirname "$0")/elf.sh
  holds() {  # DESCRIPTION COMMAND...: the property holds when COMMAND succeeds
    if "${@:2}" >/dev/null 2>&1; then ok "$1"; else echo "LOST: $1"; failed=1; fi
  }
  segments=$("$elf" segments "$exe")
  no_segment_writable_and_executable() { ! grep -qE "^LOAD .*W.*E" <<<"$segments"; }
  # A call of the guard's failure, whatever the machine's call instruction (call, bl, brasl, jal): an
  # instruction line that names it as its target.
  calls_the_guard_failure() {
    "$objdump" -d "$exe" | grep -qE "^ +[0-9a-f]+:.*<__stack_chk_fail(_local)?(@plt)?(\+0x[0-9a-f]+)?>"
  }
  case $kind in
    own-entry | static-pie) holds "position-independent executable (loaded at a random address)" \
      test "$("$elf" type "$exe")" = DYN ;;
    static) holds "static executable at a fixed address, as this machine's C library starts no other" \
      test "$("$elf" type "$exe")" = EXEC ;;
    *) echo "program.sh: no kind $kind"; exit 2 ;;
  esac
  holds "no program interpreter" test -z "$("$elf" interpreter "$exe")"
  holds "no shared library needed" test -z "$("$elf" needed "$exe")"
  holds "no segment both writable and executable" no_segment_writable_and_executable
  holds "non-executable stack" grep -qxE "GNU_STACK RW?" <<<"$segments"
  holds "stack protector in use" calls_the_guard_failure
  [ "$kind" = own-entry ] || return 0
  holds "no relocations left to apply but relative ones, which the entry applies" \
    test "$("$elf" other-relocations "$exe")" = 0
  machine=$("$elf" machine "$exe")
  properties=$("$elf" properties "$exe")
  case $machine in
    *X86-64* | *80386*) holds "IBT and SHSTK marked compatible" grep -q "x86 feature: IBT, SHSTK" <<<"$properties" ;;
    *AArch64*) holds "BTI and PAC marked compatible" grep -q "AArch64 feature: BTI, PAC" <<<"$properties" ;;
    *) ok "no control-flow marks that the toolchain gives for $machine" ;;
  esac
  mappable() {
    local offset address align
    while read -r offset address align; do
      [ "$align" -ge "$page" ] && [ $(((offset - address) % page)) = 0 ] || return 1
    done < <("$elf" loads "$exe")
  }
  holds "every loadable segment mappable with pages of $page bytes" mappable
  [ "$most" != - ] || return 0
  stripped=$(scratch stripped)/telemetry
  if ! "${STRIP:-strip}" -o "$stripped" "$exe"; then
    wrong "cannot strip $exe"
    return
  fi
  size=$(stat -c %s "$stripped")
  if [ "$page" -gt 4096 ] && [ -z "$("$elf" linker "$exe")" ]; then
    skip "the size: GNU ld pads the program ($size bytes stripped) so that RELRO ends on a page of $page bytes; lld would not (apt-get install lld)"
  else
    holds "at most $most bytes stripped ($size bytes)" test "$size" -le "$most"
  fi
}

stack_guard() {
  local exe=$1 emulator=${2:-} read_guard first second
  if [ -z "$emulator" ]; then
    command -v gdb >/dev/null || { skip "needs gdb, to read the guard of a running program"; exit 77; }
  else
    command -v gdb-multiarch >/dev/null ||
      { skip "needs gdb-multiarch, to read the guard of a program under the emulator"; exit 77; }
  fi
  read_guard='printf "guard=%lx\n", __stack_chk_guard'
  guard() {
    if [ -z "$emulator" ]; then
      gdb -nx -batch -ex 'break main' -ex run -ex "$read_guard" -ex kill "$exe" </dev/null 2>/dev/null
    else
      local port=$((20000 + RANDOM % 20000))
      timeout 60 "$emulator" -g "$port" "$exe" >/dev/null 2>&1 &
      timeout 60 gdb-multiarch -nx -batch -ex "target remote localhost:$port" -ex 'break main' -ex continue \
        -ex "$read_guard" -ex kill "$exe" </dev/null 2>/dev/null
      wait
    fi | sed -n 's/^guard=//p'
  }
  first=$(guard)
  second=$(guard)
  echo "guards of two runs: ${first:-none} and ${second:-none}"
  case $first in
    "" | 0) wrong "no guard was set" ;;
    *00) ok "the guard is set, with its low byte zero" ;;
    *) wrong "the guard's low byte is not zero" ;;
  esac
  if [ "$first" != "$second" ]; then ok "two runs have two guards"; else wrong "two runs had the same guard"; fi
}

check() {
  local e2e=$1 exe=$2 emulator=${3:-} checks status
  checks=EndToEnd.PrintsTheTrimmedIdentifier:EndToEnd.PanicsWhenNeitherFileCanBeRead
  if [ -n "$emulator" ]; then
    checks+=:Emulated.MakesOnlyTheSystemCallsItsWorkNeeds
  else
    checks+=:Traced.MakesOnlyTheSystemCallsItsWorkNeeds
  fi
  run_selected 3 "$checks" TELEMETRY_EXE="$exe" TELEMETRY_OWN_ENTRY=1 TELEMETRY_EMULATOR="$emulator" -- "$e2e"
  status=$?
  case $status in
    0) echo "ok" ;;
    # A check that cannot run on this machine proves nothing about the build.
    77) echo "NOT CHECKED: $selection_problem" ;;
    *) echo "CHECK FAILED: $selection_problem"
       grep -E '^(Expected|  Actual|Which is|Value of|  [a-z_(].*$)' <<<"$selection_report" | head -8 ;;
  esac
  return $status
}

check_self_test() {
  local e2e=$1 own_entry=$2 c_library=$3 result
  command -v strace >/dev/null || { skip "needs strace, which the check runs"; exit 77; }
  if result=$(check "$e2e" "$own_entry"); then ok "the program with its own entry passes: $result"; else
    # Where the end-to-end tests cannot run, neither can the check, whose precondition that is.
    case $result in "NOT CHECKED: skipped: "*) skip "the check cannot run here: ${result#NOT CHECKED: skipped: }"; exit 77 ;; esac
    wrong "the program with its own entry did not pass: $result"
    return
  fi
  if result=$(check "$e2e" "$c_library"); then
    wrong "the program on the C library passed: $result"
    return
  fi
  case $result in
    "CHECK FAILED: "*Traced.MakesOnlyTheSystemCallsItsWorkNeeds*) ok "the program on the C library fails the system calls: ${result%%$'\n'*}" ;;
    *) wrong "the program on the C library failed, but not for its system calls: $result" ;;
  esac
}

below_a_mount() {
  local e2e=$1 exe=$2 refused status
  # (A process of more than one thread may not enter a user namespace. The tests' own code names
  # the sanitizer's entry, as text, to tell a sanitized command: its symbol is what counts.)
  if nm "$e2e" 2>/dev/null | grep -qE ' [TtWw] __tsan_init$'; then
    skip "the tests are built with ThreadSanitizer, whose thread of its own keeps them from a user namespace"
    exit 77
  fi
  if ! refused=$(unshare --user --map-root-user --mount true 2>&1); then
    skip "needs a user namespace, to mount a file system below the tests' folder (${refused#unshare: })"
    exit 77
  fi
  mkdir "$work/below"
  # The tests then find that they may not mount directly, and make their own user namespace, in which
  # the mount below their folder is locked in place.
  # shellcheck disable=SC2016 # the script of sh -c, which takes its arguments itself
  run_selected 1 EndToEnd.PrintsTheTrimmedIdentifier TMPDIR="$work" TELEMETRY_EXE="$exe" -- \
    unshare --user --map-root-user --mount sh -c 'mount -t tmpfs below "$1" && shift && exec setpriv --bounding-set=-sys_admin "$@"' \
    sh "$work/below" "$e2e"
  status=$?
  case $status in
    0) ok "with a file system mounted below their folder, the end-to-end tests run" ;;
    *) wrong "with a file system mounted below their folder: $selection_problem"$'\n'"$selection_report" ;;
  esac
}

case $what in
  below-a-mount) work=$(scratch mount); below_a_mount "$@" ;;
  hardening) hardening "$@" ;;
  stack-guard) stack_guard "$@" ;;
  check) check "$@"; exit ;;
  check-self-test) check_self_test "$@" ;;
  *) echo "usage: tests/program.sh hardening|stack-guard|check|check-self-test ..." >&2; exit 2 ;;
esac
exit $failed
