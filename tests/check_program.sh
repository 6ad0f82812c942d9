#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a build of the command end to end, with three tests of the end-to-end suite, all of which
# must run and pass: an identifier bound over the first path prints exactly, both files missing
# give the panic line and status 2, and a run makes exactly the system calls of the program with
# its own entry (seen by strace, or by the emulator's own trace for a program of another machine).
# A build on the C library fails the last, as it should.
#
# Usage: tests/check_program.sh E2E_TESTS EXECUTABLE [EMULATOR]
set -u
export LC_ALL=C
e2e=$1
exe=$2
emulator=${3:-}
# shellcheck source=tests/selection.sh
. "$(dirname "$0")/selection.sh"
checks=EndToEnd.PrintsTheTrimmedIdentifier:EndToEnd.PanicsWhenNeitherFileCanBeRead
if [ -n "$emulator" ]; then
  checks+=:Emulated.MakesOnlyTheSystemCallsItsWorkNeeds
else
  checks+=:Traced.MakesOnlyTheSystemCallsItsWorkNeeds
fi
run_selected 3 "$e2e" "$checks" TELEMETRY_EXE="$exe" TELEMETRY_OWN_ENTRY=1 TELEMETRY_EMULATOR="$emulator"
status=$?
case $status in
  0) echo "ok" ;;
  # A check that cannot run on this machine proves nothing about the build.
  77) echo "NOT CHECKED: $selection_problem" ;;
  *) echo "CHECK FAILED: $selection_problem"
     grep -E '^(Expected|  Actual|Which is|Value of|  [a-z_(].*$)' <<<"$selection_report" | head -8 ;;
esac
[ $status = 0 ]
