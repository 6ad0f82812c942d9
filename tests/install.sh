#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library and the command as a user installs them, and as another project takes them in.
#
# Usage: tests/install.sh prefix BUILD_DIR CONSUMER_DIR
#          installs a build into a fresh prefix and checks what lands where: what belongs to the
#          prefix and nothing that only a package needs, the executable as built, stripped only when
#          asked, and removed without a trace as make uninstall removes it; then builds programs of
#          another project against the installed library each way that projects find a library (its
#          CMake package, a C project's, pkg-config, the archive alone as pkg-config names it, plain
#          -I and -L flags), in C++ with each C++ library and ABI and in C with the C compiler alone, and
#          runs each beside the installed command, with an identifier and with none, in trees of
#          their own (TELEMETRY_IN_TREE names the runner); and the Python module, as installed and
#          as pip install ./python builds it against the installed library
#        tests/install.sh names BUILD_DIR SOURCE_DIR
#          make install and make uninstall under a DESTDIR and a PREFIX that hold each character that
#          a shell, CMake or a glob reads as syntax, with a user's changes in between: nothing but the
#          install's own files is removed, and no folder that it made and that holds nothing of the
#          user's is left
#        tests/install.sh strip BUILD_DIR     (READELF and NM name the readelf and nm of the build's machine)
#          an install that strips strips the static archive too: it keeps the symbols that a program
#          links by and loses its debug information, as the executable and the shared library do
#        tests/install.sh subproject SOURCE_DIR
#          a parent project takes the library in with add_subdirectory() and gets
#          machineid::machineid; its build type, language standard, warnings and list of tests stay
#          its own, and its program links; a parent of C alone does the same for a C program; asked
#          to, it installs and exports a library of its own that links machineid, beside machineid's
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
elf=$(dirname "$0")/elf.sh
what=${1:-}
shift
work=$(scratch install)

# The Python module as make install puts it under the prefix, and as pip install ./python builds it
# against the installed library: each finds that library (the installed one by its RUNPATH, from
# where it lies, under any prefix), gives an identifier, and has the metadata of its version.
python_module() {
  local build=$1 prefix=$2 libdir=$3 version=$4 python module got source=$work/python-source
  python=$(sed -n 's/^MACHINEID_PYTHON:INTERNAL=//p' "$build/CMakeCache.txt")
  module=$(cd "$prefix" && find . -name '_machineid.abi3.so')
  if [ -z "$module" ] || [ -z "$python" ]; then
    skip "the Python module, which the build left out (apt-get install python3-dev)"
    return
  fi
  check() {  # WHAT PACKAGES_FOLDER [VARIABLE=VALUE...]
    local what=$1 folder=$2
    shift 2
    got=$(cd / && env PYTHONPATH="$folder" "$@" "$python" -c 'import importlib.metadata as m, machineid
print(machineid.__version__, machineid.library_version, machineid.random_id().version, m.version("machineid"))' 2>&1)
    same "$what loads the installed library, and says its version" "$got" "$version $version 4 $version"
  }
  check "the installed Python module" "$prefix/$(dirname "$(dirname "$module")")"
  if ! "$python" -c 'import importlib.util as u; exit(not all(map(u.find_spec, ("pip", "setuptools", "wheel"))))'; then
    skip "pip install ./python (apt-get install python3-pip python3-setuptools python3-wheel)"
    return
  fi
  # From a copy, as the build writes beside the sources; offline, with the system's setuptools.
  cp -r "$(dirname "$0")/../python" "$source"
  if (cd "$source" && PKG_CONFIG_PATH=$libdir/pkgconfig "$python" -m pip install --quiet --no-build-isolation \
    --no-deps --no-index --target "$work/site" . >"$work/pip.log" 2>&1); then
    check "the module that pip install ./python built" "$work/site" LD_LIBRARY_PATH="$libdir"
  else
    wrong "pip install ./python failed:"$'\n'"$(tail -5 "$work/pip.log")"
  fi
}

# make install and make uninstall as the Makefile runs them (packaging/install.sh), staged under
# folders whose names hold a space, quotes and words that a shell would run: all that the install
# made goes, and with it every folder that it made; what the user changed or replaced stays, and is
# named, and so does what is behind a link that stands in place of a folder of the install.
uninstall() {
  local build=$1 lib=$2 tool weird record stage other said got want
  tool=$(dirname "$0")/../packaging/install.sh
  weird="with space \`touch shell-word\` 'quoted' && true"
  record=$work/$weird/installed-files.txt
  mkdir -p "$work/$weird"
  install_to() { DESTDIR=$1 "$tool" install "$build" "$record" >/dev/null; }
  remove() { "$tool" uninstall "$record"; }
  # A fresh stage: nothing is left of it, not even itself. The Python module's byte code is made by
  # the install, for its source as installed.
  stage=$work/$weird/stage-fresh
  if install_to "$stage" && [ -x "$stage/usr/local/bin/telemetry" ]; then
    local python
    python=$(sed -n 's/^MACHINEID_PYTHON:INTERNAL=//p' "$build/CMakeCache.txt")
    if [ -n "$python" ]; then
      same "make install byte-compiles the Python module, for the source it installed" "$("$python" - "$stage" <<'PYTHON'
import importlib.util, os, pathlib, sys
source = next(pathlib.Path(sys.argv[1]).rglob("machineid/__init__.py"))
cached = pathlib.Path(importlib.util.cache_from_source(source))
header = cached.read_bytes()[:16]
print(header[:4] == importlib.util.MAGIC_NUMBER, int.from_bytes(header[8:12], "little") == int(source.stat().st_mtime),
      "/" + str(source.relative_to(sys.argv[1])) in cached.read_bytes().decode("latin-1"))
PYTHON
)" "True True True"
    fi
  fi
  if [ -x "$stage/usr/local/bin/telemetry" ] && remove >/dev/null; then
    same "make uninstall leaves nothing of a fresh stage, nor the stage" "$([ -e "$stage" ] || echo gone)" gone
  else
    wrong "make install or uninstall failed in $stage"
    return
  fi
  # A stage that holds a folder of its own, and whose install a user changed: a file of theirs in
  # place of the command, links to copies elsewhere in place of three folders of the install, and a
  # file of theirs in a folder of the install.
  stage=$work/$weird/stage-changed
  other=$work/$weird/elsewhere
  mkdir -p "$stage/usr/local/share" "$other"
  install_to "$stage" || { wrong "make install failed in $stage"; return; }
  local top=$stage/usr/local
  echo mine >"$top/bin/telemetry"
  for folder in share/man/man3 include/machineid "$lib/cmake/machineid"; do
    mkdir -p "$other/$folder" && cp -a "$top/$folder/." "$other/$folder/" && rm -r "${top:?}/$folder" &&
      ln -s "$other/$folder" "$top/$folder"
  done
  touch "$top/$lib/pkgconfig/another.pc"
  said=$(remove)
  got=$(cd "$stage" && find . -mindepth 1 -printf '%y %p\n' | sort; cat usr/local/bin/telemetry; cd "$other" && find . -type f | sort)
  want=$(printf '%s\n' "d ./usr" "d ./usr/local" "d ./usr/local/bin" "d ./usr/local/include" \
    "d ./usr/local/lib" "$(
      [ "$lib" = lib ] || echo "d ./usr/local/$lib")" "d ./usr/local/$lib/cmake" "d ./usr/local/$lib/pkgconfig" \
    "d ./usr/local/share" "d ./usr/local/share/man" "f ./usr/local/$lib/pkgconfig/another.pc" \
    "f ./usr/local/bin/telemetry" "l ./usr/local/$lib/cmake/machineid" "l ./usr/local/include/machineid" \
    "l ./usr/local/share/man/man3" | grep . | sort; echo mine; cd "$other" && find . -type f | sort)
  same "make uninstall leaves what the user changed and what is behind links, and only the folders that hold them" \
    "$got" "$want"
  same "make uninstall names each file it left" "$(grep '^-- Left: ' <<<"$said" | grep -vc '/: ') $(grep -c 'bin/telemetry: it changed' <<<"$said")" \
    "$(($(find "$other" -type f | wc -l) + 1)) 1"
  same "no word of a path was run by a shell" "$(find "$work" -name shell-word | grep -c .)" 0
  # The Makefile's commands pass each value of the user's as one word, and PREFIX and DESTDIR by the
  # environment alone: its recipes, as make prints them, run by a shell whose cmake and install
  # script print the words they are given and the environment.
  local makefile
  makefile=$(cd "$(dirname "$0")/.." && make -n install uninstall BUILD="$work/$weird/build" DESTDIR="$work/$weird/stage" \
    PREFIX="$work/$weird/prefix" JOBS=2 2>&1)
  same "make install and uninstall spell neither PREFIX nor DESTDIR in a recipe" \
    "$(grep -c -F -e "$work/$weird/stage" -e "$work/$weird/prefix" <<<"$makefile")" 0
  got=$(cmake() { printf '[%s]' cmake "$@"; echo; } &&
    packaging/install.sh() { printf '[%s]' install.sh "$@" "DESTDIR=${DESTDIR:-}" "PREFIX=${PREFIX:-}"; echo; } &&
    DESTDIR=$work/$weird/stage PREFIX=$work/$weird/prefix eval "$makefile")
  same "make install and uninstall give each path as one word" "$(grep -c -F \
    -e "[cmake][-S][.][-B][$work/$weird/build/release][-DCMAKE_BUILD_TYPE=Release][-DBUILD_SHARED_LIBS=ON][-DBUILD_TESTING=OFF][-DCMAKE_INSTALL_PREFIX=$work/$weird/prefix]" \
    -e "[install.sh][check][PREFIX][$work/$weird/prefix]" \
    -e "[install.sh][install][$work/$weird/build/release][$work/$weird/build/installed-files.txt][DESTDIR=$work/$weird/stage]" \
    -e "[install.sh][uninstall][$work/$weird/build/installed-files.txt]" <<<"$got")" 4
}

# listing TREE [PATH...]: each path below TREE (or each PATH, relative to TREE) with its kind and its
# contents' SHA-256 or its target, one a line, sorted; a line feed of a name is written as \n.
listing() {
  local tree=$1 path
  shift
  while IFS= read -r -d '' path; do
    if [ -L "$tree/$path" ]; then
      printf 'link %s -> %s\0' "$path" "$(readlink -- "$tree/$path")"
    elif [ -d "$tree/$path" ]; then
      printf 'folder %s\0' "$path"
    else
      printf 'file %s %s\0' "$path" "$(sha256sum <"$tree/$path" | cut -c1-64)"
    fi
  done < <(if [ $# -gt 0 ]; then printf '%s\0' "$@"; else find "$tree" -mindepth 1 -printf '%P\0'; fi) |
    sort -z -u | sed -z 's/\n/\\n/g' | tr '\0' '\n'
}

# make install and make uninstall with a DESTDIR and a PREFIX that hold each character a shell, CMake
# or a glob reads as syntax, as packaging/install.sh runs them for the Makefile: a row per name.
# Each row makes a few folders of its own, installs, installs the development files once more, and
# then, as a user might, adds a file and a folder of its own, changes an installed file, puts links
# to copies elsewhere in place of a folder that the install made and of one that it found, and
# points an installed link elsewhere. After make uninstall, everything but the install's own files
# is as it was, byte for byte, outside too, and every folder that the install made and that holds
# nothing of the user's is gone. A PREFIX that the install cannot carry is refused, in one line that
# names it, before anything is installed.
names() {
  local build=$1 source_dir=$2 tool row
  build=$(cd "$build" && pwd) source_dir=$(cd "$source_dir" && pwd)
  tool=$source_dir/packaging/install.sh
  local rows=("brackets|[1]" "star|*" "question mark|?" "braces|{a,b}" "semicolon|;" "backslash|\\" "backtick|\`"
    "double quote|\"" "single quote|'" "space| " "tab|"$'\t' "leading dash|-" "line feed|"$'\n' "bytes of no UTF-8|"$'\xff\xfe')
  # Each row at once, each into a log of its own, said in order.
  local n=0
  for row in "${rows[@]}"; do
    n=$((n + 1))
    names_row "$n" "${row%%|*}" "${row#*|}" >"$work/names-$n.log" 2>&1 &
  done
  wait
  for ((row = 1; row <= n; row++)); do
    cat "$work/names-$row.log"
    ! grep -q '^WRONG: ' "$work/names-$row.log" || failed=1
  done
}

# names_row N NAME ROW: row N of names(), whose characters are ROW.
names_row() {
  local n=$1 name=$2 row=$3 destdir prefix asked base record said got want before before_outside outside top kept folder stage
  base=$work/names-$n
  mkdir -p "$base"
  record=$base/installed-files
  # A leading dash is the first byte of a relative DESTDIR, taken from the folder the install runs in.
  if [ "$name" = "leading dash" ]; then destdir=$row$row-stage; else destdir=$base/stage-$row-x; fi
  prefix=/opt/p$row$row-q asked=/opt/p$row$row-q
  # Folders of the user's own, which the install finds: the way to the prefix and its share/.
  (cd "$base" && mkdir -p -- "$destdir/opt/p/share" "$destdir$prefix/share")
  install_row() { (cd "$base" && DESTDIR=$destdir PREFIX=$prefix "$tool" install "$build" "$record" "$@" >/dev/null); }
  # (A relative DESTDIR, which begins with a dash, is named from here as ./DESTDIR.)
  stage=$destdir
  [[ $stage == /* ]] || stage=./$stage
  before=$(cd "$base" && listing "$stage")
  if ! install_row 2>"$base/refused"; then
    if [ "$(wc -l <"$base/refused")" = 1 ] && grep -q '^install.sh: PREFIX holds' "$base/refused" && [ ! -s "$record" ] &&
      [ "$(cd "$base" && listing "$stage")" = "$before" ]; then
      ok "$name: a PREFIX that holds it is refused before anything is installed: $(cat "$base/refused")"
    else
      wrong "$name: make install failed with PREFIX $prefix:"$'\n'"$(cat "$base/refused")"
      return
    fi
    # ... and by make before anything is built.
    if (cd "$source_dir" && make --no-print-directory release BUILD="$base/never" PREFIX="$prefix" >/dev/null 2>&1) ||
      [ -e "$base/never" ]; then
      wrong "$name: make release went on with PREFIX $prefix"
    fi
    prefix=/opt/p
    install_row || { wrong "$name: make install failed with DESTDIR $destdir"; return; }
  fi
  # Once more, the development files alone, over the folders that the first install made.
  install_row development || { wrong "$name: make install COMPONENT=development failed"; return; }
  [[ $destdir == /* ]] || destdir=$base/$destdir
  top=$destdir$prefix
  [ -x "$top/bin/telemetry" ] || { wrong "$name: make install put no command in $top/bin"; return; }
  outside=$base/elsewhere
  mkdir -p -- "$outside" "$top/include/mine"
  echo mine >"$top/bin/mine"
  echo notes >"$top/include/mine/notes"
  echo changed >"$top/include/machineid.h"
  for folder in include/machineid share; do
    cp -a -- "$top/$folder" "$outside/${folder##*/}" && rm -r -- "${top:?}/$folder" && ln -s -- "$outside/${folder##*/}" "$top/$folder"
  done
  ln -sfn libmachineid.so.1.0 "$top/lib/libmachineid.so"
  kept=(bin bin/mine include include/machineid.h include/machineid include/mine include/mine/notes lib
    lib/libmachineid.so share)
  want=$(listing "$destdir" opt opt/p opt/p/share "${asked#/}" "${asked#/}/share" "${prefix#/}" "${kept[@]/#/${prefix#/}/}")
  # A tree of the user's beside the stage, whose names those of the install would match if they were
  # read as patterns: a folder that the install made, of the same name but for the row's characters.
  mkdir -p -- "$base/stage-a-x${asked//"$row"/a}/lib/cmake/machineid"
  echo keep >"$base/stage-a-x${asked//"$row"/a}/lib/cmake/machineid/keep"
  before_outside=$(listing "$outside"; listing "$base/stage-a-x")
  said=$(DESTDIR=/nonexistent PREFIX=/nonexistent "$tool" uninstall "$record")
  got=$(listing "$destdir")
  same "$name: make uninstall leaves all but the install's own files, and the folders of what it left" "$got" "$want"
  same "$name: make uninstall leaves what lies elsewhere as it was" "$(listing "$outside"; listing "$base/stage-a-x")" \
    "$before_outside"
  same "$name: make uninstall names each file it left" \
    "$(printf '\n%s' "$said" | awk -v RS='\n-- ' '/^Left: / && !/\/: / && (/include\/machineid\.h: it changed/ ||
      /lib\/libmachineid\.so: it is a symbolic link to/ || /(share|include\/machineid) is a symbolic link now/) { n++ }
      END { print n + 0 }')" \
    "$((2 + $(find "$outside" -type f | wc -l)))"
}

prefix() {
  local build=$1 consumer=$2 prefix=$work/prefix version libdir lib file extra stripped flags
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  cmake --install "$build" --prefix "$prefix" >/dev/null || { wrong "cmake --install failed"; return; }
  libdir=$(dirname "$(find "$prefix" -name libmachineid.a)")
  lib=${libdir#"$prefix"/}
  for file in bin/telemetry share/man/man1/telemetry.1 share/man/man3/machineid.3 include/machineid.h \
    include/machineid/machineid.h include/machineid/version.h "$lib/libmachineid.a" "$lib/libmachineid.so" \
    "$lib/libmachineid.so.1" "$lib/libmachineid.so.$version" "$lib/pkgconfig/machineid.pc" \
    "$lib/cmake/machineid/machineid-config.cmake"; do
    [ -e "$prefix/$file" ] || { wrong "not installed: $file"; return; }
  done
  ok "installed, with the library in $lib"
  extra=$(cd "$prefix" && find . -path ./include -prune -o -type f -print |
    grep -vE "^\./(bin/telemetry|share/man/man[13]/|$lib/|lib/python3[.0-9]*/(dist|site)-packages/machineid/)")
  same "nothing installed that only a package needs (copyright, changelog, debug files, lintian's overrides)" "$extra" ""
  symbols() { "$elf" sections "$1" | grep -c '^\.symtab$'; }
  same "cmake --install leaves the command its symbols" "$(symbols "$prefix/bin/telemetry")" 1
  stripped=$work/stripped
  cmake --install "$build" --prefix "$stripped" --strip >/dev/null
  same "cmake --install --strip leaves no symbols" \
    "$(symbols "$stripped/bin/telemetry") $(symbols "$stripped/$lib/libmachineid.so.$version")" "0 0"
  same "stripping keeps the command's build ID" "$("$elf" build-id "$stripped/bin/telemetry" | grep -c .)" 1
  uninstall "$build" "$lib"
  same "the pkg-config file asks for no C++ library" "$(grep -c -- '-lstdc++' "$libdir/pkgconfig/machineid.pc")" 0
  python_module "$build" "$prefix" "$libdir" "$version"

  # Each program statically linked, to run in a tree of its own; and the programs linked with the
  # shared library apart, to run beside it on this machine's files.
  local apps=$work/apps shared=$work/shared
  mkdir -p "$apps" "$shared"
  if cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DMACHINEID_VERSION="$version" >"$work/consumer.log" 2>&1 &&
    cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 &&
    # A project in C alone: the package asks for no C++ compiler.
    cmake -S "$consumer/../consumer_c" -B "$work/consumer_c" -DCMAKE_PREFIX_PATH="$prefix" -DMACHINEID_VERSION="$version" >>"$work/consumer.log" 2>&1 &&
    cmake --build "$work/consumer_c" >>"$work/consumer.log" 2>&1; then
    cp "$work/consumer/app" "$apps/cmake-c++"
    cp "$work/consumer/c_app" "$apps/cmake-c"
    cp "$work/consumer/app_shared" "$shared/cmake-c++"
    cp "$work/consumer/c_app_shared" "$shared/cmake-c"
    cp "$work/consumer_c/c_only" "$shared/cmake-c-project"
    ok "built with the CMake package, in a C and C++ project and in a project of C alone"
  else
    wrong "the CMake package did not build the consumers:"$'\n'"$(tail -20 "$work/consumer.log")"
    return
  fi

  flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs machineid)
  local libcxx=(true)
  if clang++ -stdlib=libc++ -x c++ -o /dev/null - <<<"#include <string>
int main() { return std::string().size(); }" 2>/dev/null; then
    libcxx=(clang++ -std=c++17 -stdlib=libc++)
  else
    skip "a consumer with clang and libc++ (install clang and libc++-dev)"
  fi
  # shellcheck disable=SC2086 # the flags are words
  if g++ -std=c++17 -o "$apps/pkg-config-c++" "$consumer/main.cpp" $flags -static &&
    g++ -std=c++17 -D_GLIBCXX_USE_CXX11_ABI=0 -o "$apps/pkg-config-c++-old-abi" "$consumer/main.cpp" $flags -static &&
    gcc -std=c11 -Wall -Wextra -Werror -o "$apps/pkg-config-c" "$consumer/main.c" $flags -static &&
    g++ -std=c++17 -o "$shared/pkg-config-c++" "$consumer/main.cpp" $flags &&
    gcc -std=c11 -o "$shared/pkg-config-c" "$consumer/main.c" $flags &&
    { [ "${libcxx[0]}" = true ] ||
      { "${libcxx[@]}" -o "$apps/pkg-config-libc++" "$consumer/main.cpp" $flags -static -lc++abi -lpthread &&
        "${libcxx[@]}" -o "$shared/pkg-config-libc++" "$consumer/main.cpp" $flags; }; } &&
    g++ -std=c++17 -I"$prefix/include" -o "$apps/flags-c++" "$consumer/main.cpp" "$libdir/libmachineid.a" -static &&
    gcc -std=c11 -Wall -Wextra -Werror -I"$prefix/include" -o "$apps/flags-c" "$consumer/main.c" \
      "$libdir/libmachineid.a" -static; then
    ok "built with pkg-config and with plain flags, with libstdc++ in both ABIs, libc++ and C alone"
  else
    wrong "a consumer did not build with pkg-config or plain flags"
    return
  fi
  # The archive alone, in a program that loads the C library and nothing of machineid's.
  local archive
  archive=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --variable=archive machineid)
  # shellcheck disable=SC2046 # the flags are words
  if gcc -std=c11 -o "$shared/pkg-config-archive-c" "$consumer/main.c" \
    $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags machineid) "$archive"; then
    same "a program of the archive that pkg-config names loads no libmachineid.so" \
      "$("$elf" needed "$shared/pkg-config-archive-c" | grep -c machineid)" 0
  else
    wrong "a consumer did not build with the archive that pkg-config names ($archive)"
  fi

  # A program of an older C++ takes the C interface alone, without a word, and links the library.
  local old
  printf '#include <machineid/machineid.h>\nint main() { unsigned char id[16]; return machineid_id128(id) < 0; }\n' \
    >"$work/old.cpp"
  if old=$(g++ -std=c++98 -Wall -Wextra -Werror -I"$prefix/include" -o "$work/old" "$work/old.cpp" "$libdir/libmachineid.a" 2>&1); then
    ok "C++98 takes the C interface alone, without a warning"
  else
    wrong "C++98 did not take the C interface:"$'\n'"$old"
  fi

  # Each program in an empty tree but for the machine-ID files; where none can be had, on this
  # machine's own files only, and that part is skipped.
  local with_id=$work/with-id without_id=$work/without-id refused no_file case tree line want command app got
  mkdir -p "$with_id/etc" "$with_id/var/lib/dbus" "$without_id/etc"
  printf '0123456789abcdeffedcba9876543210\n' >"$with_id/etc/machine-id"
  printf ' \t0123456789abcdef0123456789abcdef\r\n' >"$with_id/var/lib/dbus/machine-id"
  run_in() {  # TREE PROGRAM: prints what the program printed, and its exit status
    local out status
    cp "$2" "$1/program"
    out=$(in_tree "$1" /program 2>&1) && status=0 || status=$?
    printf '%s\n(%s)\n' "$out" "$status"
  }
  refused=$(tree_refused)
  if [ -n "$refused" ]; then
    skip "the programs in trees of their own ($refused); they read this machine's files only"
  else
    # The command's line, and what the programs print: the command's lookup, the checked and
    # app-specific identifiers of the tree's /etc/machine-id, and no boot identifier, as the tree
    # has no /proc (ENOSYS, 38 on every machine that Debian builds for).
    no_file="machineid: open /etc/machine-id: no such file or directory"
    for case in "$with_id|0123456789abcdef0123456789abcdef|get: 0123456789abcdef0123456789abcdef
id128: 0123456789abcdeffedcba9876543210
app-specific: cafdf9412a5d4ba8bef9b6409640d578
boot failed: error 38
(0)" "$without_id|panic: $no_file|get failed: $no_file (error 2)
id128 failed: error 2
app-specific failed: error 2
boot failed: error 38
(0)"; do
      IFS='|' read -r tree line _ <<<"$case"
      want=${case#*|*|}
      command=$(run_in "$tree" "$prefix/bin/telemetry" | head -1)
      same "the installed command in ${tree##*/}" "$command" "$line"
      for app in "$apps"/*; do
        got=$(run_in "$tree" "$app")
        same "${app##*/} in ${tree##*/}" "$got" "$want"
      done
    done
  fi

  # On this machine's files, every program says the same, the shared ones with the installed library;
  # and what they say of get() is what the command says.
  want=$("$apps/cmake-c++" 2>&1)
  command=$("$prefix/bin/telemetry" 2>/dev/null) && command="get: $command" || command="get failed:"
  case $want in "$command"*) ok "on this machine's files, the programs' get() is the command's" ;; *)
    wrong "on this machine's files the command said '$command', the program '$want'" ;;
  esac
  for app in "$apps"/* "$shared"/*; do
    got=$(LD_LIBRARY_PATH=$libdir "$app" 2>&1)
    [ "$got" = "$want" ] || wrong "$app said:"$'\n'"$got"$'\n'"not:"$'\n'"$want"
  done
  [ $failed = 1 ] || ok "on this machine's files, every program says the same"
  [ $failed = 1 ] || [ -z "$refused" ] || exit 77
}

strip_archive() {
  local build=$1 archive installed
  debug_sections() { "$elf" sections "$1" | grep -c '^\.debug_'; }
  archive=$build/machineid/libmachineid.a
  [ "$(debug_sections "$archive")" != 0 ] || { skip "this build's archive has no debug information to strip"; exit 77; }
  cmake --install "$build" --prefix "$work/prefix" --component development --strip >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; wrong "cmake --install --strip failed"; return; }
  installed=$(find "$work/prefix" -name libmachineid.a)
  [ -n "$installed" ] || { wrong "cmake --install --strip installed no libmachineid.a"; return; }
  same "cmake --install --strip leaves the archive no debug information" "$(debug_sections "$installed")" 0
  global_names() { "${NM:-nm}" --defined-only --extern-only "$1" | awk 'NF == 3 { print $3 }' | sort; }
  same "cmake --install --strip leaves the archive every name a program links by" \
    "$(global_names "$installed")" "$(global_names "$archive")"
}

subproject() {
  local source_dir tests status file missing=""
  source_dir=$(cd "$1" && pwd)
  cmake -S "$source_dir/tests/subproject" -B "$work/parent" -DMACHINEID_SOURCE_DIR="$source_dir" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; wrong "the parent did not configure"; return; }
  ok "configured, and the parent's settings are its own"
  cmake --build "$work/parent" -j "$(nproc)" >"$work/build.log" 2>&1 || { cat "$work/build.log"; wrong "the parent did not build"; return; }
  ok "the parent's program links machineid::machineid"
  tests=$(ctest --test-dir "$work/parent" -N | sed -n 's/^Total Tests: //p')
  same "the parent's one test is all it has" "$tests" 1
  "$work/parent/app" >/dev/null 2>&1
  status=$?
  same "the parent's program ran" "$status" 0
  same "without MACHINEID_INSTALL, the parent installs nothing of machineid's" \
    "$(cmake --install "$work/parent" --prefix "$work/plain-prefix" 2>&1 | grep -ci machineid)" 0

  # A parent of C alone, which knows no C++ compiler of its own.
  if cmake -S "$source_dir/tests/subproject_c" -B "$work/c-parent" -DMACHINEID_SOURCE_DIR="$source_dir" >"$work/c.log" 2>&1 &&
    cmake --build "$work/c-parent" -j "$(nproc)" >>"$work/c.log" 2>&1 && "$work/c-parent/app" >/dev/null 2>&1; then
    ok "a project of C alone takes the library in, and its C program links and runs"
  else
    wrong "a project of C alone could not take the library in:"$'\n'"$(grep -m5 -E 'Error|error' -A2 "$work/c.log")"
  fi

  # The same folder configured again, to export a library of the parent's: the library is built once.
  if ! cmake -S "$source_dir/tests/subproject" -B "$work/parent" -DPARENT_EXPORTS=ON >"$work/configure.log" 2>&1 ||
    ! cmake --build "$work/parent" -j "$(nproc)" >"$work/build.log" 2>&1 ||
    ! cmake --install "$work/parent" --prefix "$work/prefix" >/dev/null; then
    cat "$work/configure.log" "$work/build.log"
    wrong "the parent that exports did not build and install"
    return
  fi
  for file in lib/cmake/parent/my-targets.cmake lib/cmake/machineid/machineid-targets.cmake include/machineid/machineid.h; do
    [ -n "$(find "$work/prefix" -path "*${file#lib}")" ] || missing+=" $file"
  done
  same "with MACHINEID_INSTALL, the parent exports its library beside machineid's targets (missing:)" "$missing" ""
}

case $what in
  prefix) prefix "$@" ;;
  strip) strip_archive "$@" ;;
  names) names "$@" ;;
  subproject) subproject "$@" ;;
  *) echo "usage: tests/install.sh prefix|strip|names|subproject ..." >&2; exit 2 ;;
esac
exit $failed
