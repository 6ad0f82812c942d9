#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A manual page renders without a warning from groff or mandoc and never breaks a name such as
# machine-id across lines; the command's shows the panic as the command prints it.
#
# Usage: tests/manpage_test.sh PAGE [EXECUTABLE]
set -u
page=$1
exe=${2:-}
failed=0
command -v groff >/dev/null || { echo "skipped: needs groff"; exit 77; }
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -z "$warnings" ]; then echo "ok: groff -ww: no warnings"; else echo "$warnings"; failed=1; fi
if command -v mandoc >/dev/null; then
  lint=$(mandoc -T lint "$page" 2>&1)
  if [ -z "$lint" ]; then echo "ok: mandoc -T lint: nothing"; else echo "$lint"; failed=1; fi
else
  echo "skipped: mandoc -T lint (mandoc is not installed)"
fi
for width in 40 50 60 65 70 78 80 100 120; do
  broken=$(groff -man -Tutf8 -rLL="${width}n" "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' |
    grep -nE '(machine|dbus|build|systemd|app)(-|‐)$')
  [ -z "$broken" ] || { echo "a name is broken across lines at $width columns: $broken"; failed=1; }
done
[ $failed = 1 ] || echo "ok: no name is broken across lines, at widths from 40 to 120 columns"
[ -n "$exe" ] || exit $failed

# The example of DIAGNOSTICS against a real panic in an empty tree: the same first line, a blank
# line, the build ID, then frames.
example=$(sed -n '/^\.SH DIAGNOSTICS/,/^\.SH/p' "$page" | sed -n '/^\.nf/,/^\.fi/{/^\.nf/d;/^\.fi/q;p}' | sed 's/\\-/-/g')
# shellcheck source=tests/tree.sh
. "$(dirname "$0")/tree.sh"
refused=$(tree_refused)
if [ -n "$refused" ]; then
  echo "skipped: the example panic, which needs an empty tree to run the command in: $refused"
  [ $failed = 1 ] || exit 77
  exit 1
fi
tree=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-manpage-XXXXXX")
trap 'rm -rf "$tree"' EXIT
cp "$exe" "$tree/telemetry"
real=$(in_tree "$tree" /telemetry 2>&1)
case $? in
  2) ;;
  *) echo "skipped: the example panic (this build of the command does not run in an empty tree: it is sanitized, or for another machine)"; exit $failed ;;
esac
shape() { sed -E 's/^build-id [0-9a-f]+$/build-id ID/; s/^#[0-9]+ 0x[0-9a-f]+$/#N ADDRESS/' | uniq; }
if [ "$(head -2 <<<"$example")" = "$(head -2 <<<"$real")" ] && [ "$(shape <<<"$example")" = "$(shape <<<"$real")" ]; then
  echo "ok: the example panic is as the command prints it"
else
  echo "the example panic:"$'\n'"$example"$'\n'"what the command prints:"$'\n'"$real"
  failed=1
fi
exit $failed
