#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python module's tests (python/tests, with pytest) under each Python 3 of the system from the
# one it was built with on: its build, of the limited API, serves them all. Under each one's debug
# interpreter (python3.N-dbg), where it is installed, the test that counts references, with the
# module of COUNTED_FOLDER, whose own references the count holds.
#
# Usage: tests/python.sh PYTHON PACKAGE_FOLDER COUNTED_FOLDER   (each the folder that holds the package machineid)
#        tests/python.sh missing REASON          (the module is not built: says why, and skips)
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
skip_unbuilt "the Python module" "$@"
built_with=$1 package=$2 counted=$3
work=$(scratch python)
# The interpreter's own minor version, and each later python3.N beside it.
minor() { "$1" -c 'import sys; print(sys.version_info[1])' 2>/dev/null; }
first=$(minor "$built_with")
pythons=("$built_with")
for python in "$(dirname "$built_with")"/python3.[0-9]*; do
  [[ $(basename "$python") =~ ^python3\.[0-9]+$ ]] || continue
  [ "$(realpath "$python")" = "$(realpath "$built_with")" ] && continue
  [ "$(minor "$python")" -ge "$first" ] 2>/dev/null && pythons+=("$python")
done
ran=0
for python in "${pythons[@]}"; do
  has_pytest "$python" || continue
  # pytest's own skips, each said as the other tests say theirs.
  if PYTHONPATH=$package PYTHONDONTWRITEBYTECODE=1 "$python" -m pytest -q -rs -p no:cacheprovider \
      "$(dirname "$0")/../python/tests" >"$work/pytest.log" 2>&1; then
    ok "the Python module under $python"
    ran=$((ran + 1))
  else
    wrong "the Python module under $python"
  fi
  cat "$work/pytest.log"
  # (The count of references is run below, under the debug interpreter, and the library on musl by
  # the test of its own.)
  sed -n "s|^SKIPPED \[[0-9]*\] [^ ]*: |skipped: $python: |p" "$work/pytest.log" |
    grep -v -e ": needs Python's debug interpreter" -e MACHINEID_MUSL_PROBE | sort -u
  "$python" -c 'import systemd.id128' 2>/dev/null ||
    skip "$python: the comparisons with python3-systemd ($(python_advice "$python" python3-systemd systemd-python))"
  debug=$(dirname "$python")/$(basename "$(realpath "$python")")-dbg
  if [ ! -x "$debug" ]; then
    skip "the count of references, under $(basename "$debug") (apt-get install python3-dbg)"
  elif ! "$debug" -c 'import pytest' 2>/dev/null; then
    skip "the count of references, under $debug, which has no pytest"
  elif PYTHONPATH=$counted PYTHONDONTWRITEBYTECODE=1 "$debug" -m pytest -q -p no:cacheprovider \
      "$(dirname "$0")/../python/tests" -k keeps_or_drops_a_reference >/dev/null 2>&1; then
    ok "no call of the module keeps or drops a reference, under $debug"
  else
    wrong "a call of the module keeps or drops a reference, under $debug:"$'\n'"$(PYTHONPATH=$counted \
      "$debug" -m pytest -q -p no:cacheprovider "$(dirname "$0")/../python/tests" -k keeps_or_drops_a_reference 2>&1 | tail -15)"
  fi
done
[ $failed = 0 ] || exit 1
[ $ran -gt 0 ] || exit 77
