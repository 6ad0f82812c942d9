// SPDX-License-Identifier: MIT
// What the module makes of the files of the tree that this runs in, in each form of each call: one
// JSON object, its answers of the form of tests/library_probe.c's ("value": 32 digits, or get()'s
// bytes as digits; or the error's "errno", as the library gives it, and its other fields).
//
// Usage: node probe.js MODULE APP_ID
'use strict';
const [modulePath, appId] = process.argv.slice(2);
const machineid = require(modulePath);

function answer(value) {
  return { value: Buffer.isBuffer(value) ? value.toString('hex') : value };
}
function failure(error) {
  return { errno: -error.errno, code: error.code, path: error.path === undefined ? null : error.path,
    message: error.message, type: error.constructor.name };
}
function sync(call) {
  try {
    return answer(call());
  } catch (error) {
    return failure(error);
  }
}

const calls = {
  machine: [machineid.machineIdSync, machineid.machineId],
  app: [() => machineid.appSpecificSync(appId), () => machineid.appSpecific(appId)],
  get: [machineid.getSync, machineid.get],
  boot: [machineid.bootIdSync, machineid.bootId],
  boot_app: [() => machineid.bootAppSpecificSync(appId), () => machineid.bootAppSpecific(appId)],
};
(async () => {
  const got = {};
  for (const [name, [now, later]] of Object.entries(calls)) {
    got[name] = sync(now);
    got[`${name}_promise`] = await later().then(answer, failure);
  }
  process.stdout.write(`${JSON.stringify(got)}\n`);
})();
