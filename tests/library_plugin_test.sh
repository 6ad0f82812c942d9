#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive inside a plugin: a shared object built with -fvisibility=hidden that links the
# archive exports none of the library's names, and a host that defines the public names itself,
# exported to every plugin (-rdynamic), does not take the plugin's calls over.
#
# Usage: tests/library_plugin_test.sh ARCHIVE INCLUDE_DIR... (CC, if set, names the C compiler)
set -eu
export LC_ALL=C
archive=$1
shift
# A library built for the sanitizers, coverage or profiling needs that run time in every program
# that links it, which a plain plugin does not bring.
if nm --undefined-only "$archive" | grep -qE ' (__asan_|__ubsan_|__sanitizer_|__gcov_|__llvm_profile_|_?mcount$)'; then
  echo "skipped: this library is built with the instrumentation of the sanitizers, coverage or profiling, whose run time a plugin does not bring"
  exit 77
fi
includes=()
for dir in "$@"; do includes+=(-I"$dir"); done
cc=${CC:-cc}
work=$(mktemp -d "${TMPDIR:-/tmp}/machineid-plugin-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/plugin.c" <<'C'
#include <machineid/machineid.h>
__attribute__((visibility("default"))) size_t plugin_trim(const char* bytes, size_t length) {
  return machineid_trim(bytes, length, NULL);
}
__attribute__((visibility("default"))) const char* plugin_version(void) { return machineid_version(); }
C
cat >"$work/host.c" <<'C'
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
/* The host's own functions of the library's names, which a plugin must not be bound to. */
size_t machineid_trim(const char* bytes, size_t length, size_t* offset) {
  (void)bytes, (void)length, (void)offset;
  return 12345;
}
const char* machineid_version(void) { return "the host's own"; }

int main(int argc, char** argv) {
  void* plugin = argc > 1 ? dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) : NULL;
  if (plugin == NULL) return fprintf(stderr, "dlopen: %s\n", dlerror()), 1;
  size_t (*trim)(const char*, size_t) = (size_t(*)(const char*, size_t))dlsym(plugin, "plugin_trim");
  const char* (*version)(void) = (const char* (*)(void))dlsym(plugin, "plugin_version");
  if (trim == NULL || version == NULL) return fprintf(stderr, "dlsym: %s\n", dlerror()), 1;
  printf("plugin: %zu %s; host: %zu %s\n", trim(" id ", 4), version(), machineid_trim(" id ", 4, NULL),
         machineid_version());
  return 0;
}
C
"$cc" -shared -fPIC -fvisibility=hidden "${includes[@]}" -o "$work/plugin.so" "$work/plugin.c" "$archive"
"$cc" -rdynamic -o "$work/host" "$work/host.c" -ldl
exported=$(nm -D --defined-only "$work/plugin.so" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$exported" = "plugin_trim plugin_version " ] || { echo "the plugin exports: $exported"; exit 1; }
echo "ok: the plugin exports its own two functions and none of the library's"
got=$("$work/host" "$work/plugin.so")
want="plugin: 2 $(sed -n 's/^#define MACHINEID_VERSION_STRING "\(.*\)"$/\1/p' "${@: -1}/machineid/version.h"); host: 12345 the host's own"
[ "$got" = "$want" ] || { echo "the host said '$got', not '$want'"; exit 1; }
echo "ok: the plugin's calls reach its own copy of the library, the host's reach the host's: $got"
