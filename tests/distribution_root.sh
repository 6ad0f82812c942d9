#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and checks the packages where distributions build them, and runs the whole suite where
# their builders run it, in a clean Debian root that debootstrap makes in WORK_DIR:
#   - the Debian packages, built in the root with nothing installed but the Build-Depends that
#     packaging/debian/control declares, as sbuild would; a build dependency missing from there
#     fails the build, which is shown first with cmake left out;
#   - lintian --pedantic on them, piuparts (install, remove, purge) from the root's first state,
#     and the tests of packaging/debian/tests in the root, as autopkgtest runs them;
#   - make test in the root as a plain chroot (no mount namespace, not a container), as root, where
#     the end-to-end tests must all run; and as an ordinary user, where they cannot, and skip with
#     the reason, while make test passes.
#
# Usage: tests/distribution_root.sh WORK_DIR    (as root, with Debian's archive reachable)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || { echo "distribution_root: needs root, for debootstrap, chroot and piuparts"; exit 1; }
work=$(mkdir -p "$1" && cd "$1" && pwd)
root=$work/root
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
mirror=${mirror:-http://deb.debian.org/debian}
step() { echo; echo "== $*"; }
ok() { echo "ok: $*"; }

unmount() { for dir in dev proc; do mountpoint -q "$root/$dir" && umount "$root/$dir"; done; true; }
trap unmount EXIT
unmount
rm -rf "$root"
step "a clean $suite root, debootstrap --variant=minbase, from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; exit 1; }
tar -C "$root" -czf "$work/base.tgz" .
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
in_root() {  # COMMAND...: runs COMMAND in the root, as root, with a plain environment
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
apt_in_root() { in_root apt-get -y -q -o Dpkg::Use-Pty=0 --no-install-recommends "$@" >>"$work/apt.log" 2>&1; }
apt_in_root update
apt_in_root install build-essential

tarball=$("$top/packaging/dist.sh" "$work/dist")
version=$(basename "$tarball" .tar.gz)
version=${version#telemetry-}
mkdir -p "$root/build"
cp "$tarball" "$root/build/"
build_depends() {  # CONTROL: the Build-Depends field, as one line
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); printf "%s", $0; next }
       on && /^[ \t]/ { printf "%s", $0; next } { on = 0 }' "$1" | tr -s ' \t' ' '
}
depends=$(build_depends "$top/packaging/debian/control")

step "a build dependency left out of control fails the build: $depends, without cmake"
rm -rf "$root/build/missing" && mkdir -p "$root/build/missing"
tar -xzf "$tarball" -C "$root/build/missing"
source=/build/missing/telemetry-$version
cp -a "$root$source/packaging/debian" "$root$source/debian"
sed -i 's/, *cmake[^,]*//' "$root$source/debian/control"
apt_in_root satisfy "$(build_depends "$root$source/debian/control")"
if in_root sh -c "cd $source && dpkg-buildpackage -us -uc -b" >"$work/missing.log" 2>&1; then
  echo "the build succeeded without cmake among the Build-Depends"
  exit 1
fi
ok "without cmake the build fails: $(grep -m1 -E 'not found|No such file' "$work/missing.log")"

step "the packages, with only the Build-Depends of control: $depends"
apt_in_root satisfy "$depends"
rm -rf "$root/build/telemetry-$version" "$root/build/out"
tar -xzf "$tarball" -C "$root/build"
in_root /build/telemetry-"$version"/packaging/package.sh /build/out >"$work/package.log" 2>&1 ||
  { tail -30 "$work/package.log"; exit 1; }
debs=("$root"/build/out/*.deb)
ok "built: $(cd "$root/build/out" && echo *.deb)"

step "lintian --pedantic"
tags=$(lintian --pedantic "${debs[@]}" "$root"/build/out/*.changes 2>&1 | grep -E '^[EW]: ' || true)
[ -z "$tags" ] || { echo "$tags"; exit 1; }
ok "lintian: no error and no warning"

step "the tests of packaging/debian/tests, in the root, as autopkgtest runs them"
in_root_debs=()
for deb in "${debs[@]}"; do in_root_debs+=("/build/out/${deb##*/}"); done
apt_in_root install "${in_root_debs[@]}"
tests_dir=/build/telemetry-$version/packaging/debian/tests
awk '/^Tests:/ { name = $2 } /^Depends:/ { sub(/^Depends: */, ""); print name "|" $0 }' \
  "$root$tests_dir/control" | while IFS='|' read -r name test_depends; do
  apt_in_root satisfy "$test_depends"
  rm -rf "$root/build/autopkgtest" && mkdir -p "$root/build/autopkgtest"
  in_root env AUTOPKGTEST_TMP=/build/autopkgtest "$tests_dir/$name" || { echo "the test $name failed"; exit 1; }
  ok "the test $name passed"
done

step "piuparts: install, remove and purge, from the root's first state"
piuparts --basetgz="$work/base.tgz" --distribution="$suite" --mirror="$mirror" "${debs[@]}" >"$work/piuparts.log" 2>&1 ||
  { tail -30 "$work/piuparts.log"; exit 1; }
ok "piuparts: $(grep -m1 -E 'PASS' "$work/piuparts.log")"

step "make test in the root, a plain chroot, as root"
apt_in_root install g++ cmake make libgtest-dev strace gdb groff-base pkg-config dpkg-dev debhelper git file
rm -rf "$root/build/suite" && mkdir -p "$root/build/suite"
tar -xzf "$tarball" -C "$root/build/suite"
suite_dir=/build/suite/telemetry-$version
in_root make -C "$suite_dir" test >"$work/suite-root.log" 2>&1 || { tail -40 "$work/suite-root.log"; exit 1; }
tail -1 "$work/suite-root.log"
not_run() {  # the end-to-end tests that did not run, from a run's JUnit report
  grep -oE '<testcase name="(built|release)\.(EndToEnd|Traced)\.[A-Za-z]+"[^>]*status="notrun"' "$1" | sed 's/.*name="\([^"]*\)".*/\1/'
}
report=$root$suite_dir/build/testing/junit.xml
ran=$(grep -cE '<testcase name="(built|release)\.(EndToEnd|Traced)\.' "$report" || true)
skipped=$(not_run "$report" || true)
[ "$ran" -gt 0 ] && [ -z "$skipped" ] || { echo "of $ran end-to-end tests, these did not run as root:"$'\n'"$skipped"; exit 1; }
ok "as root in a plain chroot, all $ran end-to-end tests ran"

step "make test in the root as an ordinary user, who may have no tree of its own there"
chown -R 65534:65534 "$root$suite_dir"
in_root setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp make -C "$suite_dir" test \
  >"$work/suite-user.log" 2>&1 || { tail -40 "$work/suite-user.log"; exit 1; }
tail -1 "$work/suite-user.log"
skipped=$(not_run "$report" | wc -l)
grep -q 'user namespaces are refused inside a chroot' "$work/suite-user.log" ||
  { echo "the end-to-end tests did not give the chroot as their reason to skip"; exit 1; }
ok "as an ordinary user in a plain chroot, make test passes, and $skipped end-to-end tests skip for want of a user namespace"
