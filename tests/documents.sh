#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents promise only what the tree keeps.
#
# Usage: tests/documents.sh readme SOURCE_DIR
#          CI (.ci/install) installs the packages of the README's set-up lines, reading them from the
#          README, the commands of its quick start are targets of the Makefile, and each page it
#          links to exists
#        tests/documents.sh readme-programs SOURCE_DIR ARCHIVE INCLUDE_DIR...
#          the README's C and C++ programs of the library build against the build's archive, and in
#          a tree of their own (TELEMETRY_IN_TREE names the runner) print the app-specific
#          identifier of its machine-ID file for their app ID
#        tests/documents.sh manual PAGE [EXECUTABLE]
#          the manual page renders without a warning from groff or mandoc and never breaks a name
#          such as machine-id across lines; with the command, the page's examples run against it in
#          empty trees (TELEMETRY_IN_TREE names the runner) and print what the page shows: the panic,
#          what addr2line makes of its frames, and the commands of EXAMPLES
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
what=${1:-}
shift

readme() {
  local top=$1 target page
  # shellcheck source=.ci/lib.sh
  . "$top/.ci/lib.sh"
  [ -n "$(readme_lines "$top/README.md")" ] || { wrong "the README has no set-up line"; return; }
  # shellcheck disable=SC2016 # the text of the call, as .ci/install writes it
  grep -qF 'readme_lines "$top/README.md"' "$top/.ci/install" ||
    wrong "CI does not install the packages of the README's set-up lines"
  while read -r target; do
    grep -q "^$target:" "$top/Makefile" || wrong "the README's make $target is no target of the Makefile"
  done < <(sed -n 's/^make \([a-z-]*\) .*/\1/p' "$top/README.md" | sort -u)
  while read -r page; do
    [ -f "$top/$page" ] || wrong "the README links to $page, which is not there"
  done < <(grep -oE '\]\([a-z/]+\.md\)' "$top/README.md" | sed 's/^](//; s/)$//' | sort -u)
  [ $failed = 1 ] || ok "CI installs the set-up lines' packages; the quick start's targets and the linked pages exist"
}

manual() {
  local page=$1 exe=${2:-} warnings lint width broken
  command -v groff >/dev/null || { skip "needs groff"; exit 77; }
  warnings=$(groff -man -ww -z "$page" 2>&1)
  same "groff -ww: no warnings" "$warnings" ""
  if command -v mandoc >/dev/null; then
    lint=$(mandoc -T lint "$page" 2>&1)
    same "mandoc -T lint: nothing" "$lint" ""
  else
    skip "mandoc -T lint (mandoc is not installed)"
  fi
  broken=""
  for width in 40 50 60 65 70 78 80 100 120; do
    broken+=$(groff -man -Tutf8 -rLL="${width}n" "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' |
      grep -nE '(machine|dbus|build|systemd|app)(-|‐)$' | sed "s/^/at $width columns: /")
  done
  same "no name is broken across lines, at widths from 40 to 120 columns" "$broken" ""
  [ -n "$exe" ] || return 0
  examples "$page" "$exe"
}

# The examples against the build, each in an empty tree: the panic of DIAGNOSTICS (the same first
# line, a blank line, the build ID, then frames), what addr2line makes of its first two frames
# there, with the build's own frames; and the commands of EXAMPLES, with what they print.
examples() {
  local page=$1 exe=$2 refused tree identified real example resolved frames ours n command want got with without
  # A page's example block: the lines between .nf and .fi, the COUNTth of SECTION, in plain text.
  block() {
    sed -n "/^\.SH $1/,/^\.SH/p" "$page" | awk -v want="$2" '/^\.nf/ { n++; next } /^\.fi/ { if (n == want) exit; next }
      n == want { print }' | sed 's/\\-/-/g; s/\\e$/\\/; s/\\e/\\/g'
  }
  refused=$(tree_refused)
  if [ -n "$refused" ]; then
    skip "the examples, which need an empty tree to run the command in: $refused"
    [ $failed = 1 ] || exit 77
    return
  fi
  tree=$(scratch empty)
  identified=$(scratch identified)
  cp "$exe" "$tree/telemetry"
  real=$(in_tree "$tree" /telemetry 2>&1)
  case $? in
    2) ;;
    *) skip "the examples (this build of the command does not run in an empty tree: it is sanitized, or for another machine)"; return ;;
  esac
  example=$(block DIAGNOSTICS 1)
  shape() { sed -E 's/^build-id [0-9a-f]+$/build-id ID/; s/^#[0-9]+ 0x[0-9a-f]+$/#N ADDRESS/' | uniq; }
  same "the example panic is as the command prints it" "$(head -2 <<<"$example")"$'\n'"$(shape <<<"$example")" \
    "$(head -2 <<<"$real")"$'\n'"$(shape <<<"$real")"
  # The addr2line example: its command (lines that end with a backslash go on), then what it prints.
  resolved=$(block DIAGNOSTICS 2 | awk 'NR == 1 || going { going = /\\$/; next } { print }')
  frames=$(sed -n 's/^#[01] //p' <<<"$real" | tr '\n' ' ')
  # (binutils 2.44, Debian 13's, adds a line's discriminator where the line has several blocks; the
  # page shows the line as every addr2line prints it.)
  # shellcheck disable=SC2086 # the frames are words
  ours=$(${ADDR2LINE:-addr2line} -f -C -s -e "$exe" $frames 2>&1 | sed 's/ (discriminator [0-9]*)$//')
  same "the example of addr2line resolves as the build's own frames do" "$resolved" "$ours"
  # EXAMPLES: each command run with the page's identifier, where "$ " begins a command and the lines
  # after it are what it prints; a block without one is a shell's lines, which must work with an
  # identifier (status 0) and without (the command's status, 2).
  mkdir -p "$identified/etc"
  cp "$exe" "$identified/telemetry"
  # The command, as the examples' own lines call it, in the tree that `where` names.
  telemetry() { in_tree "$where" /telemetry; }
  for n in 1 2 3 4 5 6; do
    example=$(block EXAMPLES $n)
    [ -n "$example" ] || break
    if [[ $example == '$ '* ]]; then
      command=$(head -1 <<<"$example")
      want=$(tail -n +2 <<<"$example")
      printf '%s\n' "$want" | head -1 >"$identified/etc/machine-id"
      got=$(where=$identified; eval "${command#\$ }" 2>&1)
      same "the example '${command#\$ }' prints what the page says" "$got" "$want"
    else
      with=$(where=$identified; (eval "$example") >/dev/null 2>&1; echo $?)
      without=$(where=$tree; (eval "$example") >/dev/null 2>&1; echo $?)
      same "the example '$example' works with an identifier and without (its status)" "$with $without" "0 2"
    fi
  done
}

# The README's programs of the library, C and C++, each built statically against the build's archive
# (CC and CXX, if set, name the compilers) and run in a tree of its own with a machine-ID file:
# each must print this machine's app-specific identifier for their app ID first.
readme_programs() {
  local top=$1 archive=$2 includes=() dir work refused language compiler block standard got
  shift 2
  for dir in "$@"; do includes+=(-I"$dir"); done
  work=$(scratch programs)
  # A library built for the sanitizers, coverage or profiling needs that run time in every program
  # that links it, which the README's lines do not give.
  if nm --undefined-only "$archive" | grep -qE ' (__asan_|__ubsan_|__tsan_|__sanitizer_|__gcov_|__llvm_profile_|_?mcount$)'; then
    skip "the README's programs: this library is built with the instrumentation of the sanitizers, coverage or profiling, whose run time it then needs, unlike the one that ships"
    exit 77
  fi
  refused=$(tree_refused)
  for language in c cpp; do
    block=$(awk -v fence="\`\`\`$language" '$0 == fence { on = 1; next } on && /^```$/ { exit } on { print }' "$top/README.md")
    [ -n "$block" ] || { wrong "the README has no $language program"; continue; }
    printf '%s\n' "$block" >"$work/program.$language"
    compiler=${CC:-cc}
    [ $language = c ] || compiler=${CXX:-c++}
    # The standard that the program's first line asks its compiler for, as a compiler whose default
    # is older needs it.
    standard=$(head -1 <<<"$block" | grep -oE -- '-std=[a-z0-9+]+' || true)
    mkdir -p "$work/tree-$language/etc"
    if ! "$compiler" ${standard:+"$standard"} -Wall -Wextra -Werror "${includes[@]}" -o "$work/tree-$language/program" "$work/program.$language" \
      "$archive" -static 2>"$work/$language.log"; then
      wrong "the README's $language program does not build:"$'\n'"$(head -5 "$work/$language.log")"
      continue
    fi
    if [ -n "$refused" ]; then
      skip "the README's $language program, in a tree of its own ($refused)"
      continue
    fi
    printf '0123456789abcdeffedcba9876543210\n' >"$work/tree-$language/etc/machine-id"
    got=$(in_tree "$work/tree-$language" /program 2>&1)
    same "the README's $language program, its status and first word" "$? ${got%% *}" "0 cafdf9412a5d4ba8bef9b6409640d578"
  done
}

case $what in
  readme) readme "$@" ;;
  readme-programs) readme_programs "$@" ;;
  manual) manual "$@" ;;
  *) echo "usage: tests/documents.sh readme|manual ..." >&2; exit 2 ;;
esac
exit $failed
