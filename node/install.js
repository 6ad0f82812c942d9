// SPDX-License-Identifier: MIT
// What npm install runs: nothing where an addon of this machine loads (a prebuilt one), or else a
// build from source with node-gyp, against the machineid library that pkg-config finds.
'use strict';
const childProcess = require('node:child_process');

try {
  require('./index.js');
  process.exit(0);
} catch (error) {
  console.error(`machineid: no prebuilt addon loads here, so one is built from source:\n${error.message}`);
}
// npm names its own node-gyp; a system's node-gyp is the other way.
const nodeGyp = process.env.npm_config_node_gyp;
const run = nodeGyp ? childProcess.spawnSync(process.execPath, [nodeGyp, 'rebuild'], { stdio: 'inherit' })
  : childProcess.spawnSync('node-gyp', ['rebuild'], { stdio: 'inherit' });
process.exit(run.status === null ? 1 : run.status);
