#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages in OUTPUT_DIR from the release tarball, with the distributions' own tools: the
# Debian packages with dpkg-buildpackage (cross-built for DEB_ARCHITECTURE, when it is given), and
# the command's RPM with rpmbuild, where rpmbuild is installed. rpmbuild -ta builds them from the
# tarball too, but beside a source RPM, whose digest the binary one records: and the source RPM
# holds the build's paths, so that no two folders would give the same bytes. -tb builds the binary
# RPMs alone, which are then the same in every folder.
#
# Usage: packaging/package.sh OUTPUT_DIR [DEB_ARCHITECTURE]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
arch=${2:-}
tarball=$("$top/packaging/dist.sh" "$out")
source=${tarball%.tar.gz}
rm -rf "$source" "$out"/*.deb "$out"/*.rpm "$out/rpm"
tar -xzf "$tarball" -C "$out"
# The packaging lives in packaging/debian, where it does not take the name of the distribution's own.
cp -a "$source/packaging/debian" "$source/debian"
(cd "$source" && dpkg-buildpackage -us -uc -b ${arch:+--host-arch="$arch"})
if [ -z "$arch" ]; then
  if command -v rpmbuild >/dev/null; then
    # Where rpm does not manage the system, as on Debian, its database knows none of the packages
    # that the build needs, though they are installed.
    options=(--define "_topdir $out/rpm")
    rpm -q --quiet rpm 2>/dev/null || options+=(--nodeps)
    # rpm's find-debuginfo, which makes the -debuginfo package, strips with elfutils' eu-strip.
    if ! command -v eu-strip >/dev/null; then
      echo "package: no -debuginfo RPM without eu-strip (apt-get install elfutils)"
      options+=(--define "_enable_debug_packages 0")
    fi
    rpmbuild -tb "${options[@]}" "$tarball"
    cp "$out"/rpm/RPMS/*/*.rpm "$out/"
  else
    echo "package: no RPM without rpmbuild (apt-get install rpm)"
  fi
fi
ls "$out"/*.deb
ls "$out"/*.rpm 2>/dev/null || true
