#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages in OUTPUT_DIR from the release tarball, with the distributions' own tools:
#   - the Debian source package, the tarball as telemetry_VERSION.orig.tar.gz beside the .dsc and
#     the .debian.tar.xz of packaging/debian, and its binary packages, with dpkg-buildpackage, as a
#     sponsor builds them: the tarball unpacked, packaging/debian copied to debian/, and built;
#     cross-built for DEB_ARCHITECTURE when it is given, with Debian's standard profiles of a cross
#     build, cross and nocheck (the binary packages alone, without their tests, which cannot run on
#     this machine, and without the modules of Python and Node.js, which need that machine's
#     interpreters). The build's log is telemetry_VERSION_ARCH.build.
#     DEB_BUILD_OPTIONS=nocheck leaves out the tests of both builds.
#   - the RPMs with rpmbuild, where rpmbuild is installed and no DEB_ARCHITECTURE is given. rpmbuild
#     -ta builds them from the tarball too, but beside a source RPM, whose digest the binary ones
#     record: and the source RPM holds the build's paths, so that no two folders would give the
#     same bytes. -tb builds the binary RPMs alone, which are then the same in every folder.
# --rpms-only builds the RPMs alone, and leaves the rest of OUTPUT_DIR as it is.
# TELEMETRY_DEBUG_SOURCES=1 asks rpm for the package of the debug sources too, as Fedora's does.
#
# Usage: packaging/package.sh [--rpms-only] OUTPUT_DIR [DEB_ARCHITECTURE]
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
debian=1
if [ "${1:-}" = --rpms-only ]; then
  debian=""
  shift
fi
out=$(mkdir -p "$1" && cd "$1" && pwd)
arch=${2:-}
tarball=$("$top/packaging/dist.sh" "$out")
version=$(basename "$tarball" .tar.gz)
version=${version#telemetry-}
source=$out/telemetry-$version
rm -rf "$source" "$out"/*.rpm "$out/rpm"
if [ -n "$debian" ]; then
  rm -f "$out"/*.deb "$out"/*.dsc "$out"/*.debian.tar.xz "$out"/*.changes "$out"/*.buildinfo "$out"/*.build
  cp "$tarball" "$out/telemetry_$version.orig.tar.gz"
  tar -xzf "$tarball" -C "$out"
  cp -a "$source/packaging/debian" "$source/debian"
  build_arch=${arch:-$(dpkg --print-architecture)}
  log=$out/telemetry_${version}-$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version | sed 's/.*-//')_$build_arch.build
  if [ -n "$arch" ]; then
    # Debian's standard profiles of a cross build; the Python module is left out, and said so, where
    # the other machine's Python headers are not installed.
    profiles=cross,nocheck
    if ! dpkg-query -W -f '${Status}' "libpython3-dev:$arch" 2>/dev/null | grep -q ' installed$'; then
      echo "package: no python3-machineid for $arch without its Python headers (apt-get install libpython3-dev:$arch)"
      profiles+=,nopython
    fi
    (cd "$source" && DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b --host-arch="$arch" \
      -P"$profiles") 2>&1 | tee "$log"
  else
    (cd "$source" && dpkg-buildpackage -us -uc) 2>&1 | tee "$log"
  fi
  [ "${PIPESTATUS[0]}" = 0 ] || { echo "package: dpkg-buildpackage failed, as $log shows"; exit 1; }
fi
if [ -z "$arch" ]; then
  if command -v rpmbuild >/dev/null; then
    # Where rpm does not manage the system, as on Debian, its database knows none of the packages
    # that the build needs, though they are installed.
    # As a build system names its packager; a product that ships the RPMs names itself.
    options=(--define "_topdir $out/rpm" --define "packager ${TELEMETRY_PACKAGER:-The telemetry maintainers <maintainers@telemetry.invalid>}")
    # The build's tests, and what only they need, are left out where Debian's are
    # (DEB_BUILD_OPTIONS=nocheck).
    case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) options+=(--without check) ;; esac
    [ "${TELEMETRY_DEBUG_SOURCES:-0}" != 1 ] || options+=(--define "_debugsource_packages 1")
    rpm -q --quiet rpm 2>/dev/null || options+=(--nodeps)
    # rpm's find-debuginfo, which makes the -debuginfo package, strips with elfutils' eu-strip; and
    # is part of debugedit from rpm 4.19 on.
    if ! command -v eu-strip >/dev/null ||
      ! { command -v find-debuginfo >/dev/null || [ -x /usr/lib/rpm/find-debuginfo.sh ]; }; then
      echo "package: no -debuginfo RPM without find-debuginfo and eu-strip (apt-get install debugedit elfutils)"
      options+=(--define "_enable_debug_packages 0")
    fi
    # rpm runs brp-compress, which compresses the manual pages, with /bin/sh: where that shell has no
    # "read -d" (dash, Debian's), bash runs it instead.
    if ! sh -c 'printf "x\\0" | read -r -d "" x' 2>/dev/null; then
      options+=(--define "__brp_compress bash %{_rpmconfigdir}/brp-compress %{?_prefix}")
    fi
    rpmbuild -tb "${options[@]}" "$tarball"
    cp "$out"/rpm/RPMS/*/*.rpm "$out/"
  else
    echo "package: no RPM without rpmbuild (apt-get install rpm)"
  fi
fi
ls "$out"/*.deb "$out"/*.dsc 2>/dev/null || true
ls "$out"/*.rpm 2>/dev/null || true
