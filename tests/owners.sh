#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI's user run hands a contributor's tree back as it found it (.ci/lib.sh save_owners and
# restore_owners): each file, folder and link to its owner, a name with a space or a line feed
# too, a pruned folder left alone, and a link's target outside the tree never touched.
#
# Usage: tests/owners.sh   (as root, who may give files away)
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=.ci/lib.sh
. "$(dirname "$0")/../.ci/lib.sh"
[ "$(id -u)" = 0 ] || { skip "the owners of a tree put back (it takes root, to give files away)"; exit 77; }
work=$(scratch owners)
tree=$work/tree
mkdir -p "$tree/folder" "$tree/pruned" "$work/outside"
touch "$tree/root's" "$tree/folder/a name with a space" "$tree/folder/a line"$'\n'"feed" "$tree/pruned/kept" \
  "$work/outside/target"
ln -s "$work/outside/target" "$tree/folder/link"
chown 1234:5678 "$tree/folder" "$tree/folder/a name with a space"
chown 4321:8765 "$tree/folder/a line"$'\n'"feed"
chown -h 2222:3333 "$tree/folder/link"
chown 7777:7777 "$work/outside/target" "$tree/pruned/kept"
owners_of() { find "$tree" "$work/outside/target" -printf '%U:%G %p\n' | sort -k2; }
before=$(owners_of)
lists=$(scratch lists)
save_owners "$lists" "$tree" "$tree/pruned"
# As CI gives the tree to the user, and then to root, but for the pruned folder.
find "$tree" -path "$tree/pruned" -prune -o -exec chown -h 65534:65534 {} +
find "$tree" -path "$tree/pruned" -prune -o -exec chown -h 0:0 {} +
restore_owners "$lists"
same "every owner put back, and the link's target outside the tree untouched" "$(owners_of)" "$before"
exit $failed
