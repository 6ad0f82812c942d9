#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the library's tests that need no tree of their own against the shared library of another
# machine, under the emulator, which loads the program's libraries from that machine's folder of
# the cross toolchain; and names the tests it leaves out, which the emulator so run cannot follow
# into a tree of their own. Where the emulator does not run that machine's dynamically linked
# programs at all, as a program that only prints shows, the test is skipped.
#
# Usage: tests/emulated_shared_test.sh EMULATOR LIBRARY_ROOT TEST_PROGRAM DYNAMIC_PROBE
set -u
export LC_ALL=C
emulator=$1
root=$2
program=$3
probe=$4
if ! said=$("$emulator" -L "$root" "$probe" 2>&1) || [ "$said" != "a dynamically linked program runs" ]; then
  echo "skipped: the emulator does not run this machine's dynamically linked programs: one that only prints said '${said//$'\n'/ }'"
  exit 77
fi
# (The tests that the emulator cannot run as the machine would are told that it runs them.)
TELEMETRY_EMULATOR=$emulator "$emulator" -L "$root" "$program" --gtest_filter='-LibraryTest.*' || exit 1
echo "skipped: LibraryTest.* against the shared library (the emulator that loads its libraries cannot follow a process into a tree of its own; the archive's runs of them do)"
