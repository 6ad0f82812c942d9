#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints why each test that CTest did not run was skipped, and each part that a test which ran left
# out: every reason the test gave, from the JUnit report of the run (ctest --output-junit), one line
# each, "skipped NAME: REASON" for a whole test and "skipped NAME, in part: REASON" for a part. A
# test that failed is not listed, whatever it printed.
#
# Usage: tests/skip_reasons.sh JUNIT_REPORT
export LC_ALL=C
report=$1
[ -f "$report" ] || exit 0
awk '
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
