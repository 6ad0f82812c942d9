// SPDX-License-Identifier: MIT
// Times the Node.js module machineid's calls beside what a program does without it: one kind of
// call per run.
//
//   node.js first CALL MODULE [EMPTY_ADDON]   loads what CALL needs and makes it once, the first of a
//                                             fresh process, and prints the wall time in nanoseconds
//   node.js repeat CALL COUNT MODULE          makes COUNT calls of CALL, each awaited before the next
//                                             for a Promise, and prints the mean wall time of one
//
// CALL is machineIdSync, appSpecificSync, machineId or appSpecific (the module at MODULE); read (the
// identifier by hand: fs.readFileSync and trim), hmac (the app-specific identifier by hand, over the
// identifier read once: crypto.createHmac), readPromise (fs.promises.readFile and trim), spawn
// (systemd-id128 machine-id, a child process), or empty (the require of an empty addon, EMPTY_ADDON,
// and a read by hand: what a first call cannot cost less than).
'use strict';
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');

const APP_ID = '8e5c8f2a7e0d4c42a1c2b3d4e5f60718';
const FILE = '/etc/machine-id';

function byHand() {
  return fs.readFileSync(FILE, 'utf8').trim();
}

// The call NAME as a function of no arguments, with what it needs loaded now.
function callOf(name, module, emptyAddon) {
  switch (name) {
    case 'read':
      return byHand;
    case 'readPromise':
      return async () => (await fs.promises.readFile(FILE, 'utf8')).trim();
    case 'hmac': {
      const key = Buffer.from(byHand(), 'hex');
      const app = Buffer.from(APP_ID, 'hex');
      return () => {
        const id = crypto.createHmac('sha256', key).update(app).digest().subarray(0, 16);
        id[6] = (id[6] & 0x0f) | 0x40;
        id[8] = (id[8] & 0x3f) | 0x80;
        return id.toString('hex');
      };
    }
    case 'spawn':
      return () => childProcess.execFileSync('systemd-id128', ['machine-id'], { encoding: 'utf8' }).trim();
    case 'empty':
      require(emptyAddon);
      return byHand;
    default: {
      const machineid = require(module);
      const call = machineid[name];
      return name.startsWith('appSpecific') ? () => call(APP_ID) : call;
    }
  }
}

async function main() {
  const [mode, name] = process.argv.slice(2, 4);
  if (mode === 'first') {
    const start = process.hrtime.bigint();
    await callOf(name, process.argv[4], process.argv[5])();
    console.log(String(process.hrtime.bigint() - start));
    return;
  }
  const count = Number(process.argv[4]);
  const call = callOf(name, process.argv[5]);
  await call();
  const start = process.hrtime.bigint();
  if (name === 'machineId' || name === 'appSpecific' || name === 'readPromise') {
    for (let i = 0; i < count; i++) await call();
  } else {
    for (let i = 0; i < count; i++) call();
  }
  console.log(String((process.hrtime.bigint() - start) / BigInt(count)));
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
