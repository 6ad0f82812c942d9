#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual page renders without a single warning.
set -eu
command -v groff >/dev/null || { echo "skipped: needs groff"; exit 77; }
warnings=$(groff -man -ww -z "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "ok: no warnings"
