#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the command and the library the ways their users and distributions build them, one folder
# per configuration and several at a time, and checks each result, all of which must pass:
#   command rows build the command alone and check it end to end with tests/check_program.sh (for
#     another machine, under the emulator);
#   library rows build the library alone and check its names as the build's own test does;
#   suite rows build everything and run the whole suite but the packages' tests;
#   c-library rows build the command for a machine without an own entry whose processor is named
#     as one with it (a 32-bit userland on a 64-bit kernel): the build must follow the compiler and
#     make the program on the C library.
# The compilers are each version of g++ (11 to 14) and clang (14 to 19) that this machine has, and
# a cross compiler for the machines with an own entry; the suite rows are each linker with each
# compiler, a non-English locale, a build for coverage, and the oldest g++ here.
#
# Usage: tests/build_matrix.sh OUTPUT_DIR E2E_TESTS
set -u
export LC_ALL=C
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)  # whole, as ctest reads a report's path from the build folder
e2e=$2

deb_cxxflags= deb_ldflags=
if command -v dpkg-buildflags >/dev/null; then
  deb_cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  deb_ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
fedora_cxxflags="-O2 -flto=auto -ffat-lto-objects -Wp,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS \
-fstack-clash-protection -fcf-protection"
toolchain=toolchain:$source_dir/cmake
locale=fr_FR.UTF-8

# An armhf toolchain whose processor is aarch64, as such a machine reports it.
mkdir -p "$out/processor-aarch64"
printf 'include(%s/cmake/arm-linux-gnueabihf.cmake)\nset(CMAKE_SYSTEM_PROCESSOR aarch64)\n' "$source_dir" \
  >"$out/processor-aarch64/arm-linux-gnueabihf.cmake"

# name|compiler, or toolchain:FILE|build type|CXXFLAGS|LDFLAGS|what: command, library, suite or
# c-library|locale
configurations=(
  "gcc-debug|g++|Debug|||command|"
  "gcc-release|g++|Release|||command|"
  "gcc-relwithdebinfo|g++|RelWithDebInfo|||command|"
  "gcc-minsizerel|g++|MinSizeRel|||command|"
  "debian|g++|None|$deb_cxxflags|$deb_ldflags|command|"
  "fedora|g++|None|$fedora_cxxflags|-Wl,-z,now -flto=auto|command|"
)
oldest_gcc=
for version in 11 12 13 14; do
  command -v "g++-$version" >/dev/null || continue
  configurations+=("gcc$version-release|g++-$version|Release|||command|")
  oldest_gcc=${oldest_gcc:-$version}
done
newest_clang=
for version in 14 15 16 17 18 19; do
  command -v "clang++-$version" >/dev/null || continue
  configurations+=("clang$version-release|clang++-$version|Release|||command|" "clang$version-debug|clang++-$version|Debug|||command|")
  newest_clang=$version
done
for linker in bfd gold lld; do
  configurations+=("gcc-$linker|g++|Release||-fuse-ld=$linker|suite|")
  [ -z "$newest_clang" ] || configurations+=("clang-$linker|clang++-$newest_clang|Release||-fuse-ld=$linker|suite|")
done
configurations+=(
  "locale-$locale|g++|Debug|||suite|$locale"
  "coverage|g++|Debug|--coverage|--coverage|suite|"
)
[ -z "$oldest_gcc" ] || configurations+=("gcc$oldest_gcc-suite|g++-$oldest_gcc|Debug|||suite|")
configurations+=(
  "aarch64-gcc-release|$toolchain/aarch64-linux-gnu.cmake|Release|||command|"
  "aarch64-gcc-debug|$toolchain/aarch64-linux-gnu.cmake|Debug|||command|"
  "aarch64-clang-release|$toolchain/aarch64-linux-gnu-clang.cmake|Release|||command|"
  "aarch64-clang-library|$toolchain/aarch64-linux-gnu-clang.cmake|Release|||library|"
  "riscv64-gcc-release|$toolchain/riscv64-linux-gnu.cmake|Release|||command|"
  "riscv64-gcc-debug|$toolchain/riscv64-linux-gnu.cmake|Debug|||command|"
  "riscv64-gcc-relwithdebinfo|$toolchain/riscv64-linux-gnu.cmake|RelWithDebInfo|||command|"
  "riscv64-gcc-minsizerel|$toolchain/riscv64-linux-gnu.cmake|MinSizeRel|||command|"
  "riscv64-clang-release|$toolchain/riscv64-linux-gnu-clang.cmake|Release|||command|"
  "riscv64-clang-debug|$toolchain/riscv64-linux-gnu-clang.cmake|Debug|||command|"
  "armhf-processor-aarch64|toolchain:$out/processor-aarch64/arm-linux-gnueabihf.cmake|Release|||c-library|"
)

triplet_of() { basename "${1#toolchain:}" .cmake | sed 's/-clang$//'; }
needs() {  # COMPILER: the program that a configuration cannot be built without
  case $1 in
    toolchain:*-clang.cmake) echo clang++ ;;
    toolchain:*) echo "$(triplet_of "$1")-g++" ;;
    *) echo "$1" ;;
  esac
}

build() {  # NAME COMPILER TYPE CXXFLAGS LDFLAGS WHAT LOCALE JOBS: configures and builds
  local compiler=() targets=(--target telemetry) options=(-DBUILD_TESTING=OFF)
  case $2 in toolchain:*) compiler=(-DCMAKE_TOOLCHAIN_FILE="${2#toolchain:}") ;; *) compiler=(-DCMAKE_CXX_COMPILER="$2") ;; esac
  case $2 in clang++-*) compiler+=(-DCMAKE_C_COMPILER="clang-${2#clang++-}") ;; esac
  case $6 in
    library) targets=(--target machineid_static --target machineid_shared) ;;
    suite) targets=() options=(-DTELEMETRY_TESTS=ON) ;;
  esac
  rm -rf "${out:?}/$1"
  # The locale of the whole build, and of what runs in it.
  LC_ALL=${7:-C} CXXFLAGS=$4 CFLAGS=$4 LDFLAGS=$5 cmake -S "$source_dir" -B "$out/$1" "${compiler[@]}" \
    -DCMAKE_BUILD_TYPE="$3" "${options[@]}" -DBUILD_SHARED_LIBS=ON -DTELEMETRY_WERROR=ON >"$out/$1.log" 2>&1 &&
    LC_ALL=${7:-C} cmake --build "$out/$1" -j "$8" "${targets[@]}" >>"$out/$1.log" 2>&1 || return 1
  if [ "$6" = suite ]; then
    LC_ALL=${7:-C} ctest --test-dir "$out/$1" -j "$8" --label-exclude packages --output-on-failure \
      --output-junit "$out/$1/junit.xml" >"$out/$1.tests" 2>&1
  fi
}

# A few at a time, each with its share of the cores.
at_once=$(( ($(nproc) + 2) / 3 ))
each=3
echo "matrix: building ${#configurations[@]} configurations, $at_once at a time"
for configuration in "${configurations[@]}"; do
  IFS='|' read -r name compiler type cxxflags ldflags what locale_of <<<"$configuration"
  if ! command -v "$(needs "$compiler")" >/dev/null; then
    echo "missing $(needs "$compiler")" >"$out/$name.log"
    continue
  fi
  if [ -n "$locale_of" ] && ! locale -a 2>/dev/null | grep -qix "${locale_of/UTF-8/utf8}"; then
    echo "missing the locale $locale_of (sed -i '/$locale_of/s/^# //' /etc/locale.gen && locale-gen)" >"$out/$name.log"
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
  build "$name" "$compiler" "$type" "$cxxflags" "$ldflags" "$what" "$locale_of" "$each" &
done
wait

failed=0
checked=0
printf '%-26s %-10s %10s  %s\n' configuration machine "stripped B" result
for configuration in "${configurations[@]}"; do
  IFS='|' read -r name compiler _ _ _ what _ <<<"$configuration"
  machine=x86-64 strip=strip run_under="" binutils=""
  case $compiler in toolchain:*)
    triplet=$(triplet_of "$compiler")
    machine=${triplet%%-*} strip=$triplet-strip binutils=$triplet-
    run_under=$(command -v "qemu-$machine-static" || true) ;;
  esac
  exe=$out/$name/telemetry/telemetry
  size=-
  # The first complaint of the build, not configure's own report of a fallback.
  failure=$(grep -v '^-- ' "$out/$name.log" 2>/dev/null | grep -m1 -E 'error:|Error [0-9]|CMake Error|^missing ' || tail -1 "$out/$name.log")
  if [ "$what" = library ]; then
    if [ ! -f "$out/$name/machineid/libmachineid.a" ]; then
      result="BUILD FAILED: $failure"
    elif report=$("$source_dir/tests/library_symbols_test.sh" "$source_dir/machineid/machineid.map" \
      "$out/$name/machineid/libmachineid.a" "$out/$name/machineid/libmachineid.so" "${binutils}nm" "${binutils}readelf" 2>&1); then
      result="ok (the library's names)"
    else
      result="CHECK FAILED: $(grep WRONG <<<"$report")"
    fi
  elif [ ! -x "$exe" ]; then
    result="BUILD FAILED: $failure"
  elif [ "$what" = c-library ]; then
    if grep -q '^-- telemetry: building the program on the C library' "$out/$name.log"; then
      result="ok (the program on the C library, as the compiler makes $machine code)"
    else
      result="CHECK FAILED: $(grep -m1 '^-- telemetry: building' "$out/$name.log")"
    fi
  elif [ "$what" = suite ]; then
    summary=$(grep -E '^[0-9]+% tests passed' "$out/$name.tests" | tail -1)
    skips=$(grep -c 'status="notrun"' "$out/$name/junit.xml" 2>/dev/null)
    case $summary in
      "100% tests passed"*) result="ok (the suite: ${summary#100% tests passed, }, $skips skipped)" ;;
      *) result="SUITE FAILED: ${summary:-no summary} $(grep -E '^\s+[0-9]+ - .*\(Failed\)' "$out/$name.tests" | tr -s ' ' | head -3 | tr '\n' ' ')" ;;
    esac
  elif [ -n "$binutils" ] && [ -z "$run_under" ]; then
    result="NOT CHECKED: no emulator for $machine (apt-get install qemu-user-static)"
  else
    result=$("$source_dir/tests/check_program.sh" "$e2e" "$exe" "$run_under")
  fi
  [ ! -x "$exe" ] || size=$("$strip" -o "$out/$name.stripped" "$exe" 2>/dev/null && stat -c %s "$out/$name.stripped" || echo -)
  case $result in ok*) checked=$((checked + 1)) ;; *) failed=1 ;; esac
  printf '%-26s %-10s %10s  %s\n' "$name" "$machine" "$size" "$result"
done
echo "matrix: $checked of ${#configurations[@]} configurations built and checked"
[ "$checked" = ${#configurations[@]} ] || failed=1
exit $failed
