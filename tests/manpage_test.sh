#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A manual page renders without a warning from groff or mandoc and never breaks a name such as
# machine-id across lines; the command's shows the panic as the command prints it.
#
# Usage: tests/manpage_test.sh PAGE [EXECUTABLE]
set -u
export LC_ALL=C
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

# The examples against the build, each in an empty tree: the panic of DIAGNOSTICS (the same first
# line, a blank line, the build ID, then frames), what addr2line makes of its first two frames
# there, with the build's own frames; and the commands of EXAMPLES, with what they print.
# A page's example block: the lines between .nf and .fi, the COUNTth of SECTION, in plain text.
block() {
  sed -n "/^\.SH $1/,/^\.SH/p" "$page" | awk -v want="$2" '/^\.nf/ { n++; next } /^\.fi/ { if (n == want) exit; next }
    n == want { print }' | sed 's/\\-/-/g; s/\\e$/\\/; s/\\e/\\/g'
}
# shellcheck source=tests/tree.sh
. "$(dirname "$0")/tree.sh"
refused=$(tree_refused)
if [ -n "$refused" ]; then
  echo "skipped: the examples, which need an empty tree to run the command in: $refused"
  [ $failed = 1 ] || exit 77
  exit 1
fi
tree=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-manpage-XXXXXX")
trap 'rm -rf "$tree"' EXIT
cp "$exe" "$tree/telemetry"
real=$(in_tree "$tree" /telemetry 2>&1)
case $? in
  2) ;;
  *) echo "skipped: the examples (this build of the command does not run in an empty tree: it is sanitized, or for another machine)"; exit $failed ;;
esac
example=$(block DIAGNOSTICS 1)
shape() { sed -E 's/^build-id [0-9a-f]+$/build-id ID/; s/^#[0-9]+ 0x[0-9a-f]+$/#N ADDRESS/' | uniq; }
if [ "$(head -2 <<<"$example")" = "$(head -2 <<<"$real")" ] && [ "$(shape <<<"$example")" = "$(shape <<<"$real")" ]; then
  echo "ok: the example panic is as the command prints it"
else
  echo "the example panic:"$'\n'"$example"$'\n'"what the command prints:"$'\n'"$real"
  failed=1
fi
# The addr2line example: its command (lines that end with a backslash go on), then what it prints.
resolved=$(block DIAGNOSTICS 2 | awk 'NR == 1 || going { going = /\\$/; next } { print }')
frames=$(sed -n 's/^#[01] //p' <<<"$real" | tr '\n' ' ')
# shellcheck disable=SC2086 # the frames are words
# (binutils 2.44, Debian 13's, adds a line's discriminator where the line has several blocks; the page
# shows the line as every addr2line prints it.)
ours=$(${ADDR2LINE:-addr2line} -f -C -s -e "$exe" $frames 2>&1 | sed 's/ (discriminator [0-9]*)$//')
if [ "$resolved" = "$ours" ]; then
  echo "ok: the example of addr2line resolves as the build's own frames do"
else
  echo "the example of addr2line prints:"$'\n'"$resolved"$'\n'"the build's frames resolve to:"$'\n'"$ours"
  failed=1
fi
# EXAMPLES: each command run with the page's identifier, where "$ " begins a command and the lines
# after it are what it prints; a block without one is a shell's lines, which must work with an
# identifier (status 0) and without (the command's status, 2).
identified=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-manpage-XXXXXX")
trap 'rm -rf "$tree" "$identified"' EXIT
mkdir -p "$identified/etc"
cp "$exe" "$identified/telemetry"
telemetry() { in_tree "$where" /telemetry; }
for n in 1 2 3 4 5 6; do
  example=$(block EXAMPLES $n)
  [ -n "$example" ] || break
  if [[ $example == '$ '* ]]; then
    command=$(head -1 <<<"$example")
    want=$(tail -n +2 <<<"$example")
    printf '%s\n' "$want" | head -1 >"$identified/etc/machine-id"
    got=$(where=$identified; eval "${command#\$ }" 2>&1)
    if [ "$got" = "$want" ]; then echo "ok: the example '${command#\$ }' prints what the page says"; else
      echo "the example '${command#\$ }' printed '$got', not '$want'"
      failed=1
    fi
  else
    with=$(where=$identified; (eval "$example") >/dev/null 2>&1; echo $?)
    without=$(where=$tree; (eval "$example") >/dev/null 2>&1; echo $?)
    if [ "$with $without" = "0 2" ]; then echo "ok: the example '$example' works with an identifier and without"; else
      echo "the example '$example' ended with $with with an identifier and $without without, not 0 and 2"
      failed=1
    fi
  fi
done
exit $failed
