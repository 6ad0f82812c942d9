#!/usr/bin/env bash
# The manual page renders without a single warning.
set -eu
warnings=$(groff -man -ww -z "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "ok: no warnings"
