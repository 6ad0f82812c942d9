#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The npm package of the Node.js module, machineid-VERSION.tgz in OUTPUT_DIR: node/'s files, and an
# addon for each machine of cmake/machines.txt whose compiler is here (this machine's g++, and each
# other's Debian cross g++), in prebuilds/linux-MACHINE, each linked with that machine's static
# archive of the library so that it needs the C library alone; prebuilds/machines.json names each
# by Node.js's name of the machine. It prints the machines it left out, and why. The same source
# gives the same bytes in any folder.
#
# Usage: packaging/npm-pack.sh OUTPUT_DIR [WORK_DIR]
#   WORK_DIR keeps each machine's build of the library, for another pack to take again (by default
#   a folder of OUTPUT_DIR's).
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mkdir -p "${2:-$out/npm-work}" && cd "${2:-$out/npm-work}" && pwd)
# shellcheck source=.ci/lib.sh
. "$top/.ci/lib.sh"
api=$(find /usr/include/node /usr/include/nodejs /usr/local/include/node -name node_api.h -print -quit 2>/dev/null || true)
[ -n "$api" ] || { echo "npm-pack: needs Node-API's header, node_api.h (apt-get install libnode-dev)"; exit 1; }
command -v npm >/dev/null || { echo "npm-pack: needs npm (apt-get install npm)"; exit 1; }
native=$(dpkg --print-architecture)
version=$(sed -n 's/^project(telemetry VERSION \([0-9.]*\) .*/\1/p' "$top/CMakeLists.txt")

stage=$out/npm-stage
rm -rf "$stage"
mkdir -p "$stage/prebuilds"
for file in package.json index.js index.mjs index.d.ts install.js machineid.c binding.gyp; do
  cp "$top/node/$file" "$stage/$file"
done
cp "$top/LICENSE" "$stage/LICENSE"
# Each machine's library, all at once; then each addon, with its machine's compiler.
compiler_of() { if [ "$1" = "$native" ]; then echo gcc; else echo "$(gnu_triplet "$1")-gcc"; fi; }
library() {  # ARCH: the machine's build of the library, in WORK_DIR/library-ARCH, made where it is not
  local arch=$1 library=$work/library-$1 cross=()
  [ "$arch" = "$native" ] || cross=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/cross.cmake" -DTELEMETRY_CROSS="$arch")
  [ ! -f "$library/machineid/libmachineid.a" ] || return 0
  if ! { cmake -S "$top" -B "$library" "${cross[@]}" -DCMAKE_BUILD_TYPE=Release -DTELEMETRY_LIBRARY_ONLY=ON \
    -DMACHINEID_BUILD_SHARED=OFF -DBUILD_TESTING=OFF && cmake --build "$library" -j 2 --target machineid_static; } >"$library.log" 2>&1; then
    echo "npm-pack: the library does not build for $arch:"
    tail -20 "$library.log"
    return 1
  fi
}
arches=()
for arch in "${debian_architectures[@]}"; do
  if command -v "$(compiler_of "$arch")" >/dev/null; then
    arches+=("$arch")
    library "$arch" &
  else
    echo "npm-pack: no addon for $arch: no $(compiler_of "$arch") here (the root of a release that has it makes the whole package)"
  fi
done
for job in $(jobs -p); do wait "$job" || exit 1; done
machines=()
for arch in "${arches[@]}"; do
  library=$work/library-$arch
  mkdir -p "$stage/prebuilds/linux-$arch"
  # The addon as node-gyp would build it, but with the archive; its paths those of the package.
  "$(compiler_of "$arch")" -shared -fPIC -O2 -g0 -fstack-protector-strong -std=c11 -I"$(dirname "$api")" \
    -I"$top/machineid/include" -I"$library/machineid/include" -ffile-prefix-map="$top/"= -ffile-prefix-map="$library/"= \
    -o "$stage/prebuilds/linux-$arch/machineid.node" "$top/node/machineid.c" "$library/machineid/libmachineid.a" \
    -static-libgcc -Wl,-z,relro -Wl,-z,now -Wl,--build-id=sha1 -Wl,-s
  machines+=("\"$(machine_column 9 "$arch")\": \"$arch\"")
done
(IFS=,; printf '{%s}\n' "${machines[*]}") >"$stage/prebuilds/machines.json"
rm -f "$out/machineid-$version.tgz"
(cd "$out" && npm pack --silent "$stage" >/dev/null)
echo "$out/machineid-$version.tgz"
