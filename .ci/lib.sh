# shellcheck shell=bash disable=SC2034 # its variables are the sourcing script's to read
# SPDX-License-Identifier: MIT
# Sourced by CI's scripts and the Makefile: the machines of the command's own entry, from the one
# table of them (cmake/machines.txt), the owners of a tree kept and put back, and the processor
# time that a shell's `times` reported, and the README's set-up lines.

machine_table=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/cmake/machines.txt
# The table's rows, "DEBIAN TRIPLET QEMU HEADER ..." one a line.
machine_rows() { grep -E '^[a-z0-9]' "$machine_table"; }
# COLUMN [DEBIAN]: that column (1 the Debian name, 2 the GNU triplet, 3 the emulator, 9 Node.js's name) of every row,
# or of the row of that machine.
machine_column() { machine_rows | awk -v column="$1" -v machine="${2:-}" 'machine == "" || $1 == machine { print $column }'; }

# The versions of the compilers that the project supports, each of which a release that has it
# builds with.
gcc_versions=(11 12 13 14 15 16)
clang_versions=(14 15 16 17 18 19 20 21)

# The machines, as dpkg names them.
mapfile -t debian_architectures < <(machine_column 1)

# The others than this machine's.
other_architectures() {
  local native arch
  native=$(dpkg --print-architecture)
  for arch in "${debian_architectures[@]}"; do
    [ "$arch" = "$native" ] || echo "$arch"
  done
}

# ARCH: the GNU triplet of that Debian machine, which names its cross compiler and toolchain file.
gnu_triplet() { machine_column 2 "$1"; }
# ARCH: the emulator of that machine's programs, as qemu names it (qemu-NAME-static).
emulator_name() { machine_column 3 "$1"; }

# ARCH: true when this machine has the cross g++ of that machine, g++-TRIPLET.
has_cross_compiler() { command -v "$(gnu_triplet "$1")-g++" >/dev/null; }
# ARCH: true when this release's archive has that cross g++, installed or not: a release older than
# the machine has none.
release_has_cross_compiler() { apt-cache show --no-all-versions "g++-$(gnu_triplet "$1")" >/dev/null 2>&1; }
# ARCH: why this machine does not cross-build for that one, as a line that names the release; or
# nothing, where it does, or where it ought to (its release has the compiler), which is a fault.
why_no_cross_compiler() {
  has_cross_compiler "$1" || release_has_cross_compiler "$1" ||
    echo "$1: Debian $(. /etc/os-release && echo "$VERSION_CODENAME") has no cross g++ for it (g++-$(gnu_triplet "$1")); the root of a release that has one builds it"
}

# The owners of a tree, kept and put back: the run of the suite as an ordinary user gives that user
# the tree, which is then handed back as it was, each file to its owner, a link changed itself and
# never what it leads to.
# save_owners LISTS TREE [PRUNED]: one list of the paths of TREE (but those that match the pattern
# PRUNED) for each owner, UID:GID, in the folder LISTS, the paths apart by NUL bytes.
save_owners() {
  find "$2" -path "${3:-/nonexistent}" -prune -o -printf '%U:%G\0%p\0' |
    awk -v RS='\0' -v folder="$1" 'NR % 2 { owner = $0; next } { printf "%s%c", $0, 0 >(folder "/" owner) }'
}
# restore_owners LISTS: each path of the lists back to its owner.
restore_owners() {
  local list
  for list in "$1"/*; do
    [ ! -f "$list" ] || xargs -0 -r chown -h "${list##*/}" <"$list"
  done
}

# FILE: the children's user and system time in what `times` wrote into FILE (its second line,
# "1m2.5s 0m3.1s"), in whole seconds; "-" where there is no such file.
cpu_seconds() {
  [ -f "$1" ] || { echo -; return; }
  tail -1 "$1" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.0f", t }'
}

# README: its set-up lines, one a line, as the packages of each, a tab, and the route that its
# comment names ("" for the quick start's first line, which names none).
readme_lines() {
  awk '{ at = index($0, "apt-get install -y ") } at {
    line = substr($0, at + 19); route = ""
    if ((hash = index(line, "#")) > 0) { route = substr(line, hash + 1); line = substr(line, 1, hash - 1) }
    gsub(/^ +| +$/, "", line); gsub(/^ +| +$/, "", route)
    print line "\t" route
  }' "$1"
}
