# SPDX-License-Identifier: MIT
# Sourced by the scripts that run a chosen few of a GoogleTest program's tests: a selection that
# runs a number of tests other than the one it states, or skips one, proves nothing, and says so.

# run_selected COUNT PROGRAM FILTER [VARIABLE=VALUE...]: runs the tests of PROGRAM that FILTER
# selects, with the variables in the environment. Returns 0 when exactly COUNT ran and passed, 77
# when they ran but one or more were skipped, 1 otherwise; `selection_report` holds what the
# program printed, and `selection_problem` why it did not return 0.
run_selected() {
  local count=$1 program=$2 filter=$3 status ran skipped
  shift 3
  selection_report=$(env "$@" "$program" --gtest_filter="$filter" 2>&1)
  status=$?
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' <<<"$selection_report")
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:$/\1/p' <<<"$selection_report")
  selection_problem=""
  if [ "${ran:-0}" != "$count" ]; then
    selection_problem="$filter ran ${ran:-no} tests, not $count"
    return 1
  elif [ $status != 0 ]; then
    selection_problem="failed: $(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_./]*\)$/\1/p' <<<"$selection_report" | tr '\n' ' ')"
    return 1
  elif [ -n "$skipped" ]; then
    # GoogleTest prints the reason on the line after "Skipped".
    selection_problem="skipped: $(grep -A1 'Skipped$' <<<"$selection_report" | grep -v -e 'Skipped$' -e '^--$' |
      sort -u | tr '\n' ' ')"
    return 77
  fi
  return 0
}
