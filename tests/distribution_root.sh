#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and checks the packages where distributions build them, and runs the whole suite where
# their builders run it, in a clean Debian root of SUITE that debootstrap makes in WORK_DIR:
#   - the Debian packages, built in the root with nothing installed but the Build-Depends that
#     packaging/debian/control declares, as sbuild would; a build dependency missing from there
#     fails the build, which is shown first with cmake left out;
#   - the release's own lintian and blhc on them, whose whole output tests/package_tools.sh checks;
#     piuparts (install, remove, purge) from the root's first state; and the tests of
#     packaging/debian/tests in the root, as autopkgtest runs them;
#   - make test in the root as a plain chroot (no mount namespace, not a container), as root, where
#     the end-to-end tests must all run; and as an ordinary user, where they cannot, and skip with
#     the reason, while make test passes;
#   - for a release other than this machine's: what CI installs (.ci/install), then the build
#     matrix with that release's compilers, and every architecture with its cross compilers.
#
# Usage: tests/distribution_root.sh WORK_DIR [SUITE]    (as root, with Debian's archive reachable)
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" = 0 ] || { echo "distribution_root: needs root, for debootstrap, chroot and piuparts"; exit 1; }
work=$(mkdir -p "$1" && cd "$1" && pwd)
root=$work/root
here=$(. /etc/os-release && echo "$VERSION_CODENAME")
suite=${2:-$here}
# The mirror of Debian's archive that apt's own configuration names for this machine's release.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null | awk -v suite="$here" '$2 == suite { print $1; exit }')
[ -n "$mirror" ] ||
  { echo "distribution_root: apt's configuration names no mirror of Debian's archive for $here (see apt-get indextargets)"; exit 1; }
step() { echo; echo "== $*"; }
ok() { echo "ok: $*"; }

unmount() { for dir in dev proc sys; do mountpoint -q "$root/$dir" && umount -R "$root/$dir"; done; true; }
trap unmount EXIT
unmount
rm -rf "$root"
step "a clean $suite root, debootstrap --variant=minbase, from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log"; exit 1; }
tar -C "$root" -czf "$work/base.tgz" .
# What a builder's chroot has mounted (schroot's default): the processes, the devices, and sysfs with
# the cgroups below it, in which the end-to-end tests make a memory cgroup.
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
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
ok "built: $(cd "$root/build/out" && echo *.dsc *.deb)"

step "the release's own lintian and blhc"
apt_in_root install lintian blhc
in_root /build/telemetry-"$version"/tests/package_tools.sh /build/out || exit 1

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
# Debian 13's dpkg-preconfigure empties its folder of extracted templates after any installation
# by apt, and leaves the folder itself, which no package owns.
piuparts --basetgz="$work/base.tgz" --distribution="$suite" --mirror="$mirror" --ignore=/var/cache/debconf/tmp.ci/ \
  "${debs[@]}" >"$work/piuparts.log" 2>&1 ||
  { tail -30 "$work/piuparts.log"; exit 1; }
ok "piuparts: $(grep -m1 -E 'PASS' "$work/piuparts.log")"

step "make test in the root, a plain chroot, as root"
setup=$(grep -m1 'apt-get install' "$top/README.md" | sed 's/.*apt-get install -y //')
# shellcheck disable=SC2086 # the README's set-up line is a list of packages
apt_in_root install $setup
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

[ "$suite" != "$here" ] || exit 0
step "what CI installs, in the root of $suite, then the build matrix and every architecture with its compilers"
chown -R 0:0 "$root$suite_dir"
in_root "$suite_dir/.ci/install" >"$work/install.log" 2>&1 || { tail -30 "$work/install.log"; exit 1; }
ok "installed: $(grep -cE '^Setting up ' "$work/install.log") packages"
in_root make -C "$suite_dir" matrix >"$work/matrix.log" 2>&1 || { grep -vE '^ok|^\[' "$work/matrix.log" | tail -40; exit 1; }
grep -E '^(configuration|matrix: )|  ' "$work/matrix.log" | grep -vE '^\s+\|' | tail -60
in_root make -C "$suite_dir" architectures >"$work/architectures.log" 2>&1 || { tail -60 "$work/architectures.log"; exit 1; }
grep -E '^\S' "$work/architectures.log"
ok "on $suite, the matrix and every architecture passed"
