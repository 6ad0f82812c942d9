#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README does not promise what the tree does not keep: CI (.ci/install) installs every package
# of its set-up line, the commands of its quick start are targets of the Makefile, and each page it
# links to exists.
#
# Usage: tests/readme_test.sh SOURCE_DIR
set -u
export LC_ALL=C
top=$1
failed=0
setup=$(grep -m1 'apt-get install' "$top/README.md" | sed 's/.*apt-get install -y //')
[ -n "$setup" ] || { echo "the README has no set-up line"; exit 1; }
installed=$(tr -s ' \\\t()' '\n' <"$top/.ci/install")
for package in $setup; do
  grep -qxF -- "$package" <<<"$installed" || { echo "CI does not install $package, which the README's set-up line does"; failed=1; }
done
for target in $(sed -n 's/^make \([a-z-]*\) .*/\1/p' "$top/README.md" | sort -u); do
  grep -q "^$target:" "$top/Makefile" || { echo "the README's make $target is no target of the Makefile"; failed=1; }
done
for page in $(grep -oE '\]\([a-z/]+\.md\)' "$top/README.md" | sed 's/^](//; s/)$//' | sort -u); do
  [ -f "$top/$page" ] || { echo "the README links to $page, which is not there"; failed=1; }
done
[ $failed = 1 ] || echo "ok: CI installs the set-up line's packages; the quick start's targets and the linked pages exist"
exit $failed
