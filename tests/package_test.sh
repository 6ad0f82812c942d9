#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of a release build and checks its name, fields and contents, then runs
# the executable it carries.
set -eu
build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
deb=$work/telemetry_${version}_amd64.deb
[ -f "$deb" ] || { echo "no package named $(basename "$deb"):"; ls "$work"; exit 1; }
failed=0
field() {  # NAME WANT
  local got
  got=$(dpkg-deb -f "$deb" "$1")
  if [ "$got" = "$2" ]; then echo "ok: $1: $got"; else echo "wrong $1: '$got', not '$2'"; failed=1; fi
}
field Package telemetry
field Version "$version"
field Architecture amd64
field Section utils
field Depends ""
field Pre-Depends ""
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || { echo "no Maintainer"; failed=1; }
[ -n "$(dpkg-deb -f "$deb" Description)" ] || { echo "no Description"; failed=1; }
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort)
want=$'./usr/bin/telemetry\n./usr/share/man/man1/telemetry.1.gz'
if [ "$contents" = "$want" ]; then echo "ok: contents"; else echo "wrong contents:"$'\n'"$contents"; failed=1; fi
dpkg-deb -x "$deb" "$work/root"
set +e
packaged=$("$work/root/usr/bin/telemetry" 2>&1 | head -1)
built=$("$build/telemetry/telemetry" 2>&1 | head -1)
set -e
if [ "$packaged" = "$built" ]; then echo "ok: the packaged executable prints: $packaged"; else
  echo "the packaged executable printed '$packaged', the built one '$built'"; failed=1
fi
exit $failed
