#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the packages with the distributions' own tools, from the release tarball, several ways
# that must all give the same bytes: from a clone, from a copy of it in another folder without git
# to be found, and from the unpacked tarball itself. Then checks the packages of one: lintian and
# rpmlint find nothing, each package's fields and files are what they should be, the command is
# stripped but keeps its build ID, gdb finds its debug package through that, and its panic dump
# resolves through it to the panic and main.
#
# Usage: tests/package_test.sh SOURCE_DIR E2E_TESTS DEB_ARCHITECTURE RPM_ARCHITECTURE
set -u
source_dir=$(cd "$1" && pwd)
e2e=$2
deb_arch=$3
rpm_arch=$4
# shellcheck source=tests/selection.sh
. "$source_dir/tests/selection.sh"
for tool in dpkg-buildpackage dh; do
  command -v $tool >/dev/null || { echo "skipped: needs $tool (apt-get install dpkg-dev debhelper)"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-packages-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
skipped=()
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; failed=1; }
skip() { echo "skipped: $*"; skipped+=("$*"); }
same() {  # WHAT GOT WANT
  if [ "$2" = "$3" ]; then ok "$1: $2"; else wrong "$1: '$2', not '$3'"; fi
}

# The same source several ways, each in a folder of its own: a clone, made of the files of the
# release tarball and a commit of them; the same without git on the PATH; and the release tarball
# of the clone, unpacked.
version=$(sed -n 's/^project(telemetry VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
command -v git >/dev/null || { echo "skipped: needs git, to make a clone to build from"; exit 77; }
git() { command git -c user.name=telemetry -c user.email=telemetry@telemetry.invalid "$@"; }
base=$("$source_dir/packaging/dist.sh" "$work/base")
clone=$work/clone/telemetry-$version
no_git=$work/elsewhere/without/git/telemetry-$version
from_tarball=$work/tarball/telemetry-$version
mkdir -p "$work/clone" "$no_git" "$work/tarball" "$work/no-git-bin"
tar -xzf "$base" -C "$work/clone"
(cd "$clone" && git init -q && git add -A && git commit -q -m release)
(cd "$clone" && tar --exclude=./.git -cf - .) | (cd "$no_git" && tar -xf -)
printf '#!/bin/sh\necho "git: not installed" >&2\nexit 127\n' >"$work/no-git-bin/git"
chmod +x "$work/no-git-bin/git"
tarball=$("$clone/packaging/dist.sh" "$work/dist")
tar -xzf "$tarball" -C "$work/tarball"
"$clone/packaging/dist.sh" "$work/dist-again" >/dev/null
PATH=$work/no-git-bin:$PATH "$no_git/packaging/dist.sh" "$work/dist-without-git" >/dev/null
"$from_tarball/packaging/dist.sh" "$work/dist-of-the-tarball" >/dev/null
for other in "$work/base" "$work/dist-again" "$work/dist-without-git" "$work/dist-of-the-tarball"; do
  if cmp -s "$tarball" "$other/${tarball##*/}"; then ok "the release tarball, the same bytes: ${other##*/}"; else
    wrong "the release tarball differs: ${other##*/}"
  fi
done
PATH=$work/no-git-bin:$PATH "$no_git/packaging/package.sh" "$work/out-no-git" >"$work/no-git.log" 2>&1 &
"$from_tarball/packaging/package.sh" "$work/out-tarball" >"$work/tarball.log" 2>&1 &
"$clone/packaging/package.sh" "$work/out" >"$work/clone.log" 2>&1 || { cat "$work/clone.log"; echo "no packages were built"; exit 1; }

# A build of a commit, built again after a new commit, is what a fresh build of the new one is.
built() {  # TREE: the files of a release build of TREE
  (cmake -S "$1" -B "$1/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF &&
    cmake --build "$1/build" -j "$(nproc)") >>"$work/builds.log" 2>&1 || { tail -20 "$work/builds.log"; return 1; }
  (cd "$1/build" && sha256sum telemetry/telemetry telemetry/telemetry.1 machineid/libmachineid.a \
    machineid/libmachineid.so.1.3.0 machineid/machineid.3)
}
built "$clone" >/dev/null
# On another day, which a date taken from the commit would show.
echo "A line of the next commit." >>"$clone/README.md"
(cd "$clone" && GIT_COMMITTER_DATE=2027-02-01T00:00:00Z git commit -q -am next)
again=$(built "$clone")
fresh=$work/fresh/telemetry-$version
mkdir -p "$fresh"
(cd "$clone" && tar --exclude=./build -cf - .) | (cd "$fresh" && tar -xf -)
same "a build after a new commit, against a fresh build of it" "$again" "$(built "$fresh")"
wait
out=$work/out
debs=(telemetry_"$version"_"$deb_arch".deb telemetry-dbgsym_"$version"_"$deb_arch".deb
  libmachineid1_"$version"_"$deb_arch".deb libmachineid1-dbgsym_"$version"_"$deb_arch".deb
  libmachineid-dev_"$version"_"$deb_arch".deb)
packages=("${debs[@]}")
rpm=telemetry-$version-1.$rpm_arch.rpm
if [ -f "$out/$rpm" ]; then packages+=("$rpm"); else skip "the RPM (rpmbuild is not installed)"; fi
for package in "${packages[@]}"; do
  for other in out-no-git out-tarball; do
    if cmp -s "$out/$package" "$work/$other/$package"; then ok "the same bytes from the ${other#out-}: $package"; else
      wrong "$package from the ${other#out-} differs (its log: $(tail -3 "$work/${other#out-}.log"))"
    fi
  done
done

# Every file of every package carries the date of the changelog's latest entry.
date=$(date -u -d "$(sed -n '/^ -- /{s/^ -- .*>  //p;q}' "$source_dir/packaging/debian/changelog")" +%Y-%m-%dT%H:%M:%S)
same "the time of the packaged files" "$(for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$out/$deb" |
  tar -tv --full-time | awk '{ print $4 "T" $5 }'; done | sort -u)" "$date"

if command -v lintian >/dev/null; then
  tags=$(cd "$out" && lintian --pedantic "${debs[@]}" "telemetry_${version}_$deb_arch.changes" 2>&1 | grep -E '^[EW]: ')
  if [ -z "$tags" ]; then ok "lintian --pedantic: no error and no warning"; else wrong "lintian:"$'\n'"$tags"; fi
else
  skip "lintian (not installed)"
fi

field() { dpkg-deb -f "$out/$1" "$2"; }
contents() { dpkg-deb -c "$out/$1" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' | sort; }
multiarch=$(dpkg-architecture -a"$deb_arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
same "telemetry: fields" "$(field "${debs[0]}" Package),$(field "${debs[0]}" Architecture),$(field "${debs[0]}" Section)" \
  "telemetry,$deb_arch,utils"
same "telemetry: depends on nothing" "$(field "${debs[0]}" Depends)$(field "${debs[0]}" Pre-Depends)" ""
same "telemetry: maintainer" "$(field "${debs[0]}" Maintainer)" "The telemetry maintainers <maintainers@telemetry.invalid>"
same "telemetry: files" "$(contents "${debs[0]}")" "usr/bin/telemetry
usr/share/doc/telemetry/changelog.gz
usr/share/doc/telemetry/copyright
usr/share/lintian/overrides/telemetry
usr/share/man/man1/telemetry.1.gz"
same "telemetry-dbgsym: fields" "$(field "${debs[1]}" Section),$(field "${debs[1]}" Depends)" "debug,telemetry (= $version)"
same "libmachineid1: fields" "$(field "${debs[2]}" Section),$(field "${debs[2]}" Multi-Arch)" "libs,same"
same "libmachineid1: files" "$(contents "${debs[2]}")" "usr/lib/$multiarch/libmachineid.so.1
usr/lib/$multiarch/libmachineid.so.1.3.0
usr/share/doc/libmachineid1/changelog.gz
usr/share/doc/libmachineid1/copyright"
same "libmachineid1: the C library is all it needs" "$(field "${debs[2]}" Depends | sed 's/ (.*//')" "libc6"
same "libmachineid-dev: fields" "$(field "${debs[4]}" Section),$(field "${debs[4]}" Depends)" \
  "libdevel,libmachineid1 (= $version)"
same "libmachineid-dev: files" "$(contents "${debs[4]}")" "usr/include/machineid.h
usr/include/machineid/machineid.h
usr/include/machineid/version.h
usr/lib/$multiarch/cmake/machineid/machineid-config-version.cmake
usr/lib/$multiarch/cmake/machineid/machineid-config.cmake
usr/lib/$multiarch/cmake/machineid/machineid-targets-none.cmake
usr/lib/$multiarch/cmake/machineid/machineid-targets.cmake
usr/lib/$multiarch/libmachineid.a
usr/lib/$multiarch/libmachineid.so
usr/lib/$multiarch/pkgconfig/machineid.pc
usr/share/doc/libmachineid-dev/changelog.gz
usr/share/doc/libmachineid-dev/copyright
usr/share/man/man3/machineid.3.gz"
same "the copyright file's form" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/copyright | sed -n '1p;/^License: /p' | sort -u | tr '\n' '|')" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/|License: Expat|"
same "the copyright file's terms are the licence's" "$(sed -n '/^License: Expat$/,$p' "$source_dir/packaging/debian/copyright" |
  sed '1,/^License: Expat$/d' | sed 's/^ //; s/^\.$//')" "$(sed -n '5,$p' "$source_dir/LICENSE")"
same "the changelog's entry" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/changelog.gz | gzip -dc | head -1)" "telemetry ($version) unstable; urgency=medium"

# The command installed, and its debug information beside it, where gdb and addr2line look.
root=$work/root
for deb in "${debs[@]:0:2}"; do dpkg-deb -x "$out/$deb" "$root"; done
exe=$root/usr/bin/telemetry
if readelf -SW "$exe" | grep -qE ' \.(symtab|debug_[a-z]+) '; then wrong "the command keeps symbols or debug information"; else
  ok "the command is stripped"
fi
build_id=$(readelf -nW "$exe" | sed -n 's/.*Build ID: //p')
if [ -n "$build_id" ] && [ -f "$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ]; then
  ok "the command keeps its build ID, which names its debug file: $build_id"
else
  wrong "no debug file for the build ID '$build_id'"
fi
if command -v gdb >/dev/null; then
  line=$(gdb -nx -batch -iex "set debug-file-directory $root/usr/lib/debug" -ex 'info line main' "$exe" 2>&1)
  case $line in *'of "telemetry/telemetry.cpp"'*) ok "gdb finds the debug package by the build ID: ${line%% starts*}" ;;
    *) wrong "gdb did not find the debug package: $line" ;;
  esac
else
  skip "gdb finding the debug package (gdb is not installed)"
fi
run_selected 1 "$e2e" EndToEnd.TheStackDumpResolvesToThePanicAndMain TELEMETRY_EXE="$exe" TELEMETRY_DEBUG_ROOT="$root"
case $? in
  0) ok "the packaged command's dump resolves through the debug package to the panic and main" ;;
  77) skip "the packaged command's dump through the debug package ($selection_problem)" ;;
  *) wrong "the dump did not resolve: $selection_problem"$'\n'"$selection_report" ;;
esac

if [ -f "$out/$rpm" ]; then
  same "RPM fields" "$(rpm -qp --queryformat '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE} %{URL}|%{PACKAGER}' \
    "$out/$rpm")" "telemetry $version 1 $rpm_arch MIT https://telemetry.invalid/|The telemetry maintainers <maintainers@telemetry.invalid>"
  same "RPM requires" "$(rpm -qpR "$out/$rpm" | grep -v '^rpmlib(')" ""
  same "RPM files" "$(rpm -qpl "$out/$rpm" | grep -v '^/usr/lib/\.build-id')" "/usr/bin/telemetry
/usr/share/doc/telemetry-$version
/usr/share/doc/telemetry-$version/README.md
/usr/share/licenses/telemetry-$version
/usr/share/licenses/telemetry-$version/LICENSE
/usr/share/man/man1/telemetry.1.gz"
  same "RPM changelog" "$(rpm -qp --changelog "$out/$rpm" | head -1)" \
    "* $(date -u -d "$date" '+%a %b %d %Y') The telemetry maintainers <maintainers@telemetry.invalid> - $version-1"
  if [ -f "$out/telemetry-debuginfo-$version-1.$rpm_arch.rpm" ]; then
    ok "rpm's own tools made telemetry-debuginfo"
  else
    skip "the -debuginfo RPM (elfutils' eu-strip is not installed)"
  fi
  if command -v rpmlint >/dev/null; then
    lint=$(rpmlint -c "$source_dir/packaging/rpmlint.toml" -r "$source_dir/packaging/telemetry.rpmlintrc" "$out/$rpm" 2>&1)
    case $lint in *" 0 errors, 0 warnings"*) ok "rpmlint: no error and no warning" ;; *) wrong "rpmlint:"$'\n'"$lint" ;; esac
  else
    skip "rpmlint (not installed)"
  fi
fi

if [ $failed = 1 ]; then exit 1; fi
if [ ${#skipped[@]} -gt 0 ]; then echo "${#skipped[@]} of the checks could not run, as above: the test is skipped"; exit 77; fi
exit 0
