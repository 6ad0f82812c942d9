#!/usr/bin/env bash
# Installs a build into a fresh prefix, checks what lands where, then builds a program of another
# project against the installed machineid package and runs it beside the installed command.
set -eu
build=$1
consumer=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/telemetry share/man/man1/telemetry.1 include/machineid.h; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
set +e
want=$("$prefix/bin/telemetry" 2>&1 | head -1)
want_status=${PIPESTATUS[0]}
got=$("$work/consumer/app" 2>&1)
got_status=$?
set -e
if [ "$got" != "$want" ] || [ "$got_status" != "$want_status" ]; then
  echo "the library said '$got' ($got_status), the command '$want' ($want_status)"
  exit 1
fi
echo "ok: the installed library and command agree: $got"
