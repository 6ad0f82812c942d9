#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the date of the release, as seconds since 1970: the date of the latest entry of
# packaging/debian/changelog, whose trailer reads " -- NAME <ADDRESS>  Sun, 20 Dec 2026 12:00:00 +0000".
# The one reading of it, for the build (what it builds carries this date), the release tarball and
# the tests.
#
# Usage: cmake/release-date.sh [CHANGELOG]
set -euo pipefail
export LC_ALL=C
changelog=${1:-$(dirname "$0")/../packaging/debian/changelog}
trailer=$(sed -n '/^ -- /{s/^ -- .*>  //p;q}' "$changelog")
[ -n "$trailer" ] || { echo "release-date: no trailer with a date in $changelog" >&2; exit 1; }
date -u -d "$trailer" +%s
