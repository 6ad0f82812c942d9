# SPDX-License-Identifier: MIT
# Sourced by the scripts that run a program in an empty tree of its own: as root with chroot(8),
# otherwise inside a user namespace of the program's own, which needs no privilege.

# Prints why no tree of its own can be had here, or nothing when one can.
tree_refused() {
  [ "$(id -u)" = 0 ] && return 0
  local error
  error=$(unshare --map-root-user true 2>&1) && return 0
  # In a plain chroot the root is no mount point, and the kernel refuses user namespaces there.
  if awk '$5 == "/" { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    echo "user namespaces are refused here (${error#unshare: })"
  else
    echo "user namespaces are refused inside a chroot"
  fi
}

# in_tree TREE COMMAND...: runs COMMAND, a path inside TREE, with TREE as its root.
in_tree() {
  local tree=$1
  shift
  if [ "$(id -u)" = 0 ]; then chroot "$tree" "$@"; else unshare --map-root-user chroot "$tree" "$@"; fi
}
