#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The stack protector's guard of the program with its own entry, read by gdb when main begins, after
# the entry has set it: not zero, its low byte zero (so that a string overflow cannot copy past it),
# and another one in another run, as the kernel's random bytes are. A program for another machine
# runs under the emulator, whose gdb server gdb-multiarch reads.
#
# Usage: tests/stack_guard_test.sh EXECUTABLE [EMULATOR]
set -u
export LC_ALL=C
exe=$1
emulator=${2:-}
if [ -z "$emulator" ]; then
  command -v gdb >/dev/null || { echo "skipped: needs gdb, to read the guard of a running program"; exit 77; }
else
  command -v gdb-multiarch >/dev/null ||
    { echo "skipped: needs gdb-multiarch, to read the guard of a program under the emulator"; exit 77; }
fi
read_guard='printf "guard=%lx\n", __stack_chk_guard'
guard() {
  if [ -z "$emulator" ]; then
    gdb -nx -batch -ex 'break main' -ex run -ex "$read_guard" -ex kill "$exe" </dev/null 2>/dev/null
  else
    local port=$((20000 + RANDOM % 20000))
    timeout 60 "$emulator" -g "$port" "$exe" >/dev/null 2>&1 &
    timeout 60 gdb-multiarch -nx -batch -ex "target remote localhost:$port" -ex 'break main' -ex continue -ex "$read_guard" \
      -ex kill "$exe" </dev/null 2>/dev/null
    wait
  fi | sed -n 's/^guard=//p'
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
