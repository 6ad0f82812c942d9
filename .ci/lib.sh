# shellcheck shell=bash disable=SC2034 # its variables are the sourcing script's to read
# SPDX-License-Identifier: MIT
# Sourced by CI's scripts: the machines that Debian releases for, and the processor time that a
# shell's `times` reported.

# Debian's release architectures, as dpkg names them.
debian_architectures=(amd64 arm64 armel armhf i386 ppc64el riscv64 s390x)

# The others than this machine's.
other_architectures() {
  local native arch
  native=$(dpkg --print-architecture)
  for arch in "${debian_architectures[@]}"; do
    [ "$arch" = "$native" ] || echo "$arch"
  done
}

# ARCH: the GNU triplet of that Debian machine, which names its cross compiler and toolchain file.
gnu_triplet() { dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null; }

# FILE: the children's user and system time in what `times` wrote into FILE (its second line,
# "1m2.5s 0m3.1s"), in whole seconds; "-" where there is no such file.
cpu_seconds() {
  [ -f "$1" ] || { echo -; return; }
  tail -1 "$1" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.0f", t }'
}
