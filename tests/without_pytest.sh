#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests that run the Python module's tests with pytest, under an interpreter that has none (one
# of the user's own, ahead of the system's on PATH): each skips, and says what it needs.
#
# Usage: tests/without_pytest.sh PYTHON   (a Python 3 to stand behind the one without pytest)
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
folder=$(scratch without-pytest)
python=$folder/python3
printf '#!/usr/bin/env bash\ncase "$*" in *pytest*) echo "No module named pytest" >&2; exit 1 ;; esac\nexec %q "$@"\n' \
  "$1" >"$python"
chmod +x "$python"
for test in python musl; do
  case $test in
    python) said=$("$here/python.sh" "$python" "$folder" "$folder") ;;
    musl) said=$("$here/musl.sh" "$here/.." "$python" "$folder" "$folder/libmachineid.so.1") ;;
  esac
  status=$?
  same "tests/$test.sh under a Python without pytest skips" "$status" 77
  case $said in
    *"needs pytest"* | *"needs musl-gcc"*) ok "tests/$test.sh says why: $(head -1 <<<"$said")" ;;
    *) wrong "tests/$test.sh does not say that it needs pytest:"$'\n'"$said" ;;
  esac
done
exit $failed
