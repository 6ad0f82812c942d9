#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the whole suite of a tree built for coverage (--coverage), then reports the lines of the
# library's, the command's and the platform's sources that it ran: a table per file on standard
# output, and the same with each source's lines marked in BUILD_DIR/coverage/index.html. The
# suite's failures fail it; a line not covered does not.
#
# Usage: tests/coverage.sh BUILD_DIR [JOBS]
set -u
export LC_ALL=C
build=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
top=$(cd "$(dirname "$0")/.." && pwd)
command -v gcovr >/dev/null || { echo "coverage: needs gcovr (apt-get install gcovr)"; exit 1; }
find "$build" -name '*.gcda' -delete
"$top/tests/run_ctest.sh" "$build" "$jobs"
status=$?
mkdir -p "$build/coverage"
# The sources' paths are recorded relative to the source folder, which is also the root here.
(cd "$top" && gcovr --root "$top" --object-directory "$build" --filter 'machineid/' --filter 'telemetry/' \
  --filter 'platform/' --txt - \
  --html-details "$build/coverage/index.html" --print-summary "$build")
echo "coverage: $build/coverage/index.html"
exit $status
