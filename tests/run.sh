#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests of BUILD_DIR with CTest, which shows a test's output only when it fails; then why
# each test that did not run was skipped, and each part that a test which ran left out, one line
# each ("skipped NAME: REASON", "skipped NAME, in part: REASON"), and CTest's summary line again,
# so that it closes the log. CTEST_OPTIONs choose the tests (--label-regex, --label-exclude, ...).
#
# Usage: tests/run.sh BUILD_DIR [JOBS [CTEST_OPTION...]]
set -u
export LC_ALL=C
build=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
log=$build/ctest.log
report=$build/junit.xml
rm -f "$report"
# The whole output of every test reaches the report, however long, so that no reason is cut off.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --output-junit "$report" --test-output-size-passed 1000000 \
  --test-output-size-failed 1000000 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

# The reasons, from the report: a test that failed is not listed, whatever it printed.
[ ! -f "$report" ] || awk '
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  /<testcase / {
    match($0, /name="[^"]*"/); name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
    skipped = $0 ~ /status="notrun"/; passed = $0 ~ /status="run"/; count = 0; after_skipped = 0; next
  }
  /<\/testcase>/ {
    if (skipped && count == 0) printf "skipped %s: (it gave no reason)\n", name
    skipped = 0; passed = 0; next
  }
  !skipped && !passed { next }
  {
    line = unescape($0); sub(/^[\t ]*<system-out>/, "", line); sub(/<\/system-out>$/, "", line)
  }
  # A script names a part it left out as "skipped: REASON", and so does one that skips whole.
  passed { if (line ~ /^skipped: /) printf "skipped %s, in part: %s\n", name, substr(line, 10); next }
  # GoogleTest: "FILE:LINE: Skipped" and the reason on the next line.
  after_skipped { if (line != "") { printf "skipped %s: %s\n", name, line; count++ } after_skipped = 0; next }
  line ~ / Skipped$/ { after_skipped = 1; next }
  line ~ /^skipped: / { printf "skipped %s: %s\n", name, substr(line, 10); count++ }
' "$report" | sort -u
grep -E '^[0-9]+% tests passed' "$log" | tail -1
exit "$status"
