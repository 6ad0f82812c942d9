#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What tests/run.sh says after a run, on a folder of CTest's of a few tests that pass, skip and skip
# in part: how many ran and how many skipped, each reason once, a reason that three tests or more
# share said once with their count and the pattern of their names (or their names, where they have
# little in common), and CTest's summary line last.
#
# Usage: tests/summary.sh
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
command -v ctest >/dev/null || { skip "the summary of a run (needs ctest)"; exit 77; }
folder=$(scratch summary)
cat >"$folder/CTestTestfile.cmake" <<'CTEST'
foreach(name e2e.first.Case e2e.second.Case e2e.third.Case)
  add_test(${name} sh -c "echo 'skipped: no tree can be had here'; exit 77")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
foreach(name alpha beta gamma)
  add_test(${name} sh -c "echo 'skipped: needs a tool'; exit 77")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
add_test(alone sh -c "echo 'skipped: its own reason'; exit 77")
set_tests_properties(alone PROPERTIES SKIP_RETURN_CODE 77)
add_test(partly sh -c "echo 'skipped: a part'")
add_test(passes true)
CTEST
said=$("$(dirname "$0")/run.sh" "$folder" 2 | sed -n '/^skipped /,$p')
same "tests/run.sh closes a run with its skips, once each, its counts and CTest's summary" "$said" \
  "skipped alone: its own reason
skipped 3 tests alpha, beta, gamma: needs a tool
skipped 3 tests e2e.*.Case: no tree can be had here
skipped partly, in part: a part
2 tests ran, 7 skipped
100% tests passed, 0 tests failed out of 9"
exit $failed
