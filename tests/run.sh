#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests of BUILD_DIR with CTest, which shows a test's output only when it fails; then why
# each test that did not run was skipped, and each part that a test which ran left out ("skipped
# NAME: REASON", "skipped NAME, in part: REASON"; a reason that several tests share once, as
# "skipped COUNT tests PATTERN: REASON", or with their names where they have little in common),
# how many tests ran and how many skipped, and CTest's summary line again, so that it closes the
# log. CTEST_OPTIONs choose the tests (--label-regex, --label-exclude, ...).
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

# The reasons, from the report, as "NAME<tab>, in part<tab>REASON" lines (a test that failed is not
# listed, whatever it printed), and last the counts, as "COUNTS<tab>RAN<tab>SKIPPED".
[ ! -f "$report" ] || awk -F '\t' '
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  function reason(part, text) { printf "%s\t%s\t%s\n", name, part, text }
  /<testcase / {
    match($0, /name="[^"]*"/); name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
    skipped = $0 ~ /status="notrun"/; passed = $0 ~ /status="run"/; count = 0; after_skipped = 0
    ran += passed || $0 ~ /status="fail"/; not_run += skipped
    next
  }
  /<\/testcase>/ {
    if (skipped && count == 0) reason("", "(it gave no reason)")
    skipped = 0; passed = 0; next
  }
  !skipped && !passed { next }
  {
    line = unescape($0); sub(/^[\t ]*<system-out>/, "", line); sub(/<\/system-out>$/, "", line)
  }
  # A script names a part it left out as "skipped: REASON", and so does one that skips whole.
  passed { if (line ~ /^skipped: /) reason(", in part", substr(line, 10)); next }
  # GoogleTest: "FILE:LINE: Skipped" and the reason on the next line.
  after_skipped { if (line != "") { reason("", line); count++ } after_skipped = 0; next }
  line ~ / Skipped$/ { after_skipped = 1; next }
  line ~ /^skipped: / { reason("", substr(line, 10)); count++ }
  END { printf "COUNTS\t%d\t%d\n", ran, not_run }
' "$report" | sort -u | awk -F '\t' '
  # The names of a group as one pattern: their common beginning and end about a "*".
  function pattern(names, n,   first, last, i, j) {
    first = names[1]; last = names[1]
    for (i = 2; i <= n; i++) {
      while (substr(names[i], 1, length(first)) != first) first = substr(first, 1, length(first) - 1)
      while (length(last) > 0 && substr(names[i], length(names[i]) - length(last) + 1) != last) last = substr(last, 2)
    }
    for (j = 1; j <= n; j++) if (length(first) + length(last) > length(names[j])) last = ""
    return first "*" last
  }
  $1 == "COUNTS" { counts = sprintf("%d tests ran, %d skipped", $2, $3); next }
  {
    key = $2 "\t" $3
    if (!(key in size)) order[++keys] = key
    members[key, ++size[key]] = $1
  }
  END {
    for (k = 1; k <= keys; k++) {
      key = order[k]; split(key, part, "\t"); n = size[key]
      if (n < 3) {
        for (i = 1; i <= n; i++) printf "skipped %s%s: %s\n", members[key, i], part[1], part[2]
        continue
      }
      for (i = 1; i <= n; i++) names[i] = members[key, i]
      # (Names with little in common, less than four characters, are listed instead.)
      shown = pattern(names, n)
      if (length(shown) < 5) { shown = names[1]; for (i = 2; i <= n; i++) shown = shown ", " names[i] }
      printf "skipped %d tests %s%s: %s\n", n, shown, part[1], part[2]
    }
    if (counts != "") print counts
  }
'
grep -E '^[0-9]+% tests passed' "$log" | tail -1
exit "$status"
