#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a fresh prefix and checks what lands where; then builds programs of another
# project against the installed library each way that projects find a library (its CMake package,
# pkg-config, plain -I and -L flags), in C++ and in C, and runs each beside the installed command,
# with an identifier and with none, in trees of their own.
set -eu
build=$1
consumer=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/telemetry-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libmachineid.a)")
for file in bin/telemetry share/man/man1/telemetry.1.gz share/doc/telemetry/copyright share/doc/telemetry/changelog.gz \
  lib/debug/.build-id include/machineid.h include/machineid/machineid.h \
  include/machineid/version.h "${libdir#"$prefix"/}/libmachineid.a" "${libdir#"$prefix"/}/pkgconfig/machineid.pc" \
  "${libdir#"$prefix"/}/cmake/machineid/machineid-config.cmake"; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
echo "ok: installed, with the library in ${libdir#"$prefix"/}"

apps=$work/apps
mkdir -p "$apps"
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
cp "$work/consumer/app" "$apps/cmake-c++"
cp "$work/consumer/c_app" "$apps/cmake-c"
if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs machineid)
  # shellcheck disable=SC2086 # the flags are words
  g++ -std=c++17 -o "$apps/pkg-config-c++" "$consumer/main.cpp" $flags -static
  # shellcheck disable=SC2086
  gcc -std=c11 -Wall -Wextra -Werror -o "$apps/pkg-config-c" "$consumer/main.c" $flags -static
else
  echo "skipped: pkg-config (not installed)"
fi
g++ -std=c++17 -I"$prefix/include" -o "$apps/flags-c++" "$consumer/main.cpp" -L"$libdir" -lmachineid -static
gcc -std=c11 -Wall -Wextra -Werror -I"$prefix/include" -o "$apps/flags-c" "$consumer/main.c" -L"$libdir" \
  -lmachineid -lstdc++ -static

# The header's C++ interface asks for C++17 in so many words.
if old=$(g++ -std=c++14 -fsyntax-only -I"$prefix/include" "$consumer/main.cpp" 2>&1) ||
  ! grep -q 'needs C++17 or later' <<<"$old"; then
  echo "C++14 did not get the header's own error:"$'\n'"$old"
  exit 1
fi
echo "ok: C++14 gets the header's own error"

# Each program in an empty tree but for the machine-ID files: as root with chroot(8), otherwise in
# a user namespace of its own; where neither can be had, on this machine's own files only.
in_tree() {  # TREE PROGRAM: prints the program's first line and its exit status
  cp "$2" "$1/program"
  local out status
  if [ "$(id -u)" = 0 ]; then
    out=$(chroot "$1" /program 2>&1) && status=0 || status=$?
  else
    out=$(unshare --map-root-user chroot "$1" /program 2>&1) && status=0 || status=$?
  fi
  echo "$(head -1 <<<"$out") ($status)"
}
trees=("$work/with-id" "$work/without-id")
mkdir -p "${trees[0]}/etc" "${trees[1]}/etc"
printf ' \t3d1219c7c4c5404aaa1f6d2a48adfda4\r\n' >"${trees[0]}/etc/machine-id"
if [ "$(in_tree "${trees[0]}" "$prefix/bin/telemetry")" != "3d1219c7c4c5404aaa1f6d2a48adfda4 (0)" ]; then
  echo "note: no tree of their own can be had here, so the programs read this machine's files only"
  trees=()
fi
failed=0
for app in "$apps"/*; do
  if [ ${#trees[@]} -eq 0 ]; then
    want=$("$prefix/bin/telemetry" 2>&1 | head -1) || true
    got=$("$app" 2>&1 | head -1) || true
    [ "$got" = "$want" ] && echo "ok: $(basename "$app") (on this machine's files): $got" ||
      { echo "$(basename "$app") said '$got', the command '$want'"; failed=1; }
    continue
  fi
  for tree in "${trees[@]}"; do
    want=$(in_tree "$tree" "$prefix/bin/telemetry")
    got=$(in_tree "$tree" "$app")
    if [ "$got" = "$want" ]; then
      echo "ok: $(basename "$app") in $(basename "$tree"): $got"
    else
      echo "$(basename "$app") in $(basename "$tree") said '$got', the command '$want'"
      failed=1
    fi
  done
done
exit $failed
