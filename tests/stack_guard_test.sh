#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The stack protector's guard of the program with its own entry, read by gdb as the program ends:
# not zero, its low byte zero (so that a string overflow cannot copy past it), and another one in
# another run, as the kernel's random bytes are.
set -u
exe=$1
command -v gdb >/dev/null || { echo "skipped: needs gdb, to read the guard of a running program"; exit 77; }
guard() {
  gdb -nx -batch -ex 'catch syscall exit_group' -ex run -ex 'printf "guard=%lx\n", __stack_chk_guard' "$exe" \
    </dev/null 2>/dev/null | sed -n 's/^guard=//p'
}
first=$(guard)
second=$(guard)
echo "guards of two runs: ${first:-none} and ${second:-none}"
case $first in
  "" | 0) echo "no guard was set"; exit 1 ;;
  *00) ;;
  *) echo "the guard's low byte is not zero"; exit 1 ;;
esac
[ "$first" != "$second" ] || { echo "two runs had the same guard"; exit 1; }
echo "ok"
