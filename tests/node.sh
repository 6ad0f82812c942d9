#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Node.js module's tests (node/test, with Node.js's own runner), on the module that this build
# made, beside the C library's probe and systemd-id128; each test that skips says why.
#
# Usage: tests/node.sh NODE MODULE_FOLDER SOURCE_DIR   (MACHINEID_PROBE and TELEMETRY_IN_TREE as the tests read them)
#        tests/node.sh missing REASON                  (the module is not built: says why, and skips)
set -u
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/lib.sh"
skip_unbuilt "the Node.js module" "$@"
node=$1 module=$2 source_dir=$3
report=$(MACHINEID_NODE_MODULE=$module MACHINEID_CASES=$source_dir/tests/identifier_cases.h \
  MACHINEID_README=$source_dir/README.md "$node" --test "$source_dir/node/test/machineid.test.js" 2>&1)
status=$?
# The runner's report is TAP: a test that skips is "ok N - NAME # SKIP REASON".
sed -n 's/^ *ok [0-9]* - \(.*\) # SKIP \(.*\)$/skipped: the Node.js module, \1: \2/p' <<<"$report"
if [ $status = 0 ]; then
  ok "the Node.js module under $node $("$node" --version): $(grep -cE '^ok [0-9]+ ' <<<"$report") tests"
else
  wrong "the Node.js module under $node:"$'\n'"$(grep -vE '^ *(ok|# Subtest:)' <<<"$report" | head -60)"
fi
exit $failed
