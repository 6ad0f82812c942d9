#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make install, with a record of what it put in place, and make uninstall, which removes exactly
# that. A path is data here: no glob, list, escape or word splitting ever applies to it, and the
# record holds any byte of a path but NUL.
#
# Usage: packaging/install.sh check NAME VALUE
#          fails, in one line that names the character and the variable NAME, where the prefix VALUE
#          holds one that the build cannot carry into what it installs, or is not absolute
#        packaging/install.sh install BUILD_DIR RECORD [COMPONENT]
#          installs BUILD_DIR's build, stripped, with its Python module byte-compiled, under DESTDIR
#          and PREFIX (from the environment; PREFIX is the build's own where it is unset), of
#          COMPONENT alone when it is given; and adds to RECORD each folder on the way, whether the
#          install made it or found it, and each file and link as it puts it in place, so that an
#          install that fails halfway leaves the record of what it did install
#        packaging/install.sh uninstall RECORD
#          removes each file and link of RECORD that is still what the install left, where no
#          symbolic link stands in place of a folder on its way; then each folder that an install
#          made, deepest first, where it is left empty (never what it holds); then RECORD. It says
#          what it left, and why.
#
# RECORD is a list of entries of three fields, each field ended by a NUL byte: folder, made|found|link,
# PATH; file, SHA-256, PATH; link, TARGET, PATH. An install adds to it; a later entry of a file or a
# link stands in place of an earlier one, and a folder that any install made stays one that an
# install made.
set -uo pipefail
export LC_ALL=C
what=${1:-}
shift

say() { printf -- '-- %s\n' "$*"; }
fail() { printf 'install.sh: %s\n' "$*" >&2; exit 1; }

# The characters that CMake cannot carry in an install prefix (";" splits a list, "\" becomes "/",
# '"' ends a string of its install script), and a line feed, which no line of a pkg-config file or
# of CMake's cache holds.
check() {
  local name=$1 value=$2 character
  for character in ';' "\\" '"' $'\n'; do
    if [[ $value == *"$character"* ]]; then
      [ "$character" != $'\n' ] || character="a line feed"
      [ "${#character}" -gt 1 ] || character="'$character'"
      fail "$name holds $character, which the install cannot carry into the paths it writes: choose another $name"
    fi
  done
  [[ $value == /* ]] || fail "$name is not an absolute path: $value"
}

# ENTRY KIND VALUE PATH: one entry of the record, added to it.
entry() { printf '%s\0%s\0%s\0' "$1" "$2" "$3" >>"$record" || fail "cannot write the record $record"; }

# FOLDER: the folder of the install at FOLDER, made where it is not there, and recorded.
folder() {
  if [ -L "$1" ]; then
    [ -d "$1" ] || fail "$1 is a symbolic link that leads to no folder, where the install puts a folder"
    entry folder link "$1"
  elif [ -d "$1" ]; then
    entry folder found "$1"
  else
    mkdir -- "$1" || fail "cannot make the folder $1"
    entry folder made "$1"
  fi
}

# The SHA-256 of the file FILE.
sum_of() { local sum; sum=$(sha256sum <"$1") && echo "${sum%% *}"; }
# The target of the link LINK, whatever bytes it ends with.
target_of() { local target; target=$(readlink -- "$1" && echo .) && printf '%s' "${target%$'\n.'}"; }

install_tree() {
  local build=$1 component=${3:-} prefix destdir python kind relative from to at sum
  record=$2 stage=
  prefix=${PREFIX:-$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")}
  check PREFIX "$prefix"
  # DESTDIR is prepended as it is, as every install does; one that is relative is taken from here.
  destdir=${DESTDIR:-}
  [ -z "$destdir" ] || [[ $destdir == /* ]] || destdir=$PWD/$destdir
  destdir=${destdir%/}
  # CMake installs into a stage of its own, whose name holds none of the user's bytes; what it put
  # there is then put in place by the path, as data.
  stage=$(mktemp -d "$build/install-stage.XXXXXX") || fail "cannot make a stage in $build"
  trap 'rm -rf -- "$stage" "$stage.log"' EXIT
  if ! DESTDIR=$stage cmake --install "$build" --prefix "$prefix" --strip ${component:+--component "$component"} \
    >"$stage.log" 2>&1; then
    cat "$stage.log" >&2
    rm -f -- "$stage.log"
    fail "the install of $build failed"
  fi
  rm -f -- "$stage.log"
  # The Python module's byte code, made as the distributions' packages make it, with the paths that
  # it will have once installed; the interpreter is the one that the module was built for.
  python=$(sed -n 's/^MACHINEID_PYTHON:INTERNAL=//p' "$build/CMakeCache.txt")
  if [ -n "$python" ] && [ -n "$(find "$stage" -name '*.py' -print -quit)" ]; then
    "$python" -m compileall -q -s "$stage" -p / "$stage" >/dev/null || fail "$python could not byte-compile the Python module"
  fi

  # The folders of DESTDIR, from the top, and then what the stage holds, each folder before what it holds.
  mkdir -p -- "$(dirname -- "$record")" || fail "cannot make the folder of the record $record"
  at=
  if [ -n "$destdir" ]; then
    local rest=${destdir#/} part
    while [ -n "$rest" ]; do
      part=${rest%%/*}
      if [ "$part" = "$rest" ]; then rest=; else rest=${rest#*/}; fi
      [ -z "$part" ] || { at=$at/$part; folder "$at"; }
    done
  fi
  while IFS= read -r -d '' kind && IFS= read -r -d '' relative; do
    from=$stage/$relative to=$destdir/$relative
    case $kind in
      d) folder "$to" ;;
      f)
        # A copy beside the file, then renamed over it: a program that has the old one open keeps it whole.
        at=$(mktemp -- "${to%/*}/.install.XXXXXX") || fail "cannot write in ${to%/*}"
        if ! cp --preserve=mode,timestamps -- "$from" "$at" || ! mv -f -T -- "$at" "$to"; then
          rm -f -- "$at"
          fail "cannot install $to"
        fi
        sum=$(sum_of "$from") || fail "cannot read $from"
        entry file "$sum" "$to"
        say "Installing: $to"
        ;;
      l)
        ln -s -f -T -- "$(target_of "$from")" "$to" || fail "cannot install the link $to"
        entry link "$(target_of "$from")" "$to"
        say "Installing: $to"
        ;;
      *) fail "the install made $to, which is neither a file, a link nor a folder" ;;
    esac
  done < <(find "$stage" -mindepth 1 -printf '%y\0%P\0')
}

uninstall() {
  local kind value path folder why left=0
  record=$1
  [ -f "$record" ] || fail "nothing to uninstall: $record lists no install (make install writes it)"
  # The record folded: each path's last entry, and each folder that any install made as made.
  local -A entries=() folders=()
  while IFS= read -r -d '' kind && IFS= read -r -d '' value && IFS= read -r -d '' path; do
    case $kind in
      folder) [ "${folders["$path"]:-}" = made ] || folders["$path"]=$value ;;
      file | link) entries["$path"]="$kind $value" ;;
    esac
  done <"$record"

  # WHY PATH: why PATH is not the install's to remove, where a folder on its way that the install
  # found or made is a symbolic link now, which leads elsewhere.
  moved_away() {
    local above=${1%/*}
    while [ -n "$above" ]; do
      case ${folders["$above"]:-} in
        made | found)
          if [ -L "$above" ]; then
            echo "$above is a symbolic link now, where the install found or made a folder"
            return
          fi
          ;;
      esac
      above=${above%/*}
    done
  }
  while IFS= read -r -d '' path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    kind=${entries["$path"]%% *} value=${entries["$path"]#* }
    why=$(moved_away "$path")
    if [ -z "$why" ] && [ "$kind" = link ]; then
      if [ ! -L "$path" ]; then
        why="it is no longer the symbolic link that the install made"
      elif [ "$(target_of "$path")" != "$value" ]; then
        why="it is a symbolic link to $(target_of "$path") now, not to $value"
      fi
    elif [ -z "$why" ]; then
      if [ -L "$path" ] || [ ! -f "$path" ]; then
        why="it is no longer the file that the install wrote"
      elif [ "$(sum_of "$path")" != "$value" ]; then
        why="it changed since the install"
      fi
    fi
    if [ -n "$why" ]; then
      say "Left: $path: $why"
      continue
    fi
    say "Removing: $path"
    rm -f -- "$path"
    if [ -e "$path" ] || [ -L "$path" ]; then fail "cannot remove $path: uninstall as the user who installed it"; fi
  done < <(printf '%s\0' "${!entries[@]}" | sort -z)

  # A folder's own folders sort after it: in reverse, each goes before the folder that holds it. A
  # folder that holds only folders of the install that were left is left without a word.
  local -A kept=()
  local inside held
  while IFS= read -r -d '' folder; do
    if [ "${folders["$folder"]}" != made ] || [ ! -d "$folder" ] || [ -L "$folder" ]; then continue; fi
    why=$(moved_away "$folder")
    held=
    while IFS= read -r -d '' inside; do
      [ -n "${kept["$inside"]:-}" ] || { held=mine; break; }
      held=kept
    done < <(find "$folder" -mindepth 1 -maxdepth 1 -print0)
    if [ -n "$why" ] || [ -n "$held" ]; then
      kept["$folder"]=1
      [ -n "$why" ] || [ "$held" = mine ] || continue
      say "Left: $folder/: ${why:-it holds what the install did not put there}"
    elif rmdir -- "$folder"; then
      say "Removing: $folder/"
    else
      left=1
    fi
  done < <(printf '%s\0' "${!folders[@]}" | sort -z -r)
  rm -f -- "$record"
  [ "$left" = 0 ] || fail "some folders that the install made could not be removed"
}

case $what in
  check) check "$@" ;;
  install) install_tree "$@" ;;
  uninstall) uninstall "$@" ;;
  *) echo "usage: packaging/install.sh check|install|uninstall ..." >&2; exit 2 ;;
esac
