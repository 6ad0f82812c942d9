#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's names and binary interface, read off the built files and as other programs see them.
#
# Usage: tests/library.sh symbols VERSION_SCRIPT ARCHIVE [SHARED_LIBRARY] [NM] [READELF]
#          the archive's global names are the public functions of the version script and names of
#          the namespace machineid, all hidden, so that a shared object that links the archive
#          exports none of them; the shared library exports exactly the public functions, under
#          their versions, and needs the C library alone; neither needs a name of the C++ library
#          or of one C library's insides
#        tests/library.sh plugin ARCHIVE INCLUDE_DIR...     (CC, if set, names the C compiler)
#          a shared object built with -fvisibility=hidden that links the archive exports none of
#          the library's names, and a host that defines the public names itself, exported to every
#          plugin (-rdynamic), does not take the plugin's calls over
#        tests/library.sh mistakes INCLUDE_DIR...        (CC and CXX, if set, name the compilers)
#          the compilers catch what a port from another identifier library gets wrong: a dropped
#          result, in C and in C++, and a buffer shorter than a C call takes, each a warning from
#          the build's compilers and from gcc and clang, where they are installed, with no option
#          asked for; the same calls written rightly draw none with -Wall -Wextra
#        tests/library.sh header INCLUDE_DIR...        (CC and CXX, if set, name the build's compilers)
#          the header draws no warning of -Wall -Wextra -Wpedantic -Wconversion -Wshadow in any C
#          standard (C89 to C23, and their GNU forms) or C++ one (C++98 to C++23), from the build's
#          compilers and every gcc and clang here, nor of clang's -Weverything, but the warnings of
#          compatibility with standards older than the C++ interface needs (the user's choice of
#          warnings); below C++17 it gives the C interface alone, and from C++17 on the C++ one,
#          which a program that uses the whole of it compiles as cleanly in C++17 and C++23
#        tests/library.sh corpus ARCHIVE INCLUDE_DIR... -- FILE...
#          programs of earlier releases (tests/corpus/), C and C++, compile against the current
#          header with g++, clang++ and clang++ with libc++, where they are installed, link with the
#          archive and pass their own checks
#        tests/library.sh abi LIBRARY BASELINE...
#          the shared library's binary interface against the baseline of each release: the
#          exported functions, their symbol versions and the types they take; adding functions is
#          allowed, removing or changing any, or a type they take, fails
#        tests/library.sh abi-write BASELINE LIBRARY        writes BASELINE from LIBRARY, for a release
#        tests/library.sh abi-self-test VERSION_SCRIPT BASELINE INCLUDE_DIR...
#          the check itself, against stand-ins made from the public header that each break the
#          interface of BASELINE one way
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
what=${1:-}
shift

# A library built for the sanitizers, coverage or profiling needs that run time in every program
# that links it, unlike the one that ships: what is checked of its linking does not hold for it.
skip_if_instrumented() {  # ARCHIVE [NM]
  if "${2:-nm}" --undefined-only "$1" | grep -qE ' (__asan_|__ubsan_|__tsan_|__sanitizer_|__gcov_|__llvm_profile_|_?mcount$)'; then
    skip "this library is built with the instrumentation of the sanitizers, coverage or profiling, whose run time it then needs, unlike the one that ships"
    exit 77
  fi
}

symbols() {
  local script=$1 archive=$2 shared=${3:-} nm=${4:-nm} readelf=${5:-readelf}
  local elf versioned public nodes globals
  elf=$(dirname "$0")/elf.sh
  skip_if_instrumented "$archive" "$nm"
  # Each public name with the version node that it is listed under: "NAME@@NODE".
  versioned=$(awk '/^MACHINEID_[0-9.]+ \{$/ { node = $1 } /^ +machineid_[a-z0-9_]+;$/ { sub(/;$/, "", $1); print $1 "@@" node }' "$script" | sort)
  public=$(sed 's/@@.*//' <<<"$versioned" | sort)
  nodes=$(awk '/^MACHINEID_[0-9.]+ \{$/ { print $1 }' "$script" | sort)
  [ -n "$public" ] || { echo "no public name in $script"; exit 1; }

  # Every defined name that is not local, whatever its kind: functions, data, weak and unique ones.
  # Those of C++ are of the namespace machineid ("_ZN9machineid", "_ZNK9machineid", ...), which a
  # program does not use; of C, the public functions alone. (On i386, g++ also gives each object the
  # same few instructions that load the program counter, in names with a dot that no program can
  # define: __x86.get_pc_thunk.bx, ...)
  globals=$("$nm" --defined-only --extern-only "$archive" | awk 'NF == 3 { print $3 }' | sort -u)
  same "the archive's global names are the public functions and names of the namespace machineid" \
    "$(grep -vE '^(_ZN[A-Z]*9machineid|__x86\.get_pc_thunk\.[a-z]+$)' <<<"$globals")" "$public"
  # A symbol line reads "Num: Value Size Type Bind Vis Ndx Name", where ppc64le puts
  # "[<localentry>: 8]" after the visibility: that goes first, so that the fields are counted alike.
  same "each of them is hidden, so that a shared object that links the archive keeps it to itself" \
    "$("$readelf" -sW "$archive" | sed 's/\[<[^]]*>[^]]*\]//' |
      awk '$1 ~ /^[0-9]+:$/ && NF >= 8 && $5 != "LOCAL" && $7 != "UND" { print $6 }' | sort -u)" "HIDDEN"

  # Names that only the C++ library, the compiler's run time or one C library's insides define. (A
  # member's calls into another member are undefined in it, and defined by that one.)
  foreign() { grep -E '^(_Z|__cxa_|__gxx_|_Unwind_|__cxx|__libc_|_dl_|__GI_|__glibc_)' || true; }
  same "the archive needs no name of the C++ library or of one C library's insides" \
    "$("$nm" --undefined-only "$archive" | awk '{ print $NF }' | sort -u | comm -23 - <(echo "$globals") | foreign)" ""

  [ -n "$shared" ] || return 0
  # (GNU ld also exports each version node's name, as an absolute symbol; lld does not.)
  same "the shared library exports the public functions, each under its version node, and nothing else" \
    "$("$nm" -D --defined-only "$shared" | awk '$2 != "A" { print $3 }' | sort)" "$versioned"
  same "the shared library defines the version nodes of the version script" \
    "$(READELF=$readelf "$elf" version-nodes "$shared" | grep '^MACHINEID_')" "$nodes"
  # The C library's dynamic loader is part of it, and some machines' C library keeps a name there
  # that compiled code reads: the stack protector's guard, on aarch64. Nothing else may be needed:
  # no C++ library, and no helper library of the compiler (libgcc_s).
  same "the shared library needs the C library alone" \
    "$(READELF=$readelf "$elf" needed "$shared" | grep -vE '^ld(-linux)?[-a-z0-9_.]*\.so\.[0-9]+$')" "libc.so.6"
  same "the shared library's name" "$(READELF=$readelf "$elf" soname "$shared")" "libmachineid.so.1"
  # Every shared object that g++ or clang links asks for __cxa_finalize, weakly, from its start-up
  # code; the C library defines it.
  same "the shared library needs no name of the C++ library or of one C library's insides" \
    "$("$nm" -D --undefined-only "$shared" | awk '{ print $NF }' | sed 's/@.*//' | grep -vx __cxa_finalize | foreign |
      sort -u)" ""
}

plugin() {
  local archive=$1 cc=${CC:-cc} work includes=() dir exported got want
  shift
  skip_if_instrumented "$archive"
  for dir in "$@"; do includes+=(-I"$dir"); done
  work=$(scratch plugin)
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
  if ! "$cc" -shared -fPIC -fvisibility=hidden "${includes[@]}" -o "$work/plugin.so" "$work/plugin.c" "$archive" ||
    ! "$cc" -rdynamic -o "$work/host" "$work/host.c" -ldl; then
    wrong "the plugin and its host did not build"
    return
  fi
  exported=$(nm -D --defined-only "$work/plugin.so" | awk '{ print $3 }' | sort | tr '\n' ' ')
  same "the plugin exports its own two functions and none of the library's" "$exported" "plugin_trim plugin_version "
  got=$("$work/host" "$work/plugin.so")
  want="plugin: 2 $(sed -n 's/^#define MACHINEID_VERSION_STRING "\(.*\)"$/\1/p' "${*: -1}/machineid/version.h"); host: 12345 the host's own"
  same "the plugin's calls reach its own copy of the library, the host's reach the host's" "$got" "$want"
}

# The binary interface: what the library exports, and nothing of its insides.
abi_options=(--exported-interfaces-only)
need_abigail() {
  command -v abidiff >/dev/null || { skip "needs abidiff and abidw (apt-get install abigail-tools)"; exit 77; }
}

compare() {  # BASELINE LIBRARY: prints abidiff's report; fails unless the change only adds
  local report status
  report=$(abidiff "${abi_options[@]}" "$1" "$2")
  status=$?
  echo "$report"
  # abidiff's status is a set of bits: 1 an error, 2 a usage error, 4 a change, 8 an incompatible one.
  [ $((status & 11)) = 0 ] || return 1
  [ $((status & 4)) = 0 ] && return 0
  # A change: only additions pass, no function or variable removed or changed.
  grep -qE '^Functions changes summary: 0 Removed, 0 Changed' <<<"$report" &&
    grep -qE '^Variables changes summary: 0 Removed, 0 Changed' <<<"$report" &&
    ! grep -qE 'symbols? changes summary: [1-9][0-9]* Removed' <<<"$report"
}

abi() {
  local library=$1 baseline
  shift
  need_abigail
  for baseline in "$@"; do
    if compare "$baseline" "$library" >/dev/null; then
      ok "the binary interface of $library is that of ${baseline##*/}, or adds to it"
    else
      compare "$baseline" "$library"
      wrong "the binary interface of $library breaks that of ${baseline##*/}"
    fi
  done
}

abi_self_test() {
  local script=$1 baseline=$2 includes=() dir work last case name change want map got
  shift 2
  for dir in "$@"; do includes+=(-I"$dir"); done
  need_abigail
  work=$(scratch abi)
  # Stand-ins for the library: every function that the public header declares for C, defined to do
  # nothing, in the header's own words after its preprocessing; and each with one thing changed.
  printf '#include <machineid/machineid.h>\n' | "${CC:-cc}" -E -P -x c "${includes[@]}" - >"$work/header.c" ||
    { wrong "the header does not preprocess"; return; }
  # stand_in CHANGE: the stand-in's source, changed as CHANGE says ("" for none); fails where the
  # change found nothing to change.
  stand_in() {
    local source drop=
    case $1 in
      "") source=$(cat "$work/header.c") ;;
      grown) source=$(sed 's/^\( *\)int error;$/&\n\1int grown;/' "$work/header.c") ;;
      wider) source=$(sed 's/machineid_version(void)/machineid_version(long which)/' "$work/header.c") ;;
      removed) source=$(cat "$work/header.c") drop=machineid_trim ;;
      added) source="$(cat "$work/header.c")"$'\nint machineid_added(void);' ;;
    esac
    [ -z "$1" ] || [ -n "$drop" ] || ! cmp -s <(printf '%s\n' "$source") "$work/header.c" || return 1
    # Each declaration of a function, which ends at its ";", given a body that returns 0 (or none,
    # the function DROP).
    awk -v RS=';' -v drop="$drop" '
      function put(text, more) {
        if (text ~ /machineid_[a-z0-9_]+ *\(/ && text !~ /typedef/) {
          if (drop != "" && text ~ ("[ \n*]" drop " *\\(")) { found = 1; return }
          print text (text ~ /(^|[ \n])void machineid_/ ? " {}" : " { return 0; }")
        } else {
          printf "%s%s", text, more ? ";" : "\n"
        }
      }
      NR > 1 { put(last, 1) } { last = $0 }
      END { put(last, 0); if (drop != "" && !found) exit 1 }' <<<"$source"
  }
  cp "$script" "$work/added.map"
  last=$(sed -n 's/^\(MACHINEID_[0-9.]*\) {$/\1/p' "$script" | tail -1)
  printf 'MACHINEID_NEXT {\n  global:\n    machineid_added;\n} %s;\n' "$last" >>"$work/added.map"
  for case in "unchanged||pass" "a function added|added|pass" "a function removed|removed|fail" \
    "a field added to the structure|grown|fail" "a parameter added|wider|fail"; do
    IFS='|' read -r name change want <<<"$case"
    map=$script
    [ "$change" != added ] || map=$work/added.map
    stand_in "$change" >"$work/stand-in.c" || { wrong "the stand-in of $name changes nothing of the header"; continue; }
    "${CC:-cc}" -g -shared -fPIC -w -Wl,--version-script="$map" -Wl,-soname,libmachineid.so.1 \
      -o "$work/libmachineid.so" "$work/stand-in.c" || { wrong "could not build the stand-in: $name"; continue; }
    if compare "$baseline" "$work/libmachineid.so" >"$work/report"; then got=pass; else got=fail; fi
    same "$name: the check says" "$got" "$want"
    [ "$got" = "$want" ] || cat "$work/report"
  done
}

mistakes() {
  local includes=() work dir compilers=() compiler resolved seen language name mistake said right
  for dir in "$@"; do includes+=(-I"$dir"); done
  work=$(scratch mistakes)
  # Each mistake: what it is, the body of a function that makes it, and the body written rightly.
  local c_cases=(
    "a dropped error|unsigned char id[16]; machineid_id128(id); return 0;|unsigned char id[16]; return machineid_id128(id);"
    "a dropped error of the boot|unsigned char id[16]; machineid_boot_id128(id); return 0;|unsigned char id[16]; return machineid_boot_id128(id);"
    "a dropped comparison|machineid_id128_equal(app, app); return 0;|return machineid_id128_equal(app, app);"
    "a dropped parse|unsigned char id[16]; machineid_parse_id128(\"x\", id); return 0;|unsigned char id[16]; return machineid_parse_id128(\"x\", id);"
    "an identifier into 8 bytes|unsigned char id[8]; return machineid_id128(id);|unsigned char id[16]; return machineid_id128(id);"
    "an app ID of 8 bytes|unsigned char id[16], app_id[8] = {0}; return machineid_app_specific_id128(app_id, id);|unsigned char id[16]; return machineid_app_specific_id128(app, id);"
    "a random identifier into 15 bytes|unsigned char id[15]; return machineid_random_id128(id);|unsigned char id[16]; return machineid_random_id128(id);"
    "digits into 32 bytes|char text[32]; return machineid_format_id128(app, text) != 0;|char text[33]; return machineid_format_id128(app, text) != 0;"
    "a UUID into 36 bytes|char text[36]; return machineid_format_uuid(app, text) != 0;|char text[37]; return machineid_format_uuid(app, text) != 0;"
  )
  local cxx_cases=(
    "a dropped id128()|machineid::id128();|return machineid::id128().ok();"
    "a dropped boot_id128()|machineid::boot_id128();|return machineid::boot_id128().ok();"
    "a dropped parse()|machineid::parse(\"x\");|return machineid::parse(\"x\").ok();"
    "a dropped app_specific()|machineid::app_specific(machineid::Id128());|return machineid::app_specific(machineid::Id128()).ok();"
    "a dropped get()|machineid::get();|return machineid::get().ok();"
  )
  # Writes a file of one function a line for the mistakes (FIELD 2) or the right forms (FIELD 3) of
  # the cases, and prints the numbers of its lines that drew a warning from COMPILER, one a line.
  warned_lines() {  # COMPILER c|cpp FIELD OPTION... -- CASE...
    local compiler=$1 language=$2 field=$3 options=() file line=3 body
    shift 3
    while [ "$1" != -- ]; do options+=("$1"); shift; done
    shift
    file=$work/case-$field.$language
    {
      printf '#include <machineid/machineid.h>\n'
      printf 'extern const unsigned char app[16];\n'
      for mistake in "$@"; do
        body=$(cut -d'|' -f"$field" <<<"$mistake")
        printf 'int f%s(void);\nint f%s(void) { %s }\n' "$line" "$line" "$body"
        line=$((line + 2))
      done
    } >"$file"
    "$compiler" "${options[@]}" "${includes[@]}" -c -o "$work/case.o" "$file" 2>&1 |
      sed -n "s|^$file:\([0-9]*\):[0-9]*: warning: .*|\1|p" | sort -un
  }
  for language in c cpp; do
    local candidates=("${CC:-cc}" gcc clang) cases=("${c_cases[@]}") options=(-std=c11)
    [ $language = cpp ] && candidates=("${CXX:-c++}" g++ clang++) cases=("${cxx_cases[@]}") options=(-std=c++17)
    local want=""
    for ((line = 4; line < 4 + 2 * ${#cases[@]}; line += 2)); do want+="$line"$'\n'; done
    seen=" "
    for compiler in "${candidates[@]}"; do
      resolved=$(command -v "$compiler" 2>/dev/null) || continue
      resolved=$(readlink -f "$resolved")
      case $seen in *" $resolved "*) continue ;; esac
      seen+="$resolved "
      compilers+=("$compiler")
      said=$(warned_lines "$compiler" $language 2 "${options[@]}" -- "${cases[@]}")
      if [ "$said" != "${want%$'\n'}" ]; then
        for mistake in "${cases[@]}"; do
          name=${mistake%%|*}
          line=$((4 + 2 * $(printf '%s\n' "${cases[@]}" | grep -nxF -- "$mistake" | cut -d: -f1) - 2))
          grep -qx "$line" <<<"$said" || wrong "$compiler: no warning for $name"
        done
      fi
      right=$(warned_lines "$compiler" $language 3 "${options[@]}" -Wall -Wextra -- "${cases[@]}")
      [ -z "$right" ] || wrong "$compiler: warnings for calls written rightly, on lines ${right//$'\n'/ }"
    done
  done
  [ $failed = 1 ] || ok "${#c_cases[@]} mistakes in C and ${#cxx_cases[@]} in C++ each draw a warning from ${compilers[*]}, with no option asked for, and none written rightly"
}

# The compilers of one language here, each once: the build's, and the system's gcc and clang; with
# TELEMETRY_EVERY_COMPILER=1 (as CI runs the suite once on each release), every versioned gcc and
# clang on the PATH too.
compilers_of() {  # c|c++
  local candidates=() name resolved seen=" "
  if [ "$1" = c ]; then candidates=("${CC:-cc}" gcc clang); else candidates=("${CXX:-c++}" g++ clang++); fi
  [ "${TELEMETRY_EVERY_COMPILER:-0}" != 1 ] ||
    mapfile -t -O ${#candidates[@]} candidates < <(compgen -c | grep -E "^$([ "$1" = c ] && echo '(gcc|clang)' || echo '(g\+\+|clang\+\+)')-[0-9]+$" | sort -u)
  for name in "${candidates[@]}"; do
    resolved=$(command -v "$name" 2>/dev/null) || continue
    resolved=$(readlink -f "$resolved")
    case $seen in *" $resolved "*) continue ;; esac
    seen+="$resolved "
    echo "$name"
  done
}

header() {
  local includes=() dir work compiler std said checked=0 everything
  for dir in "$@"; do includes+=(-I"$dir"); done
  work=$(scratch header)
  # The header, and its value type and the constant of one, which are plain C.
  cat >"$work/include.c" <<'C'
#include <machineid/machineid.h>
int same_app(const unsigned char id[16]);
int same_app(const unsigned char id[16]) {
  static const machineid_id128_t app = MACHINEID_ID128_MAKE(8e, 5c, 8f, 2a, 7e, 0d, 4c, 42, a1, c2, b3, d4, e5, f6, 07, 18);
  machineid_id128_t copy = app;
  return machineid_id128_equal(copy.bytes, id);
}
C
  cp "$work/include.c" "$work/include.cpp"
  # Every part of the C++ interface, so that its templates are made too.
  cat >"$work/whole.cpp" <<'CXX'
#include <machineid/machineid.h>
#include <sstream>
#include <unordered_set>
int main() {
  constexpr machineid::Id128 kApp = machineid::parse("8e5c8f2a7e0d4c42a1c2b3d4e5f60718");
  static const unsigned char raw[16] = {0x8e};
  const machineid::Id128 ids[] = {machineid::id128(), machineid::app_specific(kApp), machineid::app_specific(raw),
                                  machineid::boot_id128(), machineid::boot_app_specific(kApp.bytes),
                                  machineid::random_id128()};
  std::ostringstream out;
  std::wostringstream wide;
  std::unordered_set<machineid::Id128> seen;
  for (const machineid::Id128& id : ids) {
    out << id << id.hex() << id.uuid() << id.is_null() << id.ok() << (id < kApp) << (id == kApp);
    wide << id;
    seen.insert(id);
  }
  const machineid::Lookup lookup = machineid::get();
  const bool same = lookup.error == ids[0].error || ids[0].error == std::errc::io_error || ids[0].error.message().empty();
  return static_cast<int>(machineid::trim(out.str()).size() + seen.size() + (same ? 1U : 0U) + lookup.id.size()) == 0;
}
CXX
  # What clang's -Weverything says beyond the user's choice: each is left out with a reason.
  local choices=(
    -Wno-c++98-compat -Wno-c++98-compat-pedantic  # that C++17 code be valid C++98 as well
    -Wno-pre-c++14-compat -Wno-pre-c++17-compat   # that it be valid C++11 or C++14 as well
  )
  compile() {  # COMPILER STANDARD FILE OPTION...: prints the warnings and errors
    "$1" -std="$2" -Wall -Wextra -Wpedantic -Wconversion -Wshadow "${@:4}" "${includes[@]}" -fsyntax-only "$3" 2>&1 |
      grep -E ' (warning|error): '
  }
  # Each compiler's standards in a job of its own, which prints a line for each wrong one.
  c_compiler() {
    local std everything=()
    [[ $1 != clang* ]] || everything=(-Weverything)
    for std in c89 c99 c11 c17 c2x gnu89 gnu99 gnu11 gnu17 gnu2x; do
      said=$(compile "$1" $std "$work/include.c" "${everything[@]}")
      [ -z "$said" ] || echo "$1 -std=$std: $said"
    done
  }
  cxx_compiler() {
    local std everything=()
    [[ $1 != clang* ]] || everything=(-Weverything "${choices[@]}")
    for std in c++98 c++11 c++14 c++17 c++20 c++2b; do
      said=$(compile "$1" $std "$work/include.cpp" "${everything[@]}")
      case $std in c++17 | c++2b) said+=$(compile "$1" $std "$work/whole.cpp" "${everything[@]}") ;; esac
      [ -z "$said" ] || echo "$1 -std=$std: $said"
    done
    # Below C++17, the C interface alone.
    said=$("$1" -std=c++14 "${includes[@]}" -fsyntax-only -x c++ - 2>&1 <<<'#include <machineid/machineid.h>
int main() { return machineid::id128().ok(); }')
    grep -q "machineid" <<<"$said" || echo "$1 -std=c++14 knows the C++ interface"
  }
  local n=0
  for compiler in $(compilers_of c); do
    n=$((n + 1)) checked=$((checked + 10))
    c_compiler "$compiler" >"$work/said.$n" &
  done
  for compiler in $(compilers_of c++); do
    n=$((n + 1)) checked=$((checked + 6))
    cxx_compiler "$compiler" >"$work/said.$n" &
  done
  wait
  said=$(cat "$work"/said.*)
  [ -z "$said" ] || wrong "$said"
  [ $failed = 1 ] || ok "the header draws no warning in $checked pairs of compiler and standard, C89 to C23 and C++98 to C++23 (clang with -Weverything ${choices[*]}), and gives C++ below C++17 the C interface alone"
}

corpus() {
  local archive=$1 includes=() work file compiler name built=0 status
  shift
  while [ "$1" != -- ]; do includes+=(-I"$1"); shift; done
  shift
  skip_if_instrumented "$archive"
  work=$(scratch corpus)
  local builds=()
  for compiler in $(compilers_of c++); do
    builds+=("$compiler")
    if [[ $compiler == clang* ]] && "$compiler" -stdlib=libc++ -x c++ -o /dev/null - <<<'#include <string>
int main() { return std::string().size(); }' 2>/dev/null; then
      builds+=("$compiler -stdlib=libc++")
    fi
  done
  local c_builds=() each=()
  mapfile -t c_builds < <(compilers_of c)
  # Each build in a job of its own, which prints a line when it went wrong.
  build_and_run() {  # FILE COMPILER...
    local file=$1 standard=-std=c++17 name
    shift
    case $file in *.c) standard=-std=c11 ;; *-cxx20.cpp) standard=-std=c++20 ;; esac
    name=$work/$(basename "$file").$(tr -c 'a-z0-9+' _ <<<"$*")
    if ! "$@" $standard -Wall -Wextra -Werror -Wno-error=deprecated-declarations "${includes[@]}" -o "$name" \
      "$file" "$archive" >"$name.log" 2>&1; then
      echo "$(basename "$file") does not compile with $*:"$'\n'"$(grep -m5 -E 'error' "$name.log")"
    elif ! "$name" >"$name.out" 2>&1; then
      echo "$(basename "$file") built with $* fails its own checks ($?)"
    fi
  }
  for file in "$@"; do
    case $file in *.c) each=("${c_builds[@]}") ;; *) each=("${builds[@]}") ;; esac
    for compiler in "${each[@]}"; do
      built=$((built + 1))
      # shellcheck disable=SC2086 # the compiler and its options are words
      build_and_run "$file" $compiler >"$work/said.$built" &
      [ "$(jobs -rp | wc -l)" -lt "$(nproc)" ] || wait -n
    done
  done
  wait
  status=$(cat "$work"/said.*)
  [ -z "$status" ] || wrong "$status"
  [ $failed = 1 ] || ok "$# programs of earlier releases compile against the current header and pass their checks: $built builds, with ${builds[*]} and the C compilers"
}

case $what in
  header) header "$@" ;;
  corpus) corpus "$@" ;;
  symbols) symbols "$@" ;;
  mistakes) mistakes "$@" ;;
  plugin) plugin "$@" ;;
  abi) abi "$@" ;;
  abi-write)
    need_abigail
    abidw "${abi_options[@]}" --no-corpus-path --no-comp-dir-path --no-show-locs --drop-undefined-syms \
      --type-id-style hash "$2" >"$1"
    ;;
  abi-self-test) abi_self_test "$@" ;;
  *) echo "usage: tests/library.sh header|corpus|symbols|plugin|mistakes|abi|abi-write|abi-self-test ..." >&2; exit 2 ;;
esac
exit $failed
