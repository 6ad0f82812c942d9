#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the command the ways its users and distributions build it, one folder per configuration and
# several at a time, then checks each result end to end with tests/check_program.sh (for aarch64,
# under the emulator), which every one must pass; and builds the library for aarch64 with clang,
# checking its names as the build's own test does.
#
# Usage: tests/build_matrix.sh OUTPUT_DIR E2E_TESTS
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$1
e2e=$2
mkdir -p "$out"

deb_cxxflags= deb_ldflags=
if command -v dpkg-buildflags >/dev/null; then
  deb_cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  deb_ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
fedora_cxxflags="-O2 -flto=auto -ffat-lto-objects -Wp,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS \
-fstack-clash-protection -fcf-protection"
gcc_aarch64=toolchain:$source_dir/cmake/aarch64-linux-gnu.cmake
clang_aarch64=toolchain:$source_dir/cmake/aarch64-linux-gnu-clang.cmake

# name|compiler, or toolchain:FILE|build type|CXXFLAGS|LDFLAGS|what is built: the command, or the library
configurations=(
  "gcc-debug|g++|Debug|||command"
  "gcc-release|g++|Release|||command"
  "gcc-relwithdebinfo|g++|RelWithDebInfo|||command"
  "gcc-minsizerel|g++|MinSizeRel|||command"
  "debian|g++|None|$deb_cxxflags|$deb_ldflags|command"
  "fedora|g++|None|$fedora_cxxflags|-Wl,-z,now -flto=auto|command"
  "clang14-release|clang++-14|Release|||command"
  "clang14-debug|clang++-14|Debug|||command"
  "clang16-release|clang++-16|Release|||command"
  "clang16-debug|clang++-16|Debug|||command"
  "clang19-release|clang++-19|Release|||command"
  "clang19-debug|clang++-19|Debug|||command"
  "aarch64-gcc-release|$gcc_aarch64|Release|||command"
  "aarch64-gcc-debug|$gcc_aarch64|Debug|||command"
  "aarch64-clang-release|$clang_aarch64|Release|||command"
  "aarch64-clang-library|$clang_aarch64|Release|||library"
)

needs() {  # COMPILER: the program that a configuration cannot be built without
  case $1 in
    toolchain:*aarch64-linux-gnu-clang.cmake) echo clang++ ;;
    toolchain:*) echo aarch64-linux-gnu-g++ ;;
    *) echo "$1" ;;
  esac
}

build() {  # NAME COMPILER TYPE CXXFLAGS LDFLAGS WHAT: configures and builds the command or the library alone
  local compiler=() targets=(--target telemetry)
  case $2 in toolchain:*) compiler=(-DCMAKE_TOOLCHAIN_FILE="${2#toolchain:}") ;; *) compiler=(-DCMAKE_CXX_COMPILER="$2") ;; esac
  [ "$6" = library ] && targets=(--target machineid_static --target machineid_shared)
  rm -rf "${out:?}/$1"
  CXXFLAGS=$4 LDFLAGS=$5 cmake -S "$source_dir" -B "$out/$1" "${compiler[@]}" -DCMAKE_BUILD_TYPE="$3" \
    -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=ON -DTELEMETRY_WERROR=ON >"$out/$1.log" 2>&1 &&
    cmake --build "$out/$1" "${targets[@]}" >>"$out/$1.log" 2>&1
}

echo "matrix: building ${#configurations[@]} configurations, $(nproc) at a time"
for configuration in "${configurations[@]}"; do
  IFS='|' read -r name compiler type cxxflags ldflags what <<<"$configuration"
  if ! command -v "$(needs "$compiler")" >/dev/null; then
    echo "missing $(needs "$compiler")" >"$out/$name.log"
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n; done
  build "$name" "$compiler" "$type" "$cxxflags" "$ldflags" "$what" &
done
wait

emulator=$(command -v qemu-aarch64-static || command -v qemu-aarch64 || true)
failed=0
checked=0
printf '%-22s %-12s %10s  %s\n' configuration machine "stripped B" result
for configuration in "${configurations[@]}"; do
  IFS='|' read -r name compiler _ _ _ what <<<"$configuration"
  machine=x86-64 strip=strip run_under="" binutils=""
  case $compiler in toolchain:*)
    machine=aarch64 strip=aarch64-linux-gnu-strip run_under=$emulator binutils=aarch64-linux-gnu- ;;
  esac
  exe=$out/$name/telemetry/telemetry
  size=-
  if [ "$what" = library ]; then
    if [ ! -f "$out/$name/machineid/libmachineid.a" ]; then
      result="BUILD FAILED: $(grep -m1 -E 'error|missing' "$out/$name.log" || tail -1 "$out/$name.log")"
    elif report=$("$source_dir/tests/library_symbols_test.sh" "$source_dir/machineid/machineid.map" \
      "$out/$name/machineid/libmachineid.a" "$out/$name/machineid/libmachineid.so" "${binutils}nm" "${binutils}readelf" 2>&1); then
      result="ok (the library's names)"
    else
      result="CHECK FAILED: $(grep WRONG <<<"$report")"
    fi
  elif [ ! -x "$exe" ]; then
    result="BUILD FAILED: $(grep -m1 -E 'error|missing' "$out/$name.log" || tail -1 "$out/$name.log")"
  elif [ "$machine" = aarch64 ] && [ -z "$emulator" ]; then
    result="NOT CHECKED: no emulator for aarch64 (apt-get install qemu-user-static)"
  else
    result=$("$source_dir/tests/check_program.sh" "$e2e" "$exe" "$run_under")
    size=$("$strip" -o "$out/$name.stripped" "$exe" 2>/dev/null && stat -c %s "$out/$name.stripped" || echo -)
  fi
  case $result in ok*) checked=$((checked + 1)) ;; *) failed=1 ;; esac
  printf '%-22s %-12s %10s  %s\n' "$name" "$machine" "$size" "$result"
done
echo "matrix: $checked of ${#configurations[@]} configurations built and checked"
[ "$checked" = ${#configurations[@]} ] || failed=1
exit $failed
