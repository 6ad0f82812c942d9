#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints why each test that CTest reported skipped in BUILD_DIR's last run did not run, one line
# each, from the output the test left in CTest's log.
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; next }
  # GoogleTest: "FILE:LINE: Skipped" and the reason on the next line; a script: "skipped: REASON".
  after_skipped { if ($0 != "") reasons[name] = $0; after_skipped = 0; next }
  / Skipped$/ { after_skipped = 1; next }
  /^skipped: / { reasons[name] = substr($0, 10) }
  END { for (n in reasons) printf "skipped %s: %s\n", n, reasons[n] }
' "$log" | sort
