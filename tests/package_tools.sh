#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The maintainers' tools on the Debian packages in OUTPUT_DIR, as packaging/package.sh left them,
# whose whole output must be what docs/packaging.md explains, and nothing else:
#   lintian --pedantic -E -I --display-experimental on the .changes: nothing, but for its notice that
#     it runs as root, and where this lintian knows Debian Policy 4.7.2, the note that the override
#     for the lintian that does not (Debian 12's) is unused;
#   blhc --all on the build's log: nothing, but that the links lack -fPIE -pie, which gcc makes
#     by default on Debian (dpkg-buildflags adds no such flag), which the command asks for as
#     -static-pie (or cannot have, where the C library starts no static PIE), and which the
#     archive's partial link cannot take.
#
# Usage: tests/package_tools.sh OUTPUT_DIR
set -u
export LC_ALL=C
out=$1
failed=0
for tool in lintian blhc; do
  command -v $tool >/dev/null || { echo "skipped: $tool (not installed)"; exit 77; }
done
changes=$(ls "$out"/*.changes)
said=$(lintian --pedantic -E -I --display-experimental "$changes" 2>&1)
unexplained=$(grep -vxF 'running with root privileges is not recommended!' <<<"$said" |
  grep -vxE 'I: telemetry source: unused-override newer-standards-version 4\.7\.2 \(current is 4\.6\.2\) \[debian/source/lintian-overrides:[0-9]+\]' |
  grep -vxF 'N: 0 hints overridden; 1 unused override' || true)
if [ -z "$unexplained" ]; then
  echo "ok: lintian --pedantic -E -I --display-experimental: nothing unexplained$([ -n "$said" ] && printf ', of:\n%s' "$said")"
else
  echo "WRONG: lintian said:"$'\n'"$said"
  failed=1
fi
log=$(ls "$out"/*.build)
said=$(blhc --all "$log" 2>&1)
unexplained=$(grep -vE '^LDFLAGS missing \(-fPIE -pie\): ' <<<"$said" || true)
if [ -z "$unexplained" ]; then
  echo "ok: blhc --all: nothing but the $(grep -c . <<<"$said") links without -fPIE -pie"
else
  echo "WRONG: blhc --all said:"$'\n'"$unexplained"
  failed=1
fi
exit $failed
