#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every test of BUILD_DIR with CTest, which shows a test's output only when it fails; then the
# reasons of the tests that were skipped, and CTest's summary line again, so that it closes the log.
#
# Usage: tests/run_ctest.sh BUILD_DIR [JOBS [CTEST_OPTION...]]
set -u
export LC_ALL=C
build=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
log=$build/ctest.log
ctest --test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$build/junit.xml" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
"$(dirname "$0")/skip_reasons.sh" "$build/junit.xml"
grep -E '^[0-9]+% tests passed' "$log" | tail -1
exit "$status"
