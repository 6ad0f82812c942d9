// SPDX-License-Identifier: MIT
'use strict';
/**
 * The identifier of this machine and of this boot, and the app-specific identifiers to send in
 * their place, from the machineid library (libmachineid).
 *
 *     const machineid = require('machineid');
 *     const APP_ID = '8e5c8f2a7e0d4c42a1c2b3d4e5f60718'; // made once, kept in the code
 *     const sent = await machineid.appSpecific(APP_ID);    // 32 hexadecimal digits
 *
 * The machine identifier is confidential: keep it on the machine. What a program sends in its place
 * is appSpecific(APP_ID), the machine's identifier for that application alone, which tells nothing
 * of the machine identifier or of the identifiers of other applications. An app ID is made once,
 * with crypto.randomUUID() or systemd-id128 new, and kept in the program's code.
 *
 * Each call returns a Promise, and reads on libuv's thread pool, so that a file that blocks (a FIFO,
 * a slow mount) never stops the event loop; each has a ...Sync form too. Identifiers are strings of
 * 32 lower-case hexadecimal digits, as systemd-id128 prints them, or UUIDs with {format: 'uuid'}. An
 * app ID is either text form, in either case, or its 16 bytes (a Buffer or a Uint8Array); anything
 * else throws TypeError, and text or bytes that are no identifier RangeError. A failure is an Error
 * as Node.js's system errors are: code ('ENOENT', 'EACCES', 'EUCLEAN', ...), errno (negative), path
 * (the file it concerns), and the library's text in message. machineid(3) tells each call's rules
 * and errors in full.
 *
 * The checked identifiers are kept for the life of the process once found, as libsystemd keeps
 * them; a failure is not kept.
 * @module machineid
 */
const path = require('node:path');

/**
 * @typedef {object} Options
 * @property {'hex' | 'uuid'} [format] 32 hexadecimal digits (the default), or a UUID with dashes
 */
/** @typedef {string | Uint8Array} AppId 32 hexadecimal digits or a UUID, or 16 bytes */

// The addon: the prebuilt one of this machine (prebuilds/linux-MACHINE, which machines.json names by
// Node.js's name of the machine), or else the one built from source (build/Release).
function load() {
  let machines = {};
  try {
    machines = require('./prebuilds/machines.json');
  } catch {
    // No prebuilt addons: a build from source.
  }
  const arm = process.config.variables.arm_float_abi === 'hard' ? 'hard' : 'soft';
  const machine = process.arch === 'arm' ? `arm:${arm}` : process.arch;
  const files = [];
  if (process.platform === 'linux' && machines[machine]) {
    files.push(path.join(__dirname, 'prebuilds', `linux-${machines[machine]}`, 'machineid.node'));
  }
  files.push(path.join(__dirname, 'build', 'Release', 'machineid.node'));
  const failures = [];
  for (const file of files) {
    try {
      return require(file);
    } catch (error) {
      failures.push(`${file}: ${error.message.split('\n')[0]}`);
    }
  }
  throw new Error(`machineid: no addon of this machine (${process.platform}, ${machine}) loads: ` +
    'npm rebuild machineid builds one, with a C compiler and the machineid library (libmachineid-dev), once ' +
    `npm 12 or later may run its install script (npm install-scripts approve machineid)\n${failures.join('\n')}`);
}
const addon = load();

/**
 * This machine's identifier, /etc/machine-id checked as systemd checks it, or D-Bus's copy where
 * there is no /etc/machine-id. Keep it on the machine: send appSpecific() in its place.
 * @param {Options} [options]
 * @returns {Promise<string>}
 */
function machineId(options) { return addon.machineId(options); }

/**
 * machineId(), here and now.
 * @param {Options} [options]
 * @returns {string}
 */
function machineIdSync(options) { return addon.machineIdSync(options); }

/**
 * This machine's identifier for the application appId, which tells nothing of the machine's.
 * @param {AppId} appId
 * @param {Options} [options]
 * @returns {Promise<string>}
 */
function appSpecific(appId, options) { return addon.appSpecific(appId, options); }

/**
 * appSpecific(), here and now.
 * @param {AppId} appId
 * @param {Options} [options]
 * @returns {string}
 */
function appSpecificSync(appId, options) { return addon.appSpecificSync(appId, options); }

/**
 * The identifier of this boot, which the kernel makes at each boot.
 * @param {Options} [options]
 * @returns {Promise<string>}
 */
function bootId(options) { return addon.bootId(options); }

/**
 * bootId(), here and now.
 * @param {Options} [options]
 * @returns {string}
 */
function bootIdSync(options) { return addon.bootIdSync(options); }

/**
 * This boot's identifier for the application appId.
 * @param {AppId} appId
 * @param {Options} [options]
 * @returns {Promise<string>}
 */
function bootAppSpecific(appId, options) { return addon.bootAppSpecific(appId, options); }

/**
 * bootAppSpecific(), here and now.
 * @param {AppId} appId
 * @param {Options} [options]
 * @returns {string}
 */
function bootAppSpecificSync(appId, options) { return addon.bootAppSpecificSync(appId, options); }

/**
 * A new random identifier, a version-4 UUID, from the kernel's random source.
 * @param {Options} [options]
 * @returns {Promise<string>}
 */
function randomId(options) { return addon.randomId(options); }

/**
 * randomId(), here and now.
 * @param {Options} [options]
 * @returns {string}
 */
function randomIdSync(options) { return addon.randomIdSync(options); }

/**
 * The telemetry command's identifier, as bytes: the trimmed contents of /var/lib/dbus/machine-id,
 * or else of /etc/machine-id, never checked.
 * @returns {Promise<Buffer>}
 */
function get() { return addon.get(); }

/**
 * get(), here and now.
 * @returns {Buffer}
 */
function getSync() { return addon.getSync(); }

/** The version of the module, and that of the library it loaded. */
const version = addon.version;
const libraryVersion = addon.libraryVersion;

module.exports = {
  machineId, machineIdSync, appSpecific, appSpecificSync, bootId, bootIdSync, bootAppSpecific,
  bootAppSpecificSync, randomId, randomIdSync, get, getSync, version, libraryVersion,
};
