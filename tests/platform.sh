#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The platform layer of the program without the C library, by itself: tests/platform_test.cpp, run
# on the machine it is built for (under EMULATOR, where one is given) in a folder of files of every
# size that it reads, with descriptor 3 a pipe to a reader that starts late, so that the program's
# output loop finds it full and waits. The program's checks must all hold, its status be 0, and
# the reader get every byte it wrote.
#
# Usage: tests/platform.sh PLATFORM_TEST [EMULATOR]
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
program=$1
emulator=${2:-}
work=$(scratch platform)
mkdir "$work/files"
# The fixtures' pattern: lines of 250 letters, a to z over and over, and a line feed.
alphabet=abcdefghijklmnopqrstuvwxyz
line=$(printf "$alphabet%.0s" 1 2 3 4 5 6 7 8 9)${alphabet:0:16}
pattern() { yes "$line" | head -c "$1"; }
for size in 0 1 255 256 257 4095 4096 4097 65535 65536 65537 1048577; do
  pattern $size >"$work/files/$size"
done
run=("$program")
[ -z "$emulator" ] || run=("$emulator" "$program")
(cd "$work" && exec "${run[@]}" 3>&1 >"$work/report") | { sleep 0.5; cat >"$work/received"; }
status=${PIPESTATUS[0]}
cat "$work/report"
same "the status of the program${emulator:+ under ${emulator##*/}}" "$status" 0
same "its last line" "$(tail -1 "$work/report")" "ok: every check held"
if cmp -s "$work/received" <(pattern 1048577); then ok "the slow reader got every byte, in order"; else
  wrong "the slow reader got $(stat -c %s "$work/received") bytes, or others than were written"
fi
exit $failed
