# shellcheck shell=bash disable=SC2034 # its variables are the sourcing script's to read
# SPDX-License-Identifier: MIT
# Sourced by the tests that are scripts: how a check says what it found, a run of a chosen few of a
# GoogleTest program's tests, and a program run in a tree of its own.
#
# A check prints one line, "ok: WHAT", "WRONG: WHAT" or "skipped: WHAT", which the list of skips
# after a run of the suite picks up (tests/run.sh); `failed` is 1 once a check went wrong.
export LC_ALL=C
failed=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; failed=1; }
skip() { echo "skipped: $*"; }
# skip_unbuilt MODULE ARGUMENTS...: where the build left MODULE out ("missing REASON"), says why and
# ends the script with the skip's status.
skip_unbuilt() {
  [ "${2:-}" = missing ] || return 0
  skip "$1: ${3:-}"
  exit 77
}
# python_advice PYTHON DEBIAN_PACKAGE PIP_PACKAGE: how PYTHON gets a module it lacks: Debian's package
# for the system's own interpreter, pip for a virtual environment or an interpreter of one's own.
python_advice() {
  if "$1" -c 'import sys; exit(sys.prefix != "/usr")' 2>/dev/null; then echo "apt-get install $2"; else
    echo "$1 -m pip install $3"
  fi
}

# has_pytest PYTHON: whether PYTHON imports pytest, which the Python module's tests need; says so where
# it does not (an interpreter of the user's own, ahead of the system's on PATH, may have none).
has_pytest() {
  "$1" -c 'import pytest' 2>/dev/null && return
  skip "$1: needs pytest ($(python_advice "$1" python3-pytest pytest))"
  return 1
}

# scratch NAME: prints a new folder for scratch files, named after NAME, in one folder under TMPDIR of
# the script's own, which goes when the script exits (a function's folder too, and one made in a
# command substitution). It is searchable by all, as TMPDIR is: a test may give one of its own
# folders to another user.
scratch_top=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-tests-XXXXXX") && chmod a+x "$scratch_top" || exit
trap 'rm -rf -- "$scratch_top"' EXIT
scratch() { mktemp -d "$scratch_top/$1-XXXXXX"; }

# same WHAT GOT WANT: the check that GOT is WANT; a value of one line is named with its check.
same() {
  if [ "$2" = "$3" ]; then
    case $2 in *$'\n'* | "") ok "$1" ;; *) ok "$1: $2" ;; esac
  else
    wrong "$1:"$'\n'"got:"$'\n'"$2"$'\n'"want:"$'\n'"$3"
  fi
}

# run_selected COUNT FILTER [VARIABLE=VALUE...] -- COMMAND...: runs the tests of the GoogleTest
# program that COMMAND runs (the program, or an emulator and the program) that FILTER selects, with
# the variables in the environment. A selection that runs another number of tests than it states,
# or skips one, proves nothing: returns 0 when exactly COUNT ran and passed, 77 when they ran but
# one or more were skipped, 1 otherwise. `selection_report` holds what the program printed, and
# `selection_problem` why it did not return 0.
run_selected() {
  local count=$1 filter=$2 variables=() status ran skipped
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do variables+=("$1"); shift; done
  shift
  selection_report=$(env "${variables[@]}" "$@" --gtest_filter="$filter" 2>&1)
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

# A program in a tree of its own, by the runner that TELEMETRY_IN_TREE names (tests/in_tree.cpp,
# which makes it as the end-to-end tests do). tree_refused prints why there can be none here, or
# nothing; in_tree TREE PROGRAM [ARGUMENT...] runs PROGRAM, a path inside TREE, with TREE as its root.
tree_refused() {
  if [ -z "${TELEMETRY_IN_TREE:-}" ]; then echo "no runner of programs in a tree of their own was built"; else
    "$TELEMETRY_IN_TREE" --refused
  fi
}
in_tree() { "$TELEMETRY_IN_TREE" "$@"; }
