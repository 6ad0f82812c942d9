#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages cross-built for the machine a cross tree is for: each is for that
# architecture, and the command in them is the program with its own entry, which makes only the
# system calls of its work when it runs under the emulator.
#
# Usage: tests/package_architecture_test.sh SOURCE_DIR DEB_ARCHITECTURE EMULATOR
set -u
source_dir=$(cd "$1" && pwd)
arch=$2
emulator=$3
for tool in dpkg-buildpackage dh; do
  command -v $tool >/dev/null || { echo "skipped: needs $tool (apt-get install dpkg-dev debhelper)"; exit 77; }
done
# dpkg-shlibdeps finds what the shared library needs through the packages that dpkg knows for it.
dpkg -s "libc6:$arch" >/dev/null 2>&1 ||
  { echo "skipped: needs libc6:$arch (dpkg --add-architecture $arch; apt-get install libc6:$arch)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-architecture-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$source_dir/packaging/package.sh" "$work/out" "$arch" >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; echo "the packages were not built"; exit 1; }
failed=0
for deb in "$work"/out/*.deb; do
  got=$(dpkg-deb -f "$deb" Architecture)
  if [ "$got" = "$arch" ]; then echo "ok: ${deb##*/} is for $got"; else echo "${deb##*/} is for $got, not $arch"; failed=1; fi
done
dpkg-deb -x "$work"/out/telemetry_*_"$arch".deb "$work/root"
mkdir -p "$work/tree/var/lib/dbus"
printf '3d1219c7c4c5404aaa1f6d2a48adfda4\n' >"$work/tree/var/lib/dbus/machine-id"
cp "$work/root/usr/bin/telemetry" "$work/tree/telemetry"
# Each call the emulator logs: "PID NAME(ARGUMENTS) = RESULT". The run's tree holds the emulator,
# which is static too.
cp "$emulator" "$work/tree/emulator"
. "$source_dir/tests/tree.sh"
refused=$(tree_refused)
if [ -n "$refused" ]; then
  echo "skipped: running the packaged command in a tree of its own ($refused)"
  [ $failed = 1 ] || exit 77
  exit 1
fi
out=$(in_tree "$work/tree" /emulator -d strace -D /calls.log /telemetry)
calls=$(awk '{ sub(/\(.*/, "", $2); print $2 }' "$work/tree/calls.log" | tr '\n' ' ')
if [ "$out" = 3d1219c7c4c5404aaa1f6d2a48adfda4 ] && [ "$calls" = "openat read read close write exit_group " ]; then
  echo "ok: the packaged command has its own entry: it printed the identifier with the calls $calls"
else
  echo "the packaged command printed '$out' with the calls: $calls"
  failed=1
fi
exit $failed
