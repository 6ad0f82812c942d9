#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the command the ways its users and distributions build it, one folder per configuration and
# several at a time, then checks each result end to end: an identifier bound over the first path
# prints exactly, both files missing give the panic line and status 2, and the run makes the system
# calls of the program with its own entry, as every one of these must be.
#
# Usage: tests/build_matrix.sh OUTPUT_DIR E2E_TESTS
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$1
e2e=$2
mkdir -p "$out"

deb_cxxflags= deb_ldflags=
if command -v dpkg-buildflags >/dev/null; then
  deb_cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  deb_ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
fedora_cxxflags="-O2 -flto=auto -ffat-lto-objects -Wp,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS \
-fstack-clash-protection -fcf-protection"

# name|compiler|build type|CXXFLAGS|LDFLAGS
configurations=(
  "gcc-debug|g++|Debug||"
  "gcc-release|g++|Release||"
  "gcc-relwithdebinfo|g++|RelWithDebInfo||"
  "gcc-minsizerel|g++|MinSizeRel||"
  "debian|g++|None|$deb_cxxflags|$deb_ldflags"
  "fedora|g++|None|$fedora_cxxflags|-Wl,-z,now -flto=auto"
  "clang14-release|clang++-14|Release||"
  "clang14-debug|clang++-14|Debug||"
  "clang16-release|clang++-16|Release||"
  "clang16-debug|clang++-16|Debug||"
  "clang19-release|clang++-19|Release||"
  "clang19-debug|clang++-19|Debug||"
)

build() {  # NAME COMPILER TYPE CXXFLAGS LDFLAGS: configures and builds the command alone
  rm -rf "${out:?}/$1"
  CXX=$2 CXXFLAGS=$4 LDFLAGS=$5 cmake -S "$source_dir" -B "$out/$1" -DCMAKE_BUILD_TYPE="$3" -DBUILD_TESTING=OFF \
    -DTELEMETRY_WERROR=ON >"$out/$1.log" 2>&1 &&
    cmake --build "$out/$1" --target telemetry >>"$out/$1.log" 2>&1
}

echo "matrix: building ${#configurations[@]} configurations, $(nproc) at a time"
for configuration in "${configurations[@]}"; do
  IFS='|' read -r name compiler type cxxflags ldflags <<<"$configuration"
  if ! command -v "$compiler" >/dev/null; then
    echo "missing $compiler" >"$out/$name.log"
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
  build "$name" "$compiler" "$type" "$cxxflags" "$ldflags" &
done
wait

checks="EndToEnd.PrintsTheTrimmedIdentifier:EndToEnd.PanicsWhenNeitherFileCanBeRead"
checks+=":FaultInjection.MakesOnlyTheSystemCallsItsWorkNeeds"
failed=0
printf '%-20s %-14s %10s  %s\n' configuration compiler "stripped B" result
for configuration in "${configurations[@]}"; do
  IFS='|' read -r name compiler _ <<<"$configuration"
  exe=$out/$name/telemetry/telemetry
  if [ ! -x "$exe" ]; then
    result="BUILD FAILED: $(grep -m1 -E 'error|missing' "$out/$name.log" || tail -1 "$out/$name.log")"
    failed=1
  elif ! report=$(TELEMETRY_EXE=$exe TELEMETRY_OWN_ENTRY=1 "$e2e" --gtest_filter="$checks" 2>&1); then
    result="CHECK FAILED:"$'\n'"$(grep -E 'Failure|Expected|Which is|FAILED' <<<"$report")"
    failed=1
  elif grep -q '\[  SKIPPED \]' <<<"$report"; then
    # A check that cannot run on this machine proves nothing about the build.
    result="NOT CHECKED: $(grep -A1 'Skipped$' <<<"$report" | tail -1)"
    failed=1
  else
    result=ok
  fi
  size=$(strip -o "$out/$name.stripped" "$exe" 2>/dev/null && stat -c %s "$out/$name.stripped" || echo -)
  printf '%-20s %-14s %10s  %s\n' "$name" "$compiler" "$size" "$result"
done
exit $failed
