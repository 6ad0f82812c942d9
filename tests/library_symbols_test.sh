#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The archive's only strong global names are its public functions (machineid::… outside detail,
# and machineid_…), so nothing inside it can clash with a name of the program that links it; and
# it needs no name that only one C library has.
set -u
archive=$1
nm=${2:-nm}
failed=0
strong=$("$nm" --extern-only --defined-only "$archive" | awk 'NF == 3 && $2 ~ /^[A-TX-Z]$/ { print $3 }')
[ -n "$strong" ] || { echo "no public function found in $archive"; exit 1; }
while read -r symbol; do
  name=$(c++filt "$symbol")
  case $name in
    machineid::detail::* | machineid_*\(*) echo "internal: $name"; failed=1 ;;
    machineid::* | machineid_*) echo "public: $name" ;;
    *) echo "internal: $name"; failed=1 ;;
  esac
done <<<"$strong"
private=$("$nm" --undefined-only "$archive" | awk '{ print $NF }' | grep -E '^(__libc_|_dl_|__GI_|__glibc_)' | sort -u)
if [ -n "$private" ]; then
  echo "needs names private to one C library:"$'\n'"$private"
  failed=1
fi
exit $failed
