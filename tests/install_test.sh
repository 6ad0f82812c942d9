#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a fresh prefix and checks what lands where: what belongs to the prefix and
# nothing that only a package needs, the executable as built, stripped only when asked; then builds
# programs of another
# project against the installed library each way that projects find a library (its CMake package,
# a C project's, pkg-config, plain -I and -L flags), in C++ with each C++ library and ABI and in C
# with the C compiler alone, and runs each beside the installed command, with an identifier and
# with none, in trees of their own.
#
# Usage: tests/install_test.sh BUILD_DIR CONSUMER_DIR
set -eu
export LC_ALL=C
build=$1
consumer=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
elf=$(dirname "$0")/../cmake/elf.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libmachineid.a)")
lib=${libdir#"$prefix"/}
for file in bin/telemetry share/man/man1/telemetry.1 share/man/man3/machineid.3 include/machineid.h \
  include/machineid/machineid.h include/machineid/version.h "$lib/libmachineid.a" "$lib/libmachineid.so" \
  "$lib/libmachineid.so.1" "$lib/libmachineid.so.$version" "$lib/pkgconfig/machineid.pc" \
  "$lib/cmake/machineid/machineid-config.cmake"; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
echo "ok: installed, with the library in $lib"
extra=$(cd "$prefix" && find . -path ./include -prune -o -type f -print | grep -vE "^\./(bin/telemetry|share/man/man[13]/|$lib/)" || true)
[ -z "$extra" ] || { echo "installed, though only a package needs it:"$'\n'"$extra"; exit 1; }
echo "ok: nothing that only a package needs (copyright, changelog, debug files, lintian's overrides)"
symbols() { "$elf" sections "$1" | grep -c '^\.symtab$'; }
[ "$(symbols "$prefix/bin/telemetry")" = 1 ] || { echo "cmake --install stripped the command"; exit 1; }
stripped=$work/stripped
cmake --install "$build" --prefix "$stripped" --strip >/dev/null
for file in bin/telemetry "$lib/libmachineid.so.$version"; do
  [ "$(symbols "$stripped/$file")" = 0 ] || { echo "cmake --install --strip left the symbols of $file"; exit 1; }
done
[ -n "$("$elf" build-id "$stripped/bin/telemetry")" ] || { echo "stripping lost the build ID"; exit 1; }
echo "ok: the command installs with its symbols, and without them but for its build ID with --strip"
grep -q -- '-lstdc++' "$libdir/pkgconfig/machineid.pc" && { echo "the pkg-config file asks for the C++ library"; exit 1; }
echo "ok: the pkg-config file asks for no C++ library"

# Each program statically linked, to run in a tree of its own; and the programs linked with the
# shared library apart, to run beside it on this machine's files.
apps=$work/apps
shared=$work/shared
mkdir -p "$apps" "$shared"
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
cp "$work/consumer/app" "$apps/cmake-c++"
cp "$work/consumer/c_app" "$apps/cmake-c"
cp "$work/consumer/app_shared" "$shared/cmake-c++"
cp "$work/consumer/c_app_shared" "$shared/cmake-c"
# A project in C alone: the package asks for no C++ compiler.
cmake -S "$consumer/../consumer_c" -B "$work/consumer_c" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer_c" >/dev/null
cp "$work/consumer_c/c_only" "$shared/cmake-c-project"
echo "ok: built with the CMake package, in a C and C++ project and in a project of C alone"

flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs machineid)
# shellcheck disable=SC2086 # the flags are words
{
  g++ -std=c++17 -o "$apps/pkg-config-c++" "$consumer/main.cpp" $flags -static
  g++ -std=c++17 -D_GLIBCXX_USE_CXX11_ABI=0 -o "$apps/pkg-config-c++-old-abi" "$consumer/main.cpp" $flags -static
  gcc -std=c11 -Wall -Wextra -Werror -o "$apps/pkg-config-c" "$consumer/main.c" $flags -static
  g++ -std=c++17 -o "$shared/pkg-config-c++" "$consumer/main.cpp" $flags
  gcc -std=c11 -o "$shared/pkg-config-c" "$consumer/main.c" $flags
  if clang++ -stdlib=libc++ -x c++ -o /dev/null - <<<"#include <string>
int main() { return std::string().size(); }" 2>/dev/null; then
    clang++ -std=c++17 -stdlib=libc++ -o "$apps/pkg-config-libc++" "$consumer/main.cpp" $flags -static -lc++abi -lpthread
    clang++ -std=c++17 -stdlib=libc++ -o "$shared/pkg-config-libc++" "$consumer/main.cpp" $flags
  else
    echo "skipped: a consumer with clang and libc++ (install clang and libc++-dev)"
  fi
}
g++ -std=c++17 -I"$prefix/include" -o "$apps/flags-c++" "$consumer/main.cpp" "$libdir/libmachineid.a" -static
gcc -std=c11 -Wall -Wextra -Werror -I"$prefix/include" -o "$apps/flags-c" "$consumer/main.c" "$libdir/libmachineid.a" \
  -static
echo "ok: built with pkg-config and with plain flags, with libstdc++ in both ABIs, libc++ and C alone"

# The header's C++ interface asks for C++17 in so many words.
if old=$(g++ -std=c++14 -fsyntax-only -I"$prefix/include" "$consumer/main.cpp" 2>&1) ||
  ! grep -q 'needs C++17 or later' <<<"$old"; then
  echo "C++14 did not get the header's own error:"$'\n'"$old"
  exit 1
fi
echo "ok: C++14 gets the header's own error"

# Each program in an empty tree but for the machine-ID files; where none can be had, on this
# machine's own files only, and the test is then skipped.
# shellcheck source=tests/tree.sh
. "$(dirname "$0")/tree.sh"
run_in() {  # TREE PROGRAM: prints what the program printed, and its exit status
  cp "$2" "$1/program"
  local out status
  out=$(in_tree "$1" /program 2>&1) && status=0 || status=$?
  printf '%s\n(%s)\n' "$out" "$status"
}
with_id=$work/with-id
without_id=$work/without-id
mkdir -p "$with_id/etc" "$with_id/var/lib/dbus" "$without_id/etc"
printf '3d1219c7c4c5404aaa1f6d2a48adfda4\n' >"$with_id/etc/machine-id"
printf ' \t0123456789abcdef0123456789abcdef\r\n' >"$with_id/var/lib/dbus/machine-id"
failed=0
refused=$(tree_refused)
if [ -n "$refused" ]; then
  echo "skipped: the programs in trees of their own ($refused); they read this machine's files only"
else
  # The command's line, and what the programs print: the command's lookup, and the checked and
  # app-specific identifiers of the tree's /etc/machine-id.
  no_file="machineid: open /etc/machine-id: no such file or directory"
  for case in "$with_id|0123456789abcdef0123456789abcdef|get: 0123456789abcdef0123456789abcdef
id128: 3d1219c7c4c5404aaa1f6d2a48adfda4
app-specific: ee17e95a45e449289743327de8506eb9
(0)" "$without_id|panic: $no_file|get failed: $no_file (error 2)
id128 failed: error 2
app-specific failed: $no_file (error 2)
(0)"; do
    IFS='|' read -r tree line _ <<<"$case"
    want=${case#*|*|}
    command=$(run_in "$tree" "$prefix/bin/telemetry" | head -1)
    [ "$command" = "$line" ] || { echo "the command in $(basename "$tree") said '$command', not '$line'"; failed=1; }
    for app in "$apps"/*; do
      got=$(run_in "$tree" "$app")
      if [ "$got" = "$want" ]; then echo "ok: $(basename "$app") in $(basename "$tree")"; else
        echo "$(basename "$app") in $(basename "$tree") said:"$'\n'"$got"$'\n'"not:"$'\n'"$want"
        failed=1
      fi
    done
  done
fi

# On this machine's files, every program says the same, the shared ones with the installed library;
# and what they say of get() is what the command says.
want=$("$apps/cmake-c++" 2>&1) || true
command=$("$prefix/bin/telemetry" 2>/dev/null) && command="get: $command" || command="get failed:"
case $want in "$command"*) echo "ok: on this machine's files, the programs' get() is the command's" ;; *)
  echo "on this machine's files the command said '$command', the program '$want'"; failed=1 ;;
esac
for app in "$apps"/* "$shared"/*; do
  got=$(LD_LIBRARY_PATH=$libdir "$app" 2>&1) || true
  [ "$got" = "$want" ] || { echo "$app said:"$'\n'"$got"$'\n'"not:"$'\n'"$want"; failed=1; }
done
[ $failed = 1 ] || echo "ok: on this machine's files, every program says the same"
[ $failed = 1 ] || [ -z "$refused" ] || exit 77
exit $failed
