#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages, built with the distributions' own tools from the release tarball, and checked.
#
# Usage: tests/packages.sh native SOURCE_DIR E2E_TESTS DEB_ARCHITECTURE
#          makes the release tarball several ways that must all give the same bytes: from a clone,
#          from a copy of it in another folder without git to be found, and from the unpacked
#          tarball itself; checks that make dist packs the release and nothing else, with git or
#          without; builds the packages of this machine (the Debian ones, unless
#          TELEMETRY_DEBIAN_PACKAGES names a folder of them that Debian's own tools built from the
#          same release), the RPMs twice, which must be the same bytes, and the command and the
#          library again after a new commit, which must be a fresh build's bytes. Then checks the
#          packages: the maintainers' tools find nothing unexplained, each package's fields and
#          files are what they should be, the command is stripped but keeps its build ID, gdb finds
#          its debug package through that, its panic dump resolves through it to the panic and
#          main, and programs build against the RPMs' library.
#        tests/packages.sh cross SOURCE_DIR DEB_ARCHITECTURE PROGRAM_KIND E2E_TESTS [EMULATOR]
#          the Debian packages cross-built for the machine of a cross tree: each is for that
#          architecture, the maintainers' tools say nothing of them that is not explained, and the
#          packaged command prints the identifier (under the emulator, where one is given); where it
#          is the program with its own entry, it makes only the system calls of its work
#        tests/packages.sh tools OUTPUT_DIR
#          the maintainers' tools on the Debian packages in OUTPUT_DIR, as packaging/package.sh left
#          them, whose whole output must be what docs/packaging.md explains, and nothing else:
#          lintian --pedantic -E -I --display-experimental on the .changes, and blhc --all on the
#          build's log
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
# The builds that run in the background end before the scratch folder goes, where a check fails
# early too: else they write into it while it is removed, and it stays.
trap 'wait; rm -rf -- "$scratch_top"' EXIT
what=${1:-}
shift
work=$(scratch packages)

# What lintian and blhc say, against what is explained:
#   lintian: nothing but what concerns the overrides of packaging/debian (each of which says why it
#     is there): the count of hints they hid, and those that this release's lintian had no use for
#     (one release's lintian names a finding that another does not make); its notice that it runs
#     as root; and unstable's pedantic view that the fields Priority: optional and
#     Rules-Requires-Root: no are redundant, as its dpkg takes them as given: Debian 12 and 13 ask
#     for both, and an override cannot name the tags for every release (a tag that a release's
#     lintian does not know is an error in its overrides); and Debian 12's lintian, older than the
#     Static-Built-Using field (which Debian 12's dpkg knows), calling it unknown where the command
#     or the shared library holds libgcc's code, as on 32-bit ARM: in their packages, and in their
#     debug packages, which can have no overrides; and the note of Debian 13's lintian on, that the
#     field is written XB-Static-Built-Using in debian/control, as docs/packaging.md says why;
#   blhc --all: nothing, but that the links lack -fPIE -pie, which gcc makes by default on Debian
#     (dpkg-buildflags adds no such flag), and which the command asks for as -static-pie (or cannot
#     have, where the C library starts no static PIE).
tools() {
  local out=$1 tool said unexplained log
  for tool in lintian blhc; do
    command -v $tool >/dev/null || { skip "lintian and blhc on the packages ($tool is not installed)"; return; }
  done
  # (lintian leaves files of its own in TMPDIR, which goes with the scratch folder.)
  said=$(TMPDIR=$work lintian --pedantic -E -I --display-experimental "$(ls "$out"/*.changes)" 2>&1)
  unexplained=$(grep -vxF 'running with root privileges is not recommended!' <<<"$said" |
    grep -vE '^I: [a-z0-9.+-]+( source)?: unused-override [a-z0-9-]+( |$)' |
    grep -vxE 'N: [0-9]+ hints? overridden(; [0-9]+ unused overrides?)?' |
    grep -vxE 'P: telemetry source: redundant-(priority-optional|rules-requires-root-no)-field( \[debian/control:[0-9]+\])?' |
    grep -vxE 'W: (telemetry|libmachineid1)(-dbgsym)?: unknown-field Static-Built-Using' |
    grep -vxE 'I: telemetry source: adopted-extended-field \(in section for (telemetry|libmachineid1)\) XB-Static-Built-Using \[debian/control:[0-9]+\]')
  if [ -z "$unexplained" ]; then
    ok "lintian --pedantic -E -I --display-experimental: nothing but the overrides$([ -n "$said" ] && printf ', of:\n%s' "$said")"
  else
    wrong "lintian said:"$'\n'"$said"
  fi
  # (sbuild names its log with the time, and links to it by the name that dpkg-buildpackage's has.)
  local logs=("$out"/*.build)
  log=${logs[0]}
  said=$(blhc --all "$log" 2>&1)
  unexplained=$(grep -vE '^LDFLAGS missing \(-fPIE -pie\): ' <<<"$said")
  if [ -z "$unexplained" ]; then
    ok "blhc --all: nothing but the $(grep -c . <<<"$said") links without -fPIE -pie"
  else
    wrong "blhc --all said:"$'\n'"$unexplained"
  fi
}

# built_using DIR DEB DBGSYM TRIPLET: the check that DEB's Static-Built-Using names the source
# packages whose code its program holds, as the debug symbols of DBGSYM (its program's symbol table)
# show it, read by the tools of TRIPLET; where it holds none, the field is empty.
built_using() {
  local dir=$1 deb=$2 dbgsym=$3 triplet=$4 root debug
  root=$(scratch debug-symbols)
  dpkg-deb -x "$dir/$dbgsym" "$root"
  debug=$(find "$root/usr/lib/debug/.build-id" -name '*.debug' | head -1)
  same "${deb%%_*}: Static-Built-Using, the source packages whose code its debug symbols show" \
    "$(dpkg-deb -f "$dir/$deb" Static-Built-Using)" \
    "$("$source_dir/packaging/static-built-using.sh" "$debug" "$triplet-gcc" "$triplet-nm")"
}

cross() {
  local source_dir=$1 arch=$2 kind=$3 e2e=$4 emulator=${5:-} deb checks count own_entry="" run=()
  source_dir=$(cd "$source_dir" && pwd)
  [ -n "$arch" ] || { skip "its machine has no row of cmake/machines.txt, which names it as Debian does"; exit 77; }
  for tool in dpkg-buildpackage dh; do
    command -v $tool >/dev/null || { skip "needs $tool (apt-get install dpkg-dev debhelper)"; exit 77; }
  done
  # dpkg-shlibdeps finds what the shared library needs through the packages that dpkg knows for it.
  if ! dpkg -s "libc6:$arch" >/dev/null 2>&1; then
    skip "needs libc6:$arch known to dpkg (dpkg --add-architecture $arch; apt-get install libc6:$arch$(
      dpkg-query -W -f '=${Version}' "libc6:$(dpkg --print-architecture)" 2>/dev/null), where this release has $arch)"
    exit 77
  fi
  if ! "$source_dir/packaging/package.sh" "$work/out" "$arch" >"$work/build.log" 2>&1; then
    tail -30 "$work/build.log"
    wrong "the packages were not built"
    return
  fi
  for deb in "$work"/out/*.deb; do
    same "${deb##*/} is for" "$(dpkg-deb -f "$deb" Architecture)" "$arch"
  done
  tools "$work/out"
  local triplet version module
  triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
  version=$(dpkg-parsechangelog -l "$source_dir/packaging/debian/changelog" -S Version)
  # The Python module, built with this machine's interpreter and the other machine's headers: its
  # extension is code of the other machine, as the C library is.
  if [ -f "$work/out/python3-machineid_${version}_$arch.deb" ]; then
    dpkg-deb -x "$work/out/python3-machineid_${version}_$arch.deb" "$work/python"
    module=$(find "$work/python" -name '_machineid.abi3.so')
    machine() { "$triplet-readelf" -h "$1" | grep -E '^ *(Class|Machine|Flags):'; }
    same "python3-machineid: its extension is code of $arch, as the C library is" \
      "$([ -n "$module" ] && machine "$module")" "$(machine "$(realpath "/usr/$triplet/lib/libc.so.6")")"
  else
    skip "python3-machineid for $arch ($(grep -m1 '^package: no python3-machineid' "$work/build.log" || echo 'not built'))"
  fi
  for package in telemetry libmachineid1; do
    built_using "$work/out" "${package}_${version}_$arch.deb" "$package-dbgsym_${version}_$arch.deb" "$triplet"
  done
  # The packaged command, run by the end-to-end tests as they run the build's own.
  dpkg-deb -x "$work"/out/telemetry_*_"$arch".deb "$work/root"
  checks=EndToEnd.PrintsTheTrimmedIdentifier count=1
  if [ "$kind" = own-entry ]; then
    count=2 own_entry=1
    if [ -n "$emulator" ]; then checks+=:Emulated.MakesOnlyTheSystemCallsItsWorkNeeds; else
      checks+=:Traced.MakesOnlyTheSystemCallsItsWorkNeeds
    fi
  fi
  [ -z "$emulator" ] || run=("$emulator")
  run_selected $count "$checks" TELEMETRY_EXE="$work/root/usr/bin/telemetry" TELEMETRY_OWN_ENTRY=$own_entry \
    TELEMETRY_EMULATOR="$emulator" -- "${run[@]}" "$e2e"
  case $? in
    0) ok "the packaged command ($kind) prints the identifier$([ $count = 2 ] && echo ", with only the system calls of its work")" ;;
    77) skip "the packaged command ($selection_problem)" ;;
    *) wrong "the packaged command: $selection_problem"$'\n'"$selection_report" ;;
  esac
}

# The native packages, the Debian ones and the RPMs, built several ways and checked. (Its body keeps
# the indentation of the script's top, as its strings of many lines are what the checks compare.)
native() {
source_dir=$(cd "$1" && pwd)
e2e=$2
deb_arch=$3
# The packages were asked for: what keeps them from being built fails, in one line that says why.
[ -n "$deb_arch" ] || { wrong "no packages: this machine has no row of cmake/machines.txt, which names it as Debian does"; exit 1; }
for tool in dpkg-buildpackage dh git; do
  command -v $tool >/dev/null || { wrong "no packages: they need $tool (apt-get install dpkg-dev debhelper git)"; exit 1; }
done
git() { command git -c user.name=telemetry -c user.email=telemetry@telemetry.invalid "$@"; }
version=$(sed -n 's/^project(telemetry VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
release=$(dpkg-parsechangelog -l "$source_dir/packaging/debian/changelog" -S Version)

# The same source several ways, each in a folder of its own: a clone, made of the files of the
# release tarball and a commit of them; the same without git on the PATH; and the release tarball
# of the clone, unpacked.
# Every package is built from the release tarball: where it cannot be made, there is nothing to
# build, and the test fails, saying why.
if ! base=$("$source_dir/packaging/dist.sh" "$work/base" 2>"$work/dist.err"); then
  wrong "no packages: make dist cannot write the release tarball here: $(head -2 "$work/dist.err" | tr '\n' ' ')"
  exit 1
fi
clone=$work/clone/telemetry-$version
no_git=$work/elsewhere/without/git/telemetry-$version
from_tarball=$work/elsewhere/tarball/telemetry-$version
mkdir -p "$work/clone" "$no_git" "$work/elsewhere/tarball" "$work/no-git-bin"
tar -xzf "$base" -C "$work/clone"
(cd "$clone" && git init -q && git add -A && git commit -q -m release)
(cd "$clone" && tar --exclude=./.git -cf - .) | (cd "$no_git" && tar -xf -)
printf '#!/bin/sh\necho "git: not installed" >&2\nexit 127\n' >"$work/no-git-bin/git"
chmod +x "$work/no-git-bin/git"
tarball=$("$clone/packaging/dist.sh" "$work/dist")
tar -xzf "$tarball" -C "$work/elsewhere/tarball"
"$clone/packaging/dist.sh" "$work/dist-again" >/dev/null
PATH=$work/no-git-bin:$PATH "$no_git/packaging/dist.sh" "$work/dist-without-git" >/dev/null
"$from_tarball/packaging/dist.sh" "$work/dist-of-the-tarball" >/dev/null
for other in "$work/base" "$work/dist-again" "$work/dist-without-git" "$work/dist-of-the-tarball"; do
  if cmp -s "$tarball" "$other/${tarball##*/}"; then ok "the release tarball, the same bytes: ${other##*/}"; else
    wrong "the release tarball differs: ${other##*/}"
  fi
done

# make dist packs the release: outside git, not the build folders (BUILD named, or any that CMake
# made), nor its own output in them; with git, not an untracked file; in a clone that another user
# owns, the same release.
outside=$work/outside/telemetry-$version
mkdir -p "$work/outside"
tar -xzf "$tarball" -C "$work/outside"
# What the README's routes leave in the tree: make package's folder, and pip's build of the module
# and Python's byte code.
mkdir -p "$outside/build/package/telemetry-$version" "$outside/python/build/lib/machineid" \
  "$outside/python/machineid.egg-info" "$outside/python/machineid/__pycache__"
touch "$outside/build/package/telemetry-$version/CMakeLists.txt" "$outside/python/build/lib/machineid/__init__.py" \
  "$outside/python/machineid.egg-info/PKG-INFO" "$outside/python/machineid/__pycache__/__init__.cpython-3.pyc"
same "the release tarball outside git, as the package build makes it, after make package and pip install ./python" \
  "$(PATH=$work/no-git-bin:$PATH "$outside/packaging/dist.sh" "$work/dist-outside" | xargs cmp -s "$tarball" && echo same)" same
mkdir -p "$outside/out/dist" "$outside/elsewhere-built"
echo stale >"$outside/out/leftover.o"
touch "$outside/elsewhere-built/CMakeCache.txt" "$outside/out/dist/telemetry-$version.tar.gz"
packed=$(PATH=$work/no-git-bin:$PATH make -s --no-print-directory -C "$outside" dist BUILD=out | tail -1)
same "make dist outside git, BUILD=out: what it packs beyond the release" \
  "$(diff <(tar -tzf "$tarball" | sed 's|^[^/]*/||' | sort) <(tar -tzf "$packed" | sed 's|^[^/]*/||' | sort) | grep '^[<>]')" ""
echo notes >"$clone/my-notes.txt"
same "make dist in a clone: an untracked file is left out" \
  "$(tar -tzf "$("$clone/packaging/dist.sh" "$work/dist-untracked")" | grep -c my-notes.txt)" "0"
rm "$clone/my-notes.txt"
# A BUILD whose name a shell would split and run.
weird="with space \`touch shell-word\` 'quoted' && true"
mkdir -p "$work/$weird"
make -s --no-print-directory -C "$clone" dist BUILD="$work/$weird/build" >"$work/weird.log" 2>&1
same "make dist into a folder named with a space and shell words: the same release tarball, and no word run" \
  "$(cmp -s "$tarball" "$work/$weird/build/dist/${tarball##*/}" && echo same) $(find "$work" -name shell-word | grep -c .)" "same 0"
if command -v setpriv >/dev/null && [ "$(id -u)" = 0 ]; then
  # A clone that another user owns, which git would refuse to read for the user that runs make
  # dist, as after the README's chown for a user's run.
  refused=$work/refused
  cp -a "$clone" "$refused" && chmod -R a+rX "$work" && chown -R 12345:12345 "$refused"
  mkdir -m 777 "$work/refused-out"
  said=$(cd / && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent \
    "$refused/packaging/dist.sh" "$work/refused-out" 2>&1)
  if cmp -s "$tarball" "$work/refused-out/${tarball##*/}"; then
    ok "make dist in a clone that another user owns: the same release tarball"
  else
    wrong "make dist in a clone that another user owns said: $said"
  fi
else
  skip "make dist in a clone that another user owns (it takes root, to give the clone another owner)"
fi

# The packages of the clone: the Debian packages that TELEMETRY_DEBIAN_PACKAGES names, where a tool
# of Debian's built them from the same release (sbuild, in CI), or else those that dpkg-buildpackage
# builds now; and the RPMs. reprotest checks that the Debian packages are the same bytes however
# their build varies; the RPMs are built once more, from the tarball in another folder and without
# their tests, which change none of their bytes, to be compared here.
out=$work/out
if [ -n "${TELEMETRY_DEBIAN_PACKAGES:-}" ]; then
  mkdir -p "$out"
  cp -a "$TELEMETRY_DEBIAN_PACKAGES"/. "$out/"
  ok "the Debian packages of $TELEMETRY_DEBIAN_PACKAGES, built by another tool from this release"
  rpms_only=--rpms-only
else
  rpms_only=""
fi
# That build sees the static C and C++ libraries only where the RPMs' BuildRequires name them, as a
# Fedora buildroot has glibc-static and libstdc++-static only then: each archive that they do not
# name is taken out of its folder, in a mount namespace of the build's own (root's, or a user
# namespace's), by an overlay whose upper layer holds a whiteout of its name.
# (The BuildRequires as rpm reads them from the tarball: those of its source RPM.)
hidden=()
if command -v rpmbuild >/dev/null; then
  rpmbuild -ts --nodeps --without check --define "_topdir $work/source-rpm" "$tarball" >"$work/source-rpm.log" 2>&1
  build_requires=$(rpm -qp --requires "$work"/source-rpm/SRPMS/*.src.rpm 2>/dev/null)
  for pair in "glibc-static:$(gcc -print-file-name=libc.a)" "libstdc++-static:$(g++ -print-file-name=libstdc++.a)" \
    "gtest-devel:$(realpath /usr/lib/*/libgtest.a 2>/dev/null | head -1)"; do
    grep -qx "${pair%%:*}" <<<"$build_requires" || hidden+=("$(realpath "${pair#*:}")")
  done
fi
namespace=(unshare --mount)
[ "$(id -u)" = 0 ] || namespace+=(--map-root-user)
# without_unasked_archives COMMAND...: COMMAND, without the archives of `hidden`.
# shellcheck disable=SC2016 # the inner shell's own words
without_unasked_archives() {
  "${namespace[@]}" sh -c 'layers=$1 n=$2; shift 2
    while [ "$n" -gt 0 ]; do
      layer=$(mktemp -d "$layers/layer-XXXXXX") && mkdir "$layer/upper" "$layer/work" &&
        mknod "$layer/upper/${1##*/}" c 0 0 && folder=${1%/*} &&
        mount -t overlay overlay -o "lowerdir=$folder,upperdir=$layer/upper,workdir=$layer/work" "$folder" &&
        [ ! -e "$1" ] || { echo "could not take $1 away"; exit 1; }
      shift; n=$((n - 1))
    done
    exec "$@"' - "$(scratch layers)" "${#hidden[@]}" "${hidden[@]}" "$@"
}
if [ ${#hidden[@]} = 0 ]; then
  ok "the RPMs from the tarball are built with the static C and C++ libraries, which the BuildRequires name"
  build_from_tarball() { "$@"; }
elif said=$(without_unasked_archives true 2>&1); then
  ok "the RPMs from the tarball are built without the archives that the BuildRequires do not name: ${hidden[*]}"
  build_from_tarball() { without_unasked_archives "$@"; }
else
  skip "the RPMs built without the static libraries that the BuildRequires do not name (they cannot be taken away here: $said)"
  build_from_tarball() { "$@"; }
fi
DEB_BUILD_OPTIONS=nocheck build_from_tarball "$from_tarball/packaging/package.sh" --rpms-only "$work/out-tarball" \
  >"$work/tarball.log" 2>&1 &
# And as Fedora builds them, with the package of the debug sources.
if command -v rpmbuild >/dev/null; then
  TELEMETRY_DEBUG_SOURCES=1 DEB_BUILD_OPTIONS=nocheck "$from_tarball/packaging/package.sh" --rpms-only \
    "$work/out-debug-sources" >"$work/debug-sources.log" 2>&1 &
fi
# shellcheck disable=SC2086 # no option is no word
"$clone/packaging/package.sh" $rpms_only "$out" >"$work/clone.log" 2>&1 || { cat "$work/clone.log"; echo "no packages were built"; exit 1; }

# A build of a commit, built again after a new commit, is what a fresh build of the new one is.
built() {  # TREE: the files of a release build of TREE
  (cmake -S "$1" -B "$1/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF &&
    cmake --build "$1/build" -j "$(nproc)") >>"$work/builds.log" 2>&1 || { tail -20 "$work/builds.log"; return 1; }
  (cd "$1/build" && sha256sum telemetry/telemetry telemetry/telemetry.1 machineid/libmachineid.a \
    "machineid/libmachineid.so.$version" machineid/machineid.3)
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
debs=("telemetry_${release}_$deb_arch.deb" "telemetry-dbgsym_${release}_$deb_arch.deb"
  "libmachineid1_${release}_$deb_arch.deb" "libmachineid1-dbgsym_${release}_$deb_arch.deb"
  "libmachineid-dev_${release}_$deb_arch.deb" "python3-machineid_${release}_$deb_arch.deb"
  "python3-machineid-dbgsym_${release}_$deb_arch.deb" "node-machineid_${release}_$deb_arch.deb"
  "node-machineid-dbgsym_${release}_$deb_arch.deb")
sources=("telemetry_$version.orig.tar.gz" "telemetry_$release.debian.tar.xz" "telemetry_$release.dsc")
same "the source package's .orig.tar.gz is the release tarball" "$(cmp "$tarball" "$out/${sources[0]}" && echo same)" "same"
same "the source package's format" "$(sed -n 's/^Format: //p' "$out/${sources[2]}")" "3.0 (quilt)"
packages=("${sources[@]}" "${debs[@]}")
rpm_arch=$(rpm --eval '%{_arch}' 2>/dev/null)
rpms=("telemetry-$version-1.$rpm_arch.rpm" "libmachineid-$version-1.$rpm_arch.rpm"
  "libmachineid-devel-$version-1.$rpm_arch.rpm" "libmachineid-static-$version-1.$rpm_arch.rpm"
  "python3-machineid-$version-1.$rpm_arch.rpm")
if [ -f "$out/${rpms[0]}" ]; then packages+=("${rpms[@]}"); else skip "the RPMs (rpmbuild is not installed)"; fi
for package in "${packages[@]}"; do
  case $package in *.rpm) ;; *) continue ;; esac
  if [ ! -f "$work/out-tarball/$package" ]; then
    wrong "$package was not built from the tarball in another folder: $(grep -m3 -E ': (fatal )?error: |cannot find -l|collect2' "$work/tarball.log")"
  elif cmp -s "$out/$package" "$work/out-tarball/$package"; then ok "the same bytes from the tarball in another folder: $package"; else
    wrong "$package from the tarball in another folder differs (its log: $(tail -3 "$work/tarball.log"))"
  fi
done

# Every file of every package carries the date of the changelog's latest entry.
date=$(date -u -d "@$("$source_dir/cmake/release-date.sh")" +%Y-%m-%dT%H:%M:%S)
same "the time of the packaged files" "$(for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$out/$deb" |
  tar -tv --full-time | awk '{ print $4 "T" $5 }'; done | sort -u)" "$date"

# The build ran the tests that need nothing more, and the maintainers' tools say nothing unexplained.
same "the build's tests" "$(grep -hE '^[0-9]+% tests passed' "$out"/*.build | tail -1 | sed 's/, [0-9]* tests failed out of.*//')" \
  "100% tests passed"
tools "$out"

field() { dpkg-deb -f "$out/$1" "$2"; }
contents() { dpkg-deb -c "$out/$1" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' | sort; }
multiarch=$(dpkg-architecture -a"$deb_arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
same "telemetry: fields" "$(field "${debs[0]}" Package),$(field "${debs[0]}" Architecture),$(field "${debs[0]}" Section)" \
  "telemetry,$deb_arch,utils"
same "telemetry: Multi-Arch" "$(field "${debs[0]}" Multi-Arch)" "foreign"
for at in 0 2; do built_using "$out" "${debs[$at]}" "${debs[$at + 1]}" "$(dpkg-architecture -qDEB_HOST_GNU_TYPE)"; done
same "telemetry: depends on nothing" "$(field "${debs[0]}" Depends)$(field "${debs[0]}" Pre-Depends)" ""
same "telemetry: maintainer" "$(field "${debs[0]}" Maintainer)" "The telemetry maintainers <maintainers@telemetry.invalid>"
same "telemetry: files" "$(contents "${debs[0]}")" "usr/bin/telemetry
usr/share/doc/telemetry/changelog.Debian.gz
usr/share/doc/telemetry/changelog.gz
usr/share/doc/telemetry/copyright
usr/share/lintian/overrides/telemetry
usr/share/man/man1/telemetry.1.gz"
same "telemetry-dbgsym: fields" "$(field "${debs[1]}" Section),$(field "${debs[1]}" Depends)" "debug,telemetry (= $release)"
same "libmachineid1: fields" "$(field "${debs[2]}" Section),$(field "${debs[2]}" Multi-Arch)" "libs,same"
same "libmachineid1: files" "$(contents "${debs[2]}")" "usr/lib/$multiarch/libmachineid.so.1
usr/lib/$multiarch/libmachineid.so.$version
usr/share/doc/libmachineid1/changelog.Debian.gz
usr/share/doc/libmachineid1/changelog.gz
usr/share/doc/libmachineid1/copyright
usr/share/lintian/overrides/libmachineid1"
same "libmachineid1: the C library is all it needs" "$(field "${debs[2]}" Depends | sed 's/ (.*//')" "libc6"
same "libmachineid-dev: fields" "$(field "${debs[4]}" Section),$(field "${debs[4]}" Depends)" \
  "libdevel,libmachineid1 (= $release)"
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
usr/share/doc/libmachineid-dev/changelog.Debian.gz
usr/share/doc/libmachineid-dev/changelog.gz
usr/share/doc/libmachineid-dev/copyright
usr/share/lintian/overrides/libmachineid-dev
usr/share/man/man3/machineid.3.gz"
# (The module's limited API is 3.11's, the oldest Python 3 of every release that it is built for,
# which lintian asks the package not to declare; dh_python3 then names python3 with no version, or
# as ">= 3~", by release.)
same "python3-machineid: fields" "$(field "${debs[5]}" Section),$(field "${debs[5]}" Depends | tr ',' '\n' |
  sed 's/^ //; s/^libc6 (.*/libc6/; s/^python3 (>= 3~)$/python3/' | sort -u | tr '\n' ' ')" "python,libc6 libmachineid1 (>= $version) python3 python3:any "
# (dh_python3 of Debian 13 on adds the metadata's INSTALLER, which names Debian as the installer.)
same "python3-machineid: files" "$(contents "${debs[5]}" | grep -vx "usr/lib/python3/dist-packages/machineid-$version.dist-info/INSTALLER")" "usr/lib/python3/dist-packages/machineid-$version.dist-info/METADATA
usr/lib/python3/dist-packages/machineid/__init__.py
usr/lib/python3/dist-packages/machineid/_machineid.abi3.so
usr/lib/python3/dist-packages/machineid/_machineid.pyi
usr/lib/python3/dist-packages/machineid/py.typed
usr/share/doc/python3-machineid/changelog.Debian.gz
usr/share/doc/python3-machineid/changelog.gz
usr/share/doc/python3-machineid/copyright
usr/share/lintian/overrides/python3-machineid"
# The module as the packages install it, with the library of theirs, under the interpreter that the
# package is for, the system's (whatever python3 comes first on PATH).
python_root=$work/python-root
for deb in "${debs[2]}" "${debs[5]}"; do dpkg-deb -x "$out/$deb" "$python_root"; done
same "the packaged Python module loads the packaged library, and says its version" "$(cd / &&
  PYTHONPATH=$python_root/usr/lib/python3/dist-packages LD_LIBRARY_PATH=$python_root/usr/lib/$multiarch /usr/bin/python3 \
  -c 'import importlib.metadata as m, machineid; print(machineid.library_version, m.version("machineid"))' 2>&1)" \
  "$version $version"
# The Node.js module, built by node-gyp against the shared library, as the package installs it,
# beside the library of its own package. (Its dependency on the release's libnode names the
# release's version of Node.js.)
same "node-machineid: fields" "$(field "${debs[7]}" Section),$(field "${debs[7]}" Depends | tr ',' '\n' |
  sed 's/^ //; s/^libc6 (.*/libc6/; s/^libnode[0-9]* (.*/libnode/' | sort -u | tr '\n' ' ')" \
  "javascript,libc6 libmachineid1 (>= $version) libnode nodejs "
same "node-machineid: files" "$(contents "${debs[7]}")" "usr/lib/$multiarch/nodejs/machineid/build/Release/machineid.node
usr/lib/$multiarch/nodejs/machineid/index.d.ts
usr/lib/$multiarch/nodejs/machineid/index.js
usr/lib/$multiarch/nodejs/machineid/index.mjs
usr/lib/$multiarch/nodejs/machineid/package.json
usr/share/doc/node-machineid/changelog.Debian.gz
usr/share/doc/node-machineid/changelog.gz
usr/share/doc/node-machineid/copyright
usr/share/lintian/overrides/node-machineid"
if command -v node >/dev/null; then
  node_root=$work/node-root
  for deb in "${debs[2]}" "${debs[7]}"; do dpkg-deb -x "$out/$deb" "$node_root"; done
  same "the packaged Node.js module loads the packaged library" "$(cd / && LD_LIBRARY_PATH=$node_root/usr/lib/$multiarch \
    node -p "require('$node_root/usr/lib/$multiarch/nodejs/machineid').libraryVersion" 2>&1)" "$version"
else
  skip "the packaged Node.js module, which no node here can load (apt-get install nodejs)"
fi
same "the copyright file's form" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/copyright | sed -n '1p;/^License: /p' | sort -u | tr '\n' '|')" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/|License: Expat|"
# The years of the copyright, in the licence and in the copyright file, from the first release's to
# the latest's, as NEWS dates them, and the authors whom AUTHORS names.
years=$(sed -nE 's/^[0-9.]+ \(([0-9]{4})-[0-9]{2}-[0-9]{2}\)$/\1/p' "$source_dir/NEWS" | sort -u | sed -n '1p;$p' | uniq | paste -sd-)
same "the copyright's years, in the licence and the copyright file, are those of the releases" \
  "$(grep -c "^Copyright (c) $years The telemetry authors (AUTHORS)$" "$source_dir/LICENSE") $(grep -c \
    "^Copyright: $years The telemetry authors (AUTHORS)$" "$source_dir/packaging/debian/copyright")" "1 1"
same "the copyright file's terms are the licence's" "$(sed -n '/^License: Expat$/,$p' "$source_dir/packaging/debian/copyright" |
  sed '1,/^License: Expat$/d' | sed 's/^ //; s/^\.$//')" "$(sed -n '5,$p' "$source_dir/LICENSE")"
same "the changelog's entry" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/changelog.Debian.gz | gzip -dc | head -1)" "telemetry ($release) unstable; urgency=medium"
same "the upstream changelog is NEWS" "$(dpkg-deb --fsys-tarfile "$out/${debs[0]}" |
  tar -xOf - ./usr/share/doc/telemetry/changelog.gz | gzip -dc | cmp - "$source_dir/NEWS" && echo same)" same

# The command installed, and its debug information beside it, where gdb and addr2line look.
root=$work/root
elf=$source_dir/tests/elf.sh
for deb in "${debs[@]:0:2}"; do dpkg-deb -x "$out/$deb" "$root"; done
exe=$root/usr/bin/telemetry
if "$elf" sections "$exe" | grep -qE '^\.(symtab|debug_[a-z]+)$'; then wrong "the command keeps symbols or debug information"; else
  ok "the command is stripped"
fi
build_id=$("$elf" build-id "$exe")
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
run_selected 1 EndToEnd.TheStackDumpResolvesToThePanicAndMain TELEMETRY_EXE="$exe" TELEMETRY_DEBUG_ROOT="$root" -- "$e2e"
case $? in
  0) ok "the packaged command's dump resolves through the debug package to the panic and main" ;;
  77) skip "the packaged command's dump through the debug package ($selection_problem)" ;;
  *) wrong "the dump did not resolve: $selection_problem"$'\n'"$selection_report" ;;
esac

if [ -f "$out/${rpms[0]}" ]; then
  packager="The telemetry maintainers <maintainers@telemetry.invalid>"
  same "RPM fields" "$(rpm -qp --queryformat '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE} %{URL}|%{PACKAGER}\n' \
    "${rpms[@]/#/$out/}" | sort | tr '\n' ';')" \
    "$(for name in libmachineid libmachineid-devel libmachineid-static python3-machineid telemetry; do
      printf '%s' "$name $version 1 $rpm_arch MIT https://telemetry.invalid/|$packager;"; done)"
  same "RPM requires of the command" "$(rpm -qpR "$out/${rpms[0]}" | grep -v '^rpmlib(')" ""
  # (Python's tools write the version without its trailing zeros: 1.7 for 1.7.0.)
  same "the Python module's RPM provides its distribution's name, as Python's tools know it" \
    "$(rpm -qp --provides "$out/${rpms[4]}" | grep -c "^python3dist(machineid) = $(sed -E 's/(\.0)+$//' <<<"$version")$")" 1
  same "RPM requires of the development package: the library's very release" \
    "$(rpm -qpR "$out/${rpms[2]}" | grep -c "^libmachineid(.*) = $version-1$")" "1"
  files() { rpm -qpl "$out/$1" | grep -v '^/usr/lib/\.build-id' | sed "s|/usr/lib64|LIB|; s|/usr/lib/|LIB/|"; }
  same "RPM files of the command" "$(files "${rpms[0]}")" "/usr/bin/telemetry
/usr/share/doc/telemetry-$version
/usr/share/doc/telemetry-$version/NEWS
/usr/share/doc/telemetry-$version/README.md
/usr/share/doc/telemetry-$version/command.md
/usr/share/licenses/telemetry-$version
/usr/share/licenses/telemetry-$version/LICENSE
/usr/share/man/man1/telemetry.1.gz"
  same "RPM files of the library" "$(files "${rpms[1]}" | grep -v licenses)" "LIB/libmachineid.so.1
LIB/libmachineid.so.$version"
  same "RPM files of the static archive" "$(files "${rpms[3]}" | grep -v licenses)" "LIB/libmachineid.a"
  same "RPM files of the Python module, but for its byte code" "$(files "${rpms[4]}" | grep -v -e licenses -e __pycache__ |
    sed 's|/python3\.[0-9]*/|/python3.N/|')" "LIB/python3.N/site-packages/machineid
LIB/python3.N/site-packages/machineid-$version.dist-info
LIB/python3.N/site-packages/machineid-$version.dist-info/METADATA
LIB/python3.N/site-packages/machineid/__init__.py
LIB/python3.N/site-packages/machineid/_machineid.abi3.so
LIB/python3.N/site-packages/machineid/_machineid.pyi
LIB/python3.N/site-packages/machineid/py.typed
/usr/share/doc/python3-machineid-$version
/usr/share/doc/python3-machineid-$version/README.md"
  same "RPM changelog" "$(rpm -qp --changelog "$out/${rpms[0]}" | head -1)" \
    "* $(date -u -d "$date" '+%a %b %d %Y') $packager - $version-1"
  if [ -f "$out/telemetry-debuginfo-$version-1.$rpm_arch.rpm" ]; then
    ok "rpm's own tools made telemetry-debuginfo"
  else
    skip "the -debuginfo RPM (find-debuginfo or elfutils' eu-strip is not installed)"
  fi
  # Built as Fedora builds, the debug sources package holds every file of ours that the code came
  # from, and gdb lists the panic's source from it.
  debugsource=$work/out-debug-sources/telemetry-debugsource-$version-1.$rpm_arch.rpm
  if [ -f "$debugsource" ]; then
    same "telemetry-debugsource: the sources of the command, the library and the Python module" \
      "$(rpm -qpl "$debugsource" | sed -n 's|^/usr/src/debug/telemetry-[^/]*/||p' |
        grep -xE 'telemetry/(telemetry|panic)\.cpp|machineid/machineid\.cpp|python/machineid/_machineid\.c')" \
      "machineid/machineid.cpp
python/machineid/_machineid.c
telemetry/panic.cpp
telemetry/telemetry.cpp"
    if command -v gdb >/dev/null && command -v rpm2cpio >/dev/null; then
      debug_root=$work/rpm-debug-root
      mkdir -p "$debug_root"
      for package in "$debugsource" "$work/out-debug-sources/telemetry-debuginfo-$version-1.$rpm_arch.rpm" \
        "$work/out-debug-sources/telemetry-$version-1.$rpm_arch.rpm"; do
        (cd "$debug_root" && rpm2cpio "$package" | cpio -idm --quiet)
      done
      listed=$(gdb -nx -batch -iex "set debug-file-directory $debug_root/usr/lib/debug" \
        -iex "set substitute-path /usr/src/debug $debug_root/usr/src/debug" \
        -ex 'list telemetry::panic' "$debug_root/usr/bin/telemetry" 2>&1)
      case $listed in *'void panic(std::string_view text)'*) ok "gdb lists the panic from the debug sources package" ;;
        *) wrong "gdb did not list the panic from the debug sources package:"$'\n'"$listed" ;;
      esac
    else
      skip "gdb listing the panic from the debug sources package (gdb or rpm2cpio is not installed)"
    fi
  elif [ ! -f "$work/out-debug-sources/${rpms[0]}" ]; then
    wrong "the RPMs with a debug sources package were not built: $(tail -3 "$work/debug-sources.log")"
  else
    skip "the debug sources RPM (this rpm makes no debugsource package)"
  fi
  if command -v rpmlint >/dev/null; then
    # What one release's rpm or rpmlint says and another's does not, filtered here alone, as rpmlint
    # takes a filter that nothing matched for an error of its own:
    #   rpmlint 2.4 (Debian 12's) records each manual page by its section, not its name, and so
    #   misses telemetry(1), which the package holds;
    #   the rpm of Debian's unstable links the shared library's build ID under /usr/lib/.build-id
    #   in the library's package, as Fedora's rpm does, and its rpmlint takes that link for a file
    #   without the library's version.
    extra=()
    if [ "$(printf '%s\n' "$(rpmlint --version)" 2.5 | sort -V | head -1)" != 2.5 ]; then
      extra+=('addFilter("no-manual-page-for-binary telemetry")')
    fi
    if rpm -qpl "$out/${rpms[1]}" | grep -q '^/usr/lib/\.build-id/'; then
      extra+=('addFilter("non-versioned-file-in-library-package /usr/lib/.build-id")')
    fi
    rpmlintrc=$work/rpmlintrc
    cat "$source_dir/packaging/telemetry.rpmlintrc" >"$rpmlintrc"
    [ ${#extra[@]} = 0 ] || printf '%s\n' "${extra[@]}" >>"$rpmlintrc"
    lint=$(rpmlint -c "$source_dir/packaging/rpmlint.toml" -r "$rpmlintrc" "${rpms[@]/#/$out/}" 2>&1)
    case $lint in *" 0 errors, 0 warnings"*) ok "rpmlint: no error and no warning" ;; *) wrong "rpmlint:"$'\n'"$lint" ;; esac
  else
    skip "rpmlint (not installed)"
  fi
  # Programs of another project against the RPMs' library, in C and C++, shared and static: the files
  # that the packages install, unpacked in a folder, found by pkg-config.
  if command -v rpm2cpio >/dev/null && command -v pkg-config >/dev/null; then
    unpacked=$work/rpm-root
    mkdir -p "$unpacked"
    for package in "${rpms[@]:1}"; do (cd "$unpacked" && rpm2cpio "$out/$package" | cpio -idm --quiet); done
    pc=$(dirname "$(find "$unpacked" -name machineid.pc)")
    libdir=$(dirname "$(find "$unpacked" -name libmachineid.so)")
    flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs machineid)
    consumer=$source_dir/tests/consumer
    # shellcheck disable=SC2086 # the flags are words
    if gcc -std=c11 -Wall -Wextra -Werror -o "$work/rpm-c" "$consumer/main.c" $flags &&
      g++ -std=c++17 -Wall -Wextra -Werror -o "$work/rpm-c++" "$consumer/main.cpp" $flags &&
      gcc -std=c11 -o "$work/rpm-c-static" "$consumer/main.c" $flags -l:libmachineid.a -static; then
      shared=$(LD_LIBRARY_PATH=$libdir "$work/rpm-c" 2>&1; echo "($?)")
      same "a C and a C++ program against the RPMs' shared library say the same" \
        "$(LD_LIBRARY_PATH=$libdir "$work/rpm-c++" 2>&1; echo "($?)")" "$shared"
      same "a C program against the RPMs' static archive says the same" "$("$work/rpm-c-static" 2>&1; echo "($?)")" "$shared"
      same "the shared program loads the RPMs' library" \
        "$(LD_LIBRARY_PATH=$libdir ldd "$work/rpm-c" | awk '$1 == "libmachineid.so.1" { print $3 }')" "$libdir/libmachineid.so.1"
    else
      wrong "programs did not build against the RPMs' library"
    fi
  else
    skip "programs against the RPMs' library (rpm2cpio or pkg-config is not installed)"
  fi
fi

# The npm package of the Node.js module, from the release tarball in two folders, which must give the
# same bytes; each of its addons for its machine, needing the C library alone; installed as npm
# users install it, in a fresh project, offline and with no compiler on PATH, where this machine's
# addon loads; and, with no addon of this machine in it, built from source by npm install against
# the library of the Debian packages.
if ! command -v npm >/dev/null || ! find /usr/include/node /usr/include/nodejs -name node_api.h 2>/dev/null | grep -q .; then
  skip "the npm package (apt-get install nodejs npm libnode-dev)"
else
  # shellcheck source=.ci/lib.sh
  . "$source_dir/.ci/lib.sh"
  native_arch=$deb_arch
  for n in 1 2; do
    mkdir -p "$work/npm-$n"
    tar -xzf "$tarball" -C "$work/npm-$n"
    "$work/npm-$n/telemetry-$version/packaging/npm-pack.sh" "$work/npm-out-$n" "$work/npm-libraries" >"$work/npm-$n.log" 2>&1 ||
      { wrong "the npm package was not made:"$'\n'"$(tail -20 "$work/npm-$n.log")"; }
  done
  npm_package=$work/npm-out-1/machineid-$version.tgz
  same "the npm package: the same bytes from the tarball in another folder" \
    "$(cmp "$npm_package" "$work/npm-out-2/machineid-$version.tgz" && echo same)" same
  sed -n 's/^npm-pack: /skipped: the npm package, /p' "$work/npm-1.log"
  listing=$(tar -tzf "$npm_package")
  for arch in "${debian_architectures[@]}"; do
    addon=$work/npm-out-1/npm-stage/prebuilds/linux-$arch/machineid.node
    grep -qx "package/prebuilds/linux-$arch/machineid.node" <<<"$listing" || continue
    if [ "$arch" = "$native_arch" ]; then libc=$(gcc -print-file-name=libc.so.6); else libc=/usr/$(gnu_triplet "$arch")/lib/libc.so.6; fi
    header() { "$(gnu_triplet "$arch")-readelf" -h "$1" 2>/dev/null || readelf -h "$1"; }
    # (The C library's dynamic loader is part of it: some machines keep a name there that compiled
    # code reads, the stack protector's guard on aarch64.)
    same "the npm package's addon for $arch: its machine, class and ABI are its C library's, and it needs that alone" \
      "$(header "$addon" | grep -E '^ *(Class|Machine|Flags):'
        READELF=readelf "$source_dir/tests/elf.sh" needed "$addon" | grep -vE '^ld(-linux)?[-a-z0-9_.]*\.so\.[0-9]+$')" \
      "$(header "$(realpath "$libc")" | grep -E '^ *(Class|Machine|Flags):'; echo libc.so.6)"
  done
  # A project of a user's, whose PATH has node, npm and sh, and no compiler.
  project=$work/npm-project
  mkdir -p "$project/bin"
  for program in node npm sh; do ln -s "$(command -v "$program")" "$project/bin/$program"; done
  echo '{"name": "app", "version": "1.0.0", "private": true}' >"$project/package.json"
  if (cd "$project" && PATH=$project/bin HOME=$project npm install --offline --no-audit --no-fund "$npm_package") \
    >"$work/npm-install.log" 2>&1; then
    same "npm install of the npm package, offline and without a compiler: its addon answers" "$(cd "$project" &&
      PATH=$project/bin node -p 'const m = require("machineid"); m.libraryVersion + " " + /^[0-9a-f]{32}$/.test(m.randomIdSync())' 2>&1)" \
      "$version true"
    ls "$project/node_modules/machineid/build" >/dev/null 2>&1 && wrong "npm install built an addon where the package holds one"
  else
    wrong "npm install of the npm package failed:"$'\n'"$(tail -20 "$work/npm-install.log")"
  fi
  # The package without this machine's addon, against the Debian packages' library.
  library=$work/npm-library
  for deb in "${debs[2]}" "${debs[4]}"; do dpkg-deb -x "$out/$deb" "$library"; done
  mkdir -p "$work/npm-bare"
  tar -xzf "$npm_package" -C "$work/npm-bare"
  rm -r "$work/npm-bare/package/prebuilds/linux-$native_arch"
  (cd "$work/npm-bare" && npm pack --silent ./package >/dev/null)
  bare=$project-from-source
  mkdir -p "$bare"
  echo '{"name": "app", "version": "1.0.0", "private": true}' >"$bare/package.json"
  # (npm 12 and later run a dependency's install script only once the project allows it.)
  if (cd "$bare" && export PKG_CONFIG_PATH=$library/usr/lib/$multiarch/pkgconfig HOME=$bare &&
    npm install --offline --no-audit --no-fund "$work/npm-bare/machineid-$version.tgz" &&
    if npm install-scripts --help >/dev/null 2>&1; then
      npm install-scripts approve machineid && npm rebuild --offline machineid
    fi) >"$work/npm-source.log" 2>&1; then
    same "npm install where no addon of the machine fits: it builds one from source, which answers" "$(cd "$bare" &&
      LD_LIBRARY_PATH=$library/usr/lib/$multiarch node -p 'require("machineid").libraryVersion' 2>&1)" "$version"
  else
    wrong "npm install that builds the addon from source failed:"$'\n'"$(tail -20 "$work/npm-source.log")"
  fi
fi

}

case $what in
  native) native "$@" ;;
  cross) cross "$@" ;;
  tools) tools "$@" ;;
  *) echo "usage: tests/packages.sh native|cross|tools ..." >&2; exit 2 ;;
esac
exit $failed
