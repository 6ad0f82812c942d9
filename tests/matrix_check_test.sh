#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The build matrix's check of a program, checked: it passes the program with its own entry, and
# fails a program on the C library for the system calls it makes, not for want of tests to run.
#
# Usage: tests/matrix_check_test.sh E2E_TESTS OWN_ENTRY_EXECUTABLE C_LIBRARY_EXECUTABLE
set -u
export LC_ALL=C
e2e=$1
own_entry=$2
c_library=$3
command -v strace >/dev/null || { echo "skipped: needs strace, which the check runs"; exit 77; }
check=$(dirname "$0")/check_program.sh
if result=$("$check" "$e2e" "$own_entry"); then echo "ok: the program with its own entry passes: $result"; else
  # Where the end-to-end tests cannot run, neither can the check, whose precondition that is.
  case $result in "NOT CHECKED: skipped: "*) echo "skipped: the check cannot run here: ${result#NOT CHECKED: skipped: }"; exit 77 ;; esac
  echo "the program with its own entry did not pass: $result"
  exit 1
fi
if result=$("$check" "$e2e" "$c_library"); then
  echo "the program on the C library passed: $result"
  exit 1
fi
case $result in
  "CHECK FAILED: "*Traced.MakesOnlyTheSystemCallsItsWorkNeeds*) echo "ok: the program on the C library fails the system calls: ${result%%$'\n'*}" ;;
  *) echo "the program on the C library failed, but not for its system calls: $result"; exit 1 ;;
esac
