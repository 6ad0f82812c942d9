#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package of a build is for the machine the build is for: BUILD_DIR's package names
# ARCHITECTURE, whichever machine built it.
set -eu
build=$1
want=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-architecture-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" -D CPACK_COMPONENTS_ALL=command >/dev/null)
got=$(dpkg-deb -f "$work"/telemetry_*.deb Architecture)
[ "$got" = "$want" ] || { echo "the package is for $got, the build for $want"; exit 1; }
echo "ok: the package is for $got"
