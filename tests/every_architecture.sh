#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs `make cross` for every machine that Debian releases for, but the one this is, a few at a
# time, each into a log of its own; and for i386 once more without the emulator, where this
# machine's kernel runs i386 programs. Prints each run's CTest summary and its skipped tests, and
# fails when one failed.
#
# Usage: tests/every_architecture.sh BUILD_DIR [JOBS]
set -u
export LC_ALL=C
build=$1
jobs=${2:-$(nproc)}
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"
native=$(dpkg --print-architecture)
runs=()
for arch in amd64 arm64 armel armhf i386 ppc64el riscv64 s390x; do
  [ "$arch" = "$native" ] || runs+=("$arch")
done
# i386 programs run here when the kernel takes them: a static one of the cross compiler's, run.
probe=$build/i386-probe
if [ "$native" = amd64 ] && echo 'int main(void) { return 0; }' | i686-linux-gnu-gcc -static -x c -o "$probe" - 2>/dev/null &&
  "$probe" 2>/dev/null; then
  runs+=("i386 NATIVE=1")
fi
rm -f "$probe"
# Each run builds with a share of the cores, and as many run at once as leave each three.
at_once=$(( (jobs + 2) / 3 ))
[ "$at_once" -ge 1 ] || at_once=1
each=$(( (jobs + at_once - 1) / at_once ))
echo "architectures: ${runs[*]}; $at_once at a time, $each jobs each"
for run in "${runs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
  log=$build/cross-${run// NATIVE=1/-native}.log
  # shellcheck disable=SC2086 # the run is ARCH and, for i386, NATIVE=1
  (make -C "$top" --no-print-directory cross ARCH=$run BUILD="$build" JOBS="$each" >"$log" 2>&1; echo "status $?" >>"$log") &
done
wait
failed=0
for run in "${runs[@]}"; do
  log=$build/cross-${run// NATIVE=1/-native}.log
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
  status=$(sed -n 's/^status //p' "$log")
  printf '%-16s %s\n' "${run// NATIVE=1/ natively}" "${summary:-no tests ran: $(grep -m1 -E 'error:|Error [0-9]|CMake Error' "$log")}"
  grep '^skipped ' "$log" | sed 's/^/    /'
  [ "$status" = 0 ] || { failed=1; tail -30 "$log" | sed 's/^/    | /'; }
done
exit $failed
