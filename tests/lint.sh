#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang-format over every C and C++ file given, and clang-tidy over the command's, the platform's and
# the library's sources, with the compile commands of a tree configured for that clang in BUILD_DIR:
# all of one version of clang, which every supported release has, so that the same tree is clean
# on each. Prints nothing when all is clean, and only the findings when not, which fail.
#
# Usage: tests/lint.sh BUILD_DIR JOBS CLANG_VERSION FILE...
set -u
export LC_ALL=C
build=$1
jobs=$2
version=$3
shift 3
top=$(cd "$(dirname "$0")/.." && pwd)
for tool in clang-format clang-tidy clang++; do
  command -v "$tool-$version" >/dev/null || { echo "lint: needs $tool-$version (apt-get install clang-format-$version clang-tidy-$version clang-$version)"; exit 1; }
done
if ! log=$(cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER="clang++-$version" -DCMAKE_C_COMPILER="clang-$version" \
  -DBUILD_SHARED_LIBS=ON -DTELEMETRY_WERROR=ON -DTELEMETRY_TESTS=ON 2>&1); then
  echo "$log"
  exit 1
fi
failed=0
"clang-format-$version" --dry-run --Werror "$@" || failed=1
tidy=()
for file in "$@"; do
  case $file in machineid/*.cpp | platform/*.cpp | telemetry/*.cpp) tidy+=("$file") ;; esac
done
# Each file's report apart, so that reports made at once do not mix. clang-tidy counts the warnings
# it hid from the system's headers, finding or not: the count is not a finding.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
printf '%s\n' "${tidy[@]}" | xargs -P "$jobs" -I{} sh -c '"$4" --quiet -p "$1" "$2" >"$3/$(echo "$2" | tr / _)" 2>&1' \
  sh "$build" {} "$reports" "clang-tidy-$version"
findings=$(cat "$reports"/* | grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$')
[ -z "$findings" ] || { echo "$findings"; failed=1; }
exit $failed
