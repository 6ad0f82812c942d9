#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages twice, from two copies of the sources with their history in different
# folders, and checks that both builds give the same bytes, at the time of the last commit; then
# checks the packages of one: lintian finds nothing to warn of, each package's fields and files are
# what they should be, the command is stripped but keeps its build ID, and its panic dump resolves
# through the debug package to the panic and main.
#
# Usage: tests/package_test.sh SOURCE_DIR E2E_TESTS DEB_ARCHITECTURE RPM_ARCHITECTURE
set -u
source_dir=$(cd "$1" && pwd)
e2e=$2
deb_arch=$3
rpm_arch=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-packages-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; failed=1; }
same() {  # WHAT GOT WANT
  if [ "$2" = "$3" ]; then ok "$1: $2"; else wrong "$1: '$2', not '$3'"; fi
}

# Two copies, each with the history, so that each takes its time from the last commit.
copies=("$work/first/a" "$work/second/somewhere/else")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  (cd "$source_dir" && tar --exclude=./build -cf - .) | (cd "$copy" && tar -xf -)
  (cmake -S "$copy" -B "$copy/out" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr &&
    cmake --build "$copy/out" -j "$(nproc)" && cd "$copy/out" && cpack -G DEB &&
    if command -v rpmbuild >/dev/null; then cpack -G RPM; fi) >"$copy.log" 2>&1 &
done
wait
for copy in "${copies[@]}"; do
  [ -f "$copy/out/telemetry_"*"_$deb_arch.deb" ] || { cat "$copy.log"; echo "no packages were built"; exit 1; }
done
out=${copies[0]}/out
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
debs=(telemetry_"$version"_"$deb_arch".deb telemetry-dbgsym_"$version"_"$deb_arch".deb
  libmachineid-dev_"$version"_"$deb_arch".deb)
rpm=telemetry-$version-1.$rpm_arch.rpm
packages=("${debs[@]}")
if command -v rpmbuild >/dev/null; then packages+=("$rpm"); else echo "skipped: the RPM (rpmbuild is not installed)"; fi

for package in telemetry/telemetry "${packages[@]}"; do
  if cmp -s "${copies[0]}/out/$package" "${copies[1]}/out/$package"; then ok "built twice, the same bytes: $package"; else
    wrong "the two builds of $package differ"
  fi
done
epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1797724800)
same "the manual page's date" "$(sed -n 's/^\.TH TELEMETRY 1 \([^ ]*\) .*/\1/p' "$out/telemetry/telemetry.1")" \
  "$(date -u -d "@$epoch" +%Y-%m-%d)"
same "the time of the packaged files" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" | tar -tv --full-time | awk '{ print $4 "T" $5 }' |
  sort -u)" "$(date -u -d "@$epoch" +%Y-%m-%dT%H:%M:%S)"

if command -v lintian >/dev/null; then
  tags=$(cd "$out" && lintian --pedantic "${debs[@]}" 2>&1 | grep -E '^[EW]: ')
  if [ -z "$tags" ]; then ok "lintian: no error and no warning"; else wrong "lintian:"$'\n'"$tags"; fi
else
  echo "skipped: lintian (not installed)"
fi

field() { dpkg-deb -f "$out/$1" "$2"; }
contents() { dpkg-deb -c "$out/$1" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' | sort; }
same "telemetry: Package" "$(field "${debs[0]}" Package)" telemetry
same "telemetry: Architecture" "$(field "${debs[0]}" Architecture)" "$deb_arch"
same "telemetry: Section" "$(field "${debs[0]}" Section)" utils
same "telemetry: Depends" "$(field "${debs[0]}" Depends)$(field "${debs[0]}" Pre-Depends)" ""
same "telemetry: Maintainer" "$(field "${debs[0]}" Maintainer)" "The telemetry maintainers <maintainers@telemetry.invalid>"
same "telemetry: files" "$(contents "${debs[0]}")" "usr/bin/telemetry
usr/share/doc/telemetry/changelog.gz
usr/share/doc/telemetry/copyright
usr/share/lintian/overrides/telemetry
usr/share/man/man1/telemetry.1.gz"
same "telemetry-dbgsym: Section" "$(field "${debs[1]}" Section)" debug
same "telemetry-dbgsym: Depends" "$(field "${debs[1]}" Depends)" "telemetry (= $version)"
same "libmachineid-dev: Section" "$(field "${debs[2]}" Section)" libdevel
same "libmachineid-dev: Depends" "$(field "${debs[2]}" Depends)" ""
multiarch=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$out/CMakeCache.txt")
same "libmachineid-dev: files" "$(contents "${debs[2]}")" "usr/include/machineid.h
usr/include/machineid/machineid.h
usr/include/machineid/version.h
usr/$multiarch/cmake/machineid/machineid-config-version.cmake
usr/$multiarch/cmake/machineid/machineid-config.cmake
usr/$multiarch/cmake/machineid/machineid-targets-release.cmake
usr/$multiarch/cmake/machineid/machineid-targets.cmake
usr/$multiarch/libmachineid.a
usr/$multiarch/pkgconfig/machineid.pc
usr/share/doc/libmachineid-dev/changelog.gz
usr/share/doc/libmachineid-dev/copyright
usr/share/man/man3/machineid.3.gz"
same "the copyright file's form" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/copyright | sed -n '1p;/^License: /p' | sort -u | tr '\n' '|')" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/|License: MIT|"
same "the changelog's entry" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/changelog.gz | gzip -dc | head -1)" "telemetry ($version) unstable; urgency=medium"

# The command installed, and its debug information beside it.
root=$work/root
for deb in "${debs[@]:0:2}"; do dpkg-deb -x "$out/$deb" "$root"; done
exe=$root/usr/bin/telemetry
sections=$(readelf -SW "$exe")
if grep -qE ' \.(symtab|debug_[a-z]+|comment) ' <<<"$sections"; then wrong "the command keeps symbols, debug information or .comment"; else
  ok "the command is stripped, .comment and all"
fi
build_id=$(readelf -nW "$exe" | sed -n 's/.*Build ID: //p')
if [ -n "$build_id" ] && [ -f "$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ]; then
  ok "the command keeps its build ID, which names its debug file: $build_id"
else
  wrong "no debug file for the build ID '$build_id'"
fi
if report=$(TELEMETRY_EXE=$exe TELEMETRY_DEBUG_ROOT=$root "$e2e" --gtest_filter=EndToEnd.TheStackDumpResolvesToThePanicAndMain 2>&1) &&
  ! grep -q '\[  SKIPPED \]' <<<"$report"; then
  ok "the packaged command's dump resolves through the debug package to the panic and main"
else
  wrong "the dump did not resolve:"$'\n'"$report"
fi

if command -v rpmbuild >/dev/null; then
  same "RPM fields" "$(rpm -qp --queryformat '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE}|%{SUMMARY}' "$out/$rpm")" \
    "telemetry $version 1 $rpm_arch MIT|print the identifier of this machine"
  same "RPM requires" "$(rpm -qpR "$out/$rpm" | grep -v '^rpmlib(')" ""
  same "RPM files" "$(rpm -qpl "$out/$rpm" | grep -v '^/usr/lib/\.build-id')" "/usr/bin/telemetry
/usr/share/doc/telemetry
/usr/share/doc/telemetry/changelog.gz
/usr/share/doc/telemetry/copyright
/usr/share/man/man1/telemetry.1.gz"
fi
exit $failed
