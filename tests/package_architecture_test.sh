#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages cross-built for the machine a cross tree is for: each is for that
# architecture, lintian and blhc say nothing of them that is not explained, and the command in them
# prints the identifier under the emulator; where it is the program with its own entry, it makes
# only the system calls of its work.
#
# Usage: tests/package_architecture_test.sh SOURCE_DIR DEB_ARCHITECTURE PROGRAM_KIND [EMULATOR]
#        (without an emulator, the packaged command runs on this machine's kernel, which runs it)
set -u
export LC_ALL=C
source_dir=$(cd "$1" && pwd)
arch=$2
kind=$3
emulator=${4:-}
[ -n "$arch" ] || { echo "skipped: needs dpkg-architecture, to name the machine as Debian does (apt-get install dpkg-dev)"; exit 77; }
for tool in dpkg-buildpackage dh; do
  command -v $tool >/dev/null || { echo "skipped: needs $tool (apt-get install dpkg-dev debhelper)"; exit 77; }
done
# dpkg-shlibdeps finds what the shared library needs through the packages that dpkg knows for it.
if ! dpkg -s "libc6:$arch" >/dev/null 2>&1; then
  echo "skipped: needs libc6:$arch known to dpkg (dpkg --add-architecture $arch; apt-get install libc6:$arch$(
    dpkg-query -W -f '=${Version}' "libc6:$(dpkg --print-architecture)" 2>/dev/null), where this release has $arch)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-architecture-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$source_dir/packaging/package.sh" "$work/out" "$arch" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; echo "the packages were not built"; exit 1; }
failed=0
for deb in "$work"/out/*.deb; do
  got=$(dpkg-deb -f "$deb" Architecture)
  if [ "$got" = "$arch" ]; then echo "ok: ${deb##*/} is for $got"; else echo "${deb##*/} is for $got, not $arch"; failed=1; fi
done
# lintian and blhc on them, as on this machine's own (tools missing here skip that part, said so).
tools=$("$source_dir/tests/package_tools.sh" "$work/out")
status=$?
echo "$tools"
[ $status = 0 ] || [ $status = 77 ] || failed=1
dpkg-deb -x "$work"/out/telemetry_*_"$arch".deb "$work/root"
mkdir -p "$work/tree/var/lib/dbus"
printf '3d1219c7c4c5404aaa1f6d2a48adfda4\n' >"$work/tree/var/lib/dbus/machine-id"
cp "$work/root/usr/bin/telemetry" "$work/tree/telemetry"
# Each call the emulator logs: "PID NAME(ARGUMENTS) = RESULT". The run's tree holds the emulator,
# which is static too.
run=(/telemetry)
if [ -n "$emulator" ]; then
  cp "$emulator" "$work/tree/emulator"
  run=(/emulator -d strace -D /calls.log /telemetry)
fi
. "$source_dir/tests/tree.sh"
refused=$(tree_refused)
if [ -n "$refused" ]; then
  echo "skipped: running the packaged command in a tree of its own ($refused)"
  [ $failed = 1 ] || exit 77
  exit 1
fi
out=$(in_tree "$work/tree" "${run[@]}")
calls=$( [ -f "$work/tree/calls.log" ] && awk '{ sub(/\(.*/, "", $2); print $2 }' "$work/tree/calls.log" | tr '\n' ' ')
if [ "$out" != 3d1219c7c4c5404aaa1f6d2a48adfda4 ]; then
  echo "the packaged command printed '$out'"
  failed=1
elif [ "$kind" != own-entry ] || [ -z "$emulator" ]; then
  echo "ok: the packaged command ($kind) printed the identifier"
elif [ "$calls" = "openat read read close write exit_group " ]; then
  echo "ok: the packaged command has its own entry: it printed the identifier with the calls $calls"
else
  echo "the packaged command printed the identifier with the calls: $calls"
  failed=1
fi
exit $failed
